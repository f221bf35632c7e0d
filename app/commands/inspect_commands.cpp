/*
 * Examines sources and paths and changes neither. The source commands first take a handle from the
 * registry, which keeps the source alive for the whole call, and an unknown id ends them there
 * with an error. The text commands open a document of their own from that handle and write their
 * JSON straight into the reply.
 */
#include "commands/inspect_commands.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "base/files.hpp"
#include "base/hash.hpp"
#include "base/json.hpp"
#include "base/utf8.hpp"
#include "inspect/content_bounds.hpp"
#include "inspect/page_text.hpp"
#include "source/registry.hpp"

namespace qv {

Result<InspectionReport> inspect_source(const std::shared_ptr<SharedState>& state, const std::string& id) {
    const SourceHandle source = QV_TRY(source_registry_get(state->sources, id));
    // A file moved or deleted since it was opened is no error: the bytes kept with it are counted.
    std::optional<Bytes> file;
    if (source->info.path)
        if (Result<Bytes> read = read_whole_file(*source->info.path)) file = std::move(*read);
    // The view points into the local file bytes, which outlive the call. An absent value differs
    // from an empty view: it means there was no path or the read failed.
    return build_inspection_report(*source, file ? std::optional<ByteView>(*file) : std::nullopt);
}

Result<JsonText> page_text(const std::shared_ptr<SharedState>& state, const std::string& id,
                           std::uint64_t page) {
    const SourceHandle source = QV_TRY(source_registry_get(state->sources, id));
    std::unique_ptr<QPDF> doc = QV_TRY(source->open_document());
    JsonText reply;
    json::Writer out(reply.text);
    out.begin_array();
    // Indices start at 0, so with 10 pages index 10 skips this block and answers []. The document
    // has been opened by then, so a source that fails to open is still an error for such an index.
    if (page < source->page_count()) {
        const std::vector<PlacedText> pieces = QV_TRY(read_page_text(*doc, source->pages[page].object));
        for (const PlacedText& piece : pieces) {
            out.begin_array();
            out.string(piece.text);
            out.begin_array();
            for (const float value : {piece.box.x0, piece.box.y0, piece.box.x1, piece.box.y1})
                out.number(value);
            out.end_array();
            out.end_array();
        }
    }
    out.end_array();
    return reply;
}

Result<JsonText> pages_with_text(const std::shared_ptr<SharedState>& state, const std::string& id) {
    const SourceHandle source = QV_TRY(source_registry_get(state->sources, id));
    std::unique_ptr<QPDF> doc = QV_TRY(source->open_document());
    // One cache serves the loop over all pages, so it must stay with this one document.
    FontCache fonts;
    JsonText reply;
    json::Writer out(reply.text);
    out.begin_array();
    for (std::size_t page = 0; page < source->page_count(); ++page) {
        const std::vector<PlacedText> pieces = extract_page_text(*doc, source->pages[page].object, &fonts);
        // One character that is neither a space nor in the range tab to carriage return (9 to 13)
        // is enough. Bytes of multi-byte UTF-8 characters count as text under signed and unsigned
        // char alike, so Hebrew words are found too.
        if (std::ranges::any_of(pieces, [](const PlacedText& piece) {
                return std::ranges::any_of(piece.text,
                                           [](char c) { return c != ' ' && (c < '\t' || c > '\r'); });
            }))
            out.number(static_cast<std::uint64_t>(page));
    }
    out.end_array();
    return reply;
}

Result<JsonText> content_bounds(const std::shared_ptr<SharedState>& state, const std::string& source_id,
                                std::uint64_t page_index) {
    const SourceHandle source = QV_TRY(source_registry_get(state->sources, source_id));
    JsonText reply;
    json::Writer out(reply.text);
    // The range is tested before the page is touched; an index past the end gives null, the same
    // answer as a page without a box.
    const std::optional<ContentBox> box =
        page_index < source->page_count() ? page_content_box(*source, page_index) : std::nullopt;
    if (!box) {
        out.null();
        return reply;
    }
    out.begin_array();
    for (const float value : *box) out.number(value);
    out.end_array();
    return reply;
}

Result<FileInfo> file_info(const std::string& path_argument, bool hash) {
    const std::string path = QV_TRY(checked_path(path_argument));
    struct stat status {};
    // Whatever the reason stat fails, the answer is the default record: not existing, size 0, no
    // hash.
    if (::stat(path.c_str(), &status) != 0) return {};
    // The type is not looked at, so a folder counts as existing too.
    FileInfo info{true, static_cast<std::uint64_t>(status.st_size), std::nullopt};
    // A failed read leaves only the hash out; existence and size are still answered.
    if (hash)
        if (Result<Bytes> bytes = read_whole_file(path)) info.sha256 = sha256_hex(*bytes);
    return info;
}

}  // namespace qv
