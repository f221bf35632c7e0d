#include "annex/export.hpp"

#include <cmath>
#include <limits>

#include "annex/labels.hpp"
#include "redact/verify.hpp"

namespace qv {
namespace {

struct Part {
    Bytes bytes;
    std::vector<RedactedPage> redacted;
};

class Splitter {
  public:
    Splitter(const AnnexProject& project, const AnnexDocuments& docs, SourceRegistry& sources,
             AssetStore& assets, const OcrRecognizer* ocr, std::uint64_t limit)
        : project_(project), docs_(docs), sources_(sources), assets_(assets), ocr_(ocr), limit_(limit) {}

    // Parts hold runs of consecutive rows. Each cut is found by doubling the run until a build passes
    // the limit and then halving the gap, so a part takes a few builds, not one per row; sizes grow
    // with the rows a part holds, which is what the search relies on.
    Result<std::vector<Part>> split(const std::vector<std::size_t>& candidates) {
        std::vector<Part> parts;
        std::size_t start = 0;
        while (start < candidates.size()) {
            Part fits = QV_TRY(build(candidates, start, 1));
            std::size_t good = 1;  // rows known to fit (a single row is a part even when it does not)
            std::size_t bad = 0;   // the fewest rows known not to fit; 0 while none is known
            for (std::size_t step = 2; start + good < candidates.size(); step *= 2) {
                const std::size_t count = std::min(step, candidates.size() - start);
                Part trial = QV_TRY(build(candidates, start, count));
                if (trial.bytes.size() > limit_) {
                    bad = count;
                    break;
                }
                good = count;
                fits = std::move(trial);
                if (count == candidates.size() - start) break;
            }
            while (bad != 0 && bad - good > 1) {
                const std::size_t middle = good + (bad - good) / 2;
                Part trial = QV_TRY(build(candidates, start, middle));
                if (trial.bytes.size() > limit_) {
                    bad = middle;
                } else {
                    good = middle;
                    fits = std::move(trial);
                }
            }
            parts.push_back(std::move(fits));
            start += good;
        }
        return parts;
    }

  private:
    Result<Part> build(const std::vector<std::size_t>& candidates, std::size_t start, std::size_t count) {
        std::vector<std::size_t> subset(candidates.begin() + static_cast<std::ptrdiff_t>(start),
                                        candidates.begin() + static_cast<std::ptrdiff_t>(start + count));
        BuiltAnnex built =
            QV_TRY(build_annex({project_, docs_, sources_, assets_, false, std::move(subset), ocr_}));
        return Part{std::move(built.bytes), std::move(built.redacted)};
    }

    const AnnexProject& project_;
    const AnnexDocuments& docs_;
    SourceRegistry& sources_;
    AssetStore& assets_;
    const OcrRecognizer* ocr_;
    std::uint64_t limit_;
};

// Rows that can stand in a part: not groups, and giving at least one page, so that no part is
// planned empty. A row without pages adds nothing to any part.
std::vector<std::size_t> part_candidates(const AnnexProject& project, const AnnexDocuments& docs) {
    const std::vector<ExhibitLabel> labels = compute_exhibit_labels(project, docs);
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < project.rows.size(); ++i) {
        const AnnexRow& row = project.rows[i];
        if (!row.include || row.kind == AnnexRowKind::Group) continue;
        if (row.kind == AnnexRowKind::File && labels[i].pages.empty()) continue;
        candidates.push_back(i);
    }
    return candidates;
}

std::string csv_text(std::string_view text) {
    std::string field = "\"";
    // A spreadsheet runs a field that starts with one of these as a formula; titles come from other
    // people's file names.
    if (!text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos) field += '\'';
    for (const char c : text) {
        if (c == '"') field += '"';
        field += c;
    }
    field += '"';
    return field;
}

}  // namespace

std::uint64_t part_limit(float split_mb) {
    const float mb = std::isnan(split_mb) ? 0.5F : std::max(split_mb, 0.5F);
    const float bytes = mb * 1024.0F * 1024.0F;
    if (bytes >= static_cast<float>(std::numeric_limits<std::uint64_t>::max()))
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(bytes);
}

Result<AnnexOutput> export_annex(const AnnexProject& project, const AnnexDocuments& docs,
                                 SourceRegistry& sources, AssetStore& assets, bool preview,
                                 const OcrRecognizer* ocr) {
    BuiltAnnex whole = QV_TRY(build_annex({project, docs, sources, assets, preview, std::nullopt, ocr}));
    AnnexOutput output{std::move(whole.bytes), {}, std::move(whole.report)};
    if (preview) return output;
    if (!whole.redacted.empty()) {
        output.report.redacted_pages.clear();
        for (const RedactedPage& page : whole.redacted) output.report.redacted_pages.push_back(page.page);
        output.report.verify = QV_TRY(verify_redactions(output.pdf, whole.redacted));
    }
    if (!project.settings.split_mb) return output;
    const std::uint64_t limit = part_limit(*project.settings.split_mb);
    if (output.pdf.size() <= limit) return output;
    std::vector<Part> parts =
        QV_TRY(Splitter(project, docs, sources, assets, ocr, limit).split(part_candidates(project, docs)));
    for (std::size_t n = 0; n < parts.size(); ++n) {
        if (!parts[n].redacted.empty()) {
            const auto findings = QV_TRY(verify_redactions(parts[n].bytes, parts[n].redacted));
            for (RedactionFinding finding : findings) {
                finding.detail = "part " + std::to_string(n + 1) + ": " + finding.detail;
                output.report.verify.push_back(std::move(finding));
            }
        }
        output.report.parts.push_back(parts[n].bytes.size());
        output.parts.push_back(std::move(parts[n].bytes));
    }
    return output;
}

Bytes annex_index_csv(const std::vector<AnnexPlacement>& placements) {
    std::string text =
        "\xEF\xBB\xBF"
        "נספח,כותרת,עמוד,מספר עמודים\n";
    for (const AnnexPlacement& placement : placements) {
        text += csv_text(placement.full_label) + "," + csv_text(placement.title) + "," +
                csv_text(placement.display_first.value_or("")) + "," + std::to_string(placement.page_count) +
                "\n";
    }
    return to_bytes(text);
}

}  // namespace qv
