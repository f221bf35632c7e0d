#include "base/json.hpp"
#include "source/source.hpp"

namespace qv {

void serialize_source_info(const SourceInfo& info, std::string& out) {
    json::Writer w(out);
    w.begin_object();
    w.key("id");
    w.string(info.id);
    w.key("name");
    w.string(info.name);
    w.key("path");
    if (info.path)
        w.string(*info.path);
    else
        w.null();
    w.key("pageCount");
    w.number(static_cast<std::uint64_t>(info.pages.size()));
    w.key("pages");
    w.begin_array();
    for (const SourceInfo::Page& page : info.pages) {
        w.begin_object();
        w.key("width");
        w.number(page.width);
        w.key("height");
        w.number(page.height);
        w.key("rotation");
        w.number(page.rotation);
        w.end_object();
    }
    w.end_array();
    w.key("sha256");
    w.string(info.sha256);
    w.key("fileSize");
    w.number(info.file_size);
    const std::pair<std::string_view, bool> flags[] = {
        {"wasEncrypted", info.was_encrypted}, {"editingRestricted", info.editing_restricted},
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

}  // namespace qv
