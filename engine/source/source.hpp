#pragma once
// A loaded input: a PDF file, or the PDF made from image files. Its bytes never change once loaded
// and are shared, so any number of threads may each open their own QPDF on them; a QPDF object itself
// must never be shared between threads.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/result.hpp"
#include "pdf/geometry.hpp"

namespace qv {

// A page box in PDF user space, normalised so that x0 <= x1 and y0 <= y1.
using PageBox = RectCorners;

// A page's geometry as recorded when the source was opened, inherited attributes resolved.
struct SourcePage {
    QPDFObjGen object;  // the page dictionary in any QPDF opened on the source's bytes
    PageBox media_box;
    // The visible box: the /CropBox clipped to the media box; the media box itself when the page has
    // no crop box or clipping would leave less than 1 point either way.
    PageBox crop_box;
    std::int32_t rotate = 0;  // /Rotate as 0, 90, 180 or 270
};

// What the interface knows of a source; `serialize_source_info` writes it.
struct SourceInfo {
    struct Page {
        float width = 0;  // of the visible box, before rotation
        float height = 0;
        std::int32_t rotation = 0;
    };

    std::string id;
    std::string name;
    std::optional<std::string> path;
    std::vector<Page> pages;  // its length is the page count
    // Both of the bytes given to load_source, which for an encrypted PDF or an image differ from the
    // bytes kept.
    std::string sha256;
    std::uint64_t file_size = 0;
    bool was_encrypted = false;
    bool editing_restricted = false;  // the permissions forbid modifying or extracting
    bool has_signatures = false;
    bool has_forms = false;
    bool from_image = false;
    std::string title;  // the Info /Title, or empty
};

struct Source {
    SourceInfo info;
    // The PDF as loaded: the file's own bytes, the decrypted document saved again, or the PDF made
    // from an image. They open without a password.
    SharedBytes bytes;
    // An encrypted PDF's own bytes, for whatever stores the source: what is kept at rest stays as
    // protected as the file it came from. Null for any other source.
    SharedBytes protected_bytes;
    std::vector<SourcePage> pages;
    std::string pdf_version;  // of the header, such as "1.7"

    std::size_t page_count() const { return pages.size(); }

    // A fresh QPDF on the bytes, for the calling thread alone. Parses the cross-reference table only;
    // objects are read as they are used.
    Result<std::unique_ptr<QPDF>> open_document() const;
};

// A shared, reference-counted handle: the source lives while any handle does, also after the
// registry has dropped or replaced it.
using SourceHandle = std::shared_ptr<const Source>;

struct SourceRequest {
    std::string id;
    std::string name;
    std::optional<std::string> path;
    Bytes bytes;  // a PDF, or an image file of a format that decode_image reads
    std::optional<std::string> password;
};

// Opens the bytes as a source, not yet registered. Errors: Pdf for bytes the PDF library cannot read;
// PasswordProtected for an encrypted PDF without a password; WrongPassword when the password does not
// open it; InvalidInput "the PDF has no pages"; Image for image bytes that do not decode.
Result<Source> load_source(SourceRequest request);

// load_source, with the document it read the source with: open on the source's bytes, for a caller
// that reads on in the file at once instead of parsing it again.
struct LoadedSource {
    Source source;
    std::unique_ptr<QPDF> document;
};
Result<LoadedSource> load_source_with_document(SourceRequest request);

// The writer of SourceInfo: compact JSON appended to `out`, members in their fixed order.
void serialize_source_info(const SourceInfo& info, std::string& out);

// The file-name component of a path (after the last "/"); the whole text when it has none.
std::string source_file_name(std::string_view path);

}  // namespace qv
