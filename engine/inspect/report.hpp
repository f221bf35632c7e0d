#pragma once
// The hidden-information report of one source: what a reader of its pages may not see (scripts and
// automatic actions, attachments, form values, signatures, hidden layers, invisible text, comments,
// private application data, thumbnails, earlier revisions, metadata), with the facts shown beside it.
//
// Building it only reads, and never fails: whatever is missing, of the wrong kind or unreadable is
// passed over and leaves what it would have filled as it was.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "base/json_record.hpp"
#include "source/source.hpp"

namespace qv {

// One finding as its kind and values, for a reader to word in its own language: the sentences of
// the report's text lists are English.
struct InspectionItem {
    std::string kind;
    std::uint64_t page = 0;  // from 1; 0 for the document's own
    std::string name;        // a script's, field's or file's name; a comment's annotation type
    std::string author;      // a comment's
    std::string text;        // a comment's text; a link's address
};

// A page that hides text, and how: "invisible", "hiddenLayer", "tiny", "onItsColour", "covered".
struct HiddenTextPage {
    std::uint64_t page = 0;
    std::vector<std::string> kinds;
};

struct InspectionReport {
    std::string pdf_version;
    std::uint64_t page_count = 0;
    std::uint64_t file_size = 0;
    std::vector<std::pair<std::string, std::string>> info;  // document information, in its order
    std::optional<std::string> xmp;                         // at most kMaxXmpChars characters
    std::vector<std::string> embedded_files;
    std::vector<std::string> javascript;
    bool open_action = false;
    std::vector<std::pair<std::string, std::uint64_t>> annotations;  // by subtype, ordered by its bytes
    std::vector<std::string> comments;
    std::vector<std::pair<std::string, std::string>> form_fields;  // full name, value text
    std::uint64_t signatures = 0;
    std::vector<std::pair<std::string, bool>> layers;  // name, hidden by default
    std::uint64_t revisions = 1;
    bool was_encrypted = false;
    std::vector<std::pair<std::string, bool>> fonts;  // name, embedded; ordered by name
    std::uint64_t image_count = 0;
    std::vector<std::uint64_t> hidden_text_pages;  // from 1, ascending
    bool private_data = false;
    std::uint64_t thumbnails = 0;
    std::uint64_t bookmarks = 0;
    std::vector<std::string> warnings;
    // The same findings by kind: "document", "openAction", "documentEvents", "pageActions",
    // "annotation" (an annotation's action) and "field" scripts; "named" and "annotation" attachments.
    std::vector<InspectionItem> script_items;
    std::vector<InspectionItem> attachment_items;
    std::vector<InspectionItem> comment_items;
    std::vector<InspectionItem> links;  // kind "uri", "launch", "file" or "page" (a place in the document)
    std::vector<HiddenTextPage> hidden_text;
};

inline constexpr std::size_t kMaxXmpChars = 20000;
inline constexpr std::size_t kMaxCommentChars = 300;

// The report of the source. `file` is the file as just read again from disk, when it could be: the
// revisions are counted in it, so that a file saved again since it was opened shows its new revision;
// without it they are counted in the bytes kept with the source.
InspectionReport build_inspection_report(const Source& source, std::optional<ByteView> file = std::nullopt);

}  // namespace qv

namespace qv::json {

template <>
struct Record<InspectionItem> {
    using R = InspectionItem;
    static constexpr std::string_view name = "InspectionItem";
    static constexpr auto fields =
        std::tuple(field("kind", &R::kind), field("page", &R::page), field("name", &R::name),
                   field("author", &R::author), field("text", &R::text));
};

template <>
struct Record<HiddenTextPage> {
    using R = HiddenTextPage;
    static constexpr std::string_view name = "HiddenTextPage";
    static constexpr auto fields = std::tuple(field("page", &R::page), field("kinds", &R::kinds));
};

template <>
struct Record<InspectionReport> {
    using R = InspectionReport;
    static constexpr std::string_view name = "InspectionReport";
    static constexpr auto fields =
        std::tuple(field("pdfVersion", &R::pdf_version), field("pageCount", &R::page_count),
                   field("fileSize", &R::file_size), field("info", &R::info), field("xmp", &R::xmp),
                   field("embeddedFiles", &R::embedded_files), field("javascript", &R::javascript),
                   field("openAction", &R::open_action), field("annotations", &R::annotations),
                   field("comments", &R::comments), field("formFields", &R::form_fields),
                   field("signatures", &R::signatures), field("layers", &R::layers),
                   field("revisions", &R::revisions), field("wasEncrypted", &R::was_encrypted),
                   field("fonts", &R::fonts), field("imageCount", &R::image_count),
                   field("hiddenTextPages", &R::hidden_text_pages), field("privateData", &R::private_data),
                   field("thumbnails", &R::thumbnails), field("bookmarks", &R::bookmarks),
                   field("warnings", &R::warnings), field("scriptItems", &R::script_items),
                   field("attachmentItems", &R::attachment_items), field("commentItems", &R::comment_items),
                   field("links", &R::links), field("hiddenText", &R::hidden_text));
};

}  // namespace qv::json
