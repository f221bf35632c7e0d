#pragma once
// A source as a project file lists it in "sources.json". The hash, size and flags describe the bytes
// the source was first opened from, which differ from the stored PDF for an encrypted file or an
// image, so loading puts them back in place of what the stored bytes would give.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/json_record.hpp"
#include "source/source.hpp"

namespace qv {

struct SourceMeta {
    std::string id;
    std::string name;
    std::optional<std::string> path;  // as path_text: the file's bytes survive a project
    std::string sha256;
    std::uint64_t file_size = 0;
    bool was_encrypted = false;
    bool editing_restricted = false;
    bool from_image = false;
};

SourceMeta source_meta_of(const SourceInfo& info);
// The listed values in place of the info's own.
void restore_source_meta(SourceInfo& info, const SourceMeta& meta);

// The pretty form: "[]" without sources.
std::string serialize_source_meta(const std::vector<SourceMeta>& sources);
// A JSON array of records, as objects (keys in any order, `path` may be left out, a key given twice
// is refused) or arrays of all eight values in order.
json::Read<std::vector<SourceMeta>> deserialize_source_meta(std::string_view text);

}  // namespace qv

namespace qv::json {

template <>
struct Record<SourceMeta> {
    static constexpr std::string_view name = "SourceMeta";
    static constexpr auto fields = std::tuple(
        required("id", &SourceMeta::id), required("name", &SourceMeta::name),
        required("path", &SourceMeta::path), required("sha256", &SourceMeta::sha256),
        required("fileSize", &SourceMeta::file_size), required("wasEncrypted", &SourceMeta::was_encrypted),
        required("editingRestricted", &SourceMeta::editing_restricted),
        required("fromImage", &SourceMeta::from_image));
};

}  // namespace qv::json
