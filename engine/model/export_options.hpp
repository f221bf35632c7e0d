#pragma once
// What an export or a render does. Every member has a default, so `{}` is a complete value.

#include <cstdint>
#include <optional>
#include <vector>

#include "model/compression.hpp"
#include "model/document.hpp"

namespace qv {

enum class RedactionMode {
    Secure,   // a redacted page becomes an image of itself
    Precise,  // the covered content is removed from the page's content
};

// Hidden content removed from the output. All false by default.
struct SanitizeOptions {
    bool metadata = false;
    bool javascript = false;
    bool embedded_files = false;
    bool comments = false;
    bool forms = false;
    bool links = false;
};

struct ExportOptions {
    bool flatten = true;  // added objects drawn into the content; false keeps them as annotations
    bool flatten_existing_annotations = false;
    bool flatten_forms = false;
    bool grayscale = false;
    SanitizeOptions sanitize;
    Compression compression;
    // Indices into the document's pages in output order, repeats allowed; none: every page in order.
    std::optional<std::vector<std::uint64_t>> pages;
    bool keep_bookmarks = true;
    std::optional<MetadataEdit> metadata;
    bool pdfa = false;  // PDF/A-2B
    RedactionMode redaction_mode = RedactionMode::Secure;
};

}  // namespace qv
