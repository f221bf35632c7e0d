/*
 * Writes a SourceInfo as one JSON object. serialize_source_info hands the record to the generic
 * writer, which picks the codec specialised here; the order of the calls in its write is the order
 * of the members in the text.
 */
#include "source/source_json.hpp"

#include "base/utf8.hpp"

namespace qv {

void json::Codec<SourceInfo>::write(Writer& w, const SourceInfo& info) {
    w.begin_object();
    w.key("id");
    w.string(info.id);
    w.key("name");
    w.string(info.name);
    w.key("path");
    // The key is written also for a source without a path, so readers find the same members
    // whatever the source.
    write_json(w, info.path ? std::optional(path_text(*info.path)) : std::nullopt);
    w.key("pageCount");
    w.number(static_cast<std::uint64_t>(info.pages.size()));
    w.key("pages");
    write_json(w, info.pages);
    w.key("sha256");
    w.string(info.sha256);
    w.key("fileSize");
    w.number(info.file_size);
    const std::pair<std::string_view, bool> flags[] = {
        {"wasEncrypted", info.was_encrypted},   {"editingRestricted", info.editing_restricted},
        {"hasSignatures", info.has_signatures}, {"hasForms", info.has_forms},
        {"fromImage", info.from_image},
    };
    for (const auto& [key, value] : flags) {
        w.key(key);
        w.boolean(value);
    }
    w.key("title");
    w.string(info.title);
    w.end_object();
}

void serialize_source_info(const SourceInfo& info, std::string& out) {
    json::append_json(out, info);
}

}  // namespace qv
