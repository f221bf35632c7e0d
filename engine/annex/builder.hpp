#pragma once
// One annex bundle built in memory: every page planned before any is drawn, so that the table of
// contents, covers, stamps and page numbers show final numbers; then the pages written in order,
// with bookmarks and page labels. Nothing is written to disk.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "annex/project.hpp"
#include "annex/report.hpp"
#include "base/result.hpp"
#include "source/registry.hpp"
#include "writer/output_document.hpp"

namespace qv {

struct AnnexBuildRequest {
    const AnnexProject& project;
    const AnnexDocuments& docs;
    SourceRegistry& sources;
    AssetStore& assets;
    bool fast = false;  // the preview: saved uncompressed
    // Indices into the project's rows that take part, for one part of a split bundle; labels stay
    // those of the whole project. None: every row.
    std::optional<std::vector<std::size_t>> row_subset;
    const OcrRecognizer* ocr = nullptr;
    // Whether the top band of each stamped row's first page is covered, by row: what one build of a
    // bundle learns, the next build of the same bundle (a part) need not draw again. Not owned; none:
    // each build tests for itself.
    std::map<std::size_t, bool>* top_bands = nullptr;
};

struct BuiltAnnex {
    Bytes bytes;
    AnnexReport report;  // pageCount, byteSize, placements, tocPages, warnings and issues
    std::vector<RedactedPage> redacted;
};

// Errors: InvalidInput "no pages to export — add documents and include them" when nothing is
// planned, InvalidInput "missing document" for a selected page of a row whose document is not
// given, and the errors of the page export and assembly.
Result<BuiltAnnex> build_annex(const AnnexBuildRequest& request);

// A4 in points.
inline constexpr float kA4Width = 595.276F;
inline constexpr float kA4Height = 841.89F;

}  // namespace qv
