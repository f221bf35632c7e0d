/*
 * Turns a source's info into its "sources.json" record and back.
 */
#include "storage/source_meta.hpp"

#include "base/utf8.hpp"

namespace qv {

SourceMeta source_meta_of(const SourceInfo& info) {
    // Filled by position: the order must follow the fields of `SourceMeta`, or its three flags
    // could swap unnoticed.
    return {info.id,
            info.name,
            info.path ? std::optional(path_text(*info.path)) : std::nullopt,
            info.sha256,
            info.file_size,
            info.was_encrypted,
            info.editing_restricted,
            info.from_image};
}

// The id, name and path are left alone, since `read_sources` hands those to `load_source` itself.
void restore_source_meta(SourceInfo& info, const SourceMeta& meta) {
    info.sha256 = meta.sha256;
    info.file_size = meta.file_size;
    info.was_encrypted = meta.was_encrypted;
    info.editing_restricted = meta.editing_restricted;
    info.from_image = meta.from_image;
}

std::string serialize_source_meta(const std::vector<SourceMeta>& sources) {
    return json::to_pretty_json(sources);
}

json::Read<std::vector<SourceMeta>> deserialize_source_meta(std::string_view text) {
    return json::parse_json_as<std::vector<SourceMeta>>(text);
}

}  // namespace qv
