#pragma once
// An annex bundle as an export or a preview makes it: built whole, its redactions checked and, when
// it is larger than the part limit, cut between rows into parts that are each a bundle of their own.
// Nothing is written to disk here. Each part is the longest run of rows that fits, found with a few
// builds rather than one per row: a part's size is taken as a line over its pages, corrected by
// every build, and doubling and halving bound the builds should the line stray.

#include <optional>
#include <vector>

#include "annex/builder.hpp"

namespace qv {

struct AnnexOutput {
    Bytes pdf;
    std::vector<Bytes> parts;  // empty unless split
    AnnexReport report;
};

// A preview returns the builder's bundle and report as they are: no redaction check, no split.
Result<AnnexOutput> export_annex(const AnnexProject& project, const AnnexDocuments& docs,
                                 SourceRegistry& sources, AssetStore& assets, bool preview,
                                 const OcrRecognizer* ocr);

// The limit of one part in bytes: at least half a megabyte.
std::uint64_t part_limit(float split_mb);

// The index beside an exported bundle: a byte-order mark, a header line and one line per
// placement. A text that a spreadsheet would take for a formula gets an apostrophe before it.
Bytes annex_index_csv(const std::vector<AnnexPlacement>& placements);

}  // namespace qv
