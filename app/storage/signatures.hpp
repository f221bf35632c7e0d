#pragma once
// The library of reusable signatures: "signatures/{key}.json" in the data directory for each, with
// "{key}.png" beside it for one made from an image; the key is the id through file_key, so that
// distinct ids never share a file.
// A stored image is offered to the interface as the asset "sig-{id}".

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/json.hpp"
#include "base/json_record.hpp"
#include "base/result.hpp"
#include "source/registry.hpp"

namespace qv {

struct Signature {
    std::string id;
    std::string name;
    std::string kind;  // exactly "image" for one made from an image; anything else is ink
    std::optional<json::Value> strokes;
    std::optional<std::string> color;
    std::optional<float> stroke_width;
    float aspect = 0;  // width / height of its box
    std::optional<std::string> asset_id;

    bool is_image() const { return kind == "image"; }
    std::string stored_asset_id() const { return "sig-" + id; }
};

// The folder, made (owner-only) when missing.
std::filesystem::path signatures_dir(const std::filesystem::path& data_dir);

// Every record file that reads as a Signature, sorted by name (bytes, stable); a file that does not
// read is left out. The image of each image signature is registered as its asset "sig-{id}" and
// named in its `assetId`.
std::vector<Signature> read_signature_library(const std::filesystem::path& data_dir, AssetStore& assets);

// Writes the image's bytes unchanged (for an image signature) and then the record, with `assetId`
// null, each replaced atomically. Errors: System from the writer; InvalidInput for an id too long
// for a file name.
Status store_signature(const std::filesystem::path& data_dir, const Signature& signature,
                       std::optional<ByteView> image);

// Removes both files of the id; a missing file or a failure is ignored. Its asset stays registered.
void remove_signature(const std::filesystem::path& data_dir, std::string_view id);

}  // namespace qv

namespace qv::json {

template <>
struct Record<Signature> {
    static constexpr std::string_view name = "Signature";
    static constexpr auto fields =
        std::tuple(required("id", &Signature::id), required("name", &Signature::name),
                   required("kind", &Signature::kind), field("strokes", &Signature::strokes),
                   field("color", &Signature::color), field("strokeWidth", &Signature::stroke_width),
                   required("aspect", &Signature::aspect), field("assetId", &Signature::asset_id));
};

}  // namespace qv::json
