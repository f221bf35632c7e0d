#include "annex/export.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "annex/labels.hpp"
#include "redact/verify.hpp"

namespace qv {
namespace {

struct Part {
    Bytes bytes;
    std::vector<RedactedPage> redacted;
};

// A row that may stand in a part, with what it weighs in the first guess of a part's size.
struct Candidate {
    std::size_t row = 0;
    double weight = 1;  // its pages; a table of contents counts as one
};

class Splitter {
  public:
    Splitter(const AnnexProject& project, const AnnexDocuments& docs, SourceRegistry& sources,
             AssetStore& assets, const OcrRecognizer* ocr, std::uint64_t limit,
             std::map<std::size_t, bool>& top_bands)
        : project_(project),
          docs_(docs),
          sources_(sources),
          assets_(assets),
          ocr_(ocr),
          limit_(limit),
          top_bands_(top_bands) {}

    // Parts hold runs of consecutive rows, each run the longest that fits, as adding rows one by one
    // would find, but with a few builds per part instead of one per row. A part's size is taken to
    // grow in a line with the weight of its rows (its pages), from what each part carries once
    // (fonts, the contents): the first guess of a run's end spreads the whole bundle's bytes over its
    // rows, and each build corrects the line, within the bounds the builds so far have proved (sizes
    // grow with the rows a part holds, which is what the search relies on). A run ends where one row
    // more would not fit; a run of one row is a part even when it alone passes the limit.
    Result<std::vector<Part>> split(const std::vector<Candidate>& candidates, std::uint64_t whole_size) {
        double total = 0;
        for (const Candidate& c : candidates) total += c.weight;
        SizeLine line;
        line.per_weight = total > 0 ? static_cast<double>(whole_size) / total : 1;
        std::vector<Part> parts;
        for (std::size_t start = 0; start < candidates.size();) {
            const std::size_t left = candidates.size() - start;
            std::vector<double> weight_of(left + 1, 0);  // weight_of[k]: the first k rows from start
            for (std::size_t k = 1; k <= left; ++k)
                weight_of[k] = weight_of[k - 1] + candidates[start + k - 1].weight;
            std::size_t good = 0, bad = left + 1;  // the most rows known to fit, the fewest known not to
            Part fits;
            line.forget_part();
            for (int step = 0; bad - good > 1; ++step) {
                std::size_t count = line.most_within(weight_of, static_cast<double>(limit_));
                // Should the guesses go astray, doubling and halving bound the builds of a part.
                if (step >= 4) count = bad <= left ? good + (bad - good) / 2 : 2 * good;
                count = std::clamp(count, good + 1, bad - 1);
                Part trial = QV_TRY(build(candidates, start, count));
                const std::uint64_t size = trial.bytes.size();
                line.learn(weight_of[count], static_cast<double>(size));
                if (size <= limit_ || count == 1) {
                    good = count;
                    fits = std::move(trial);
                    if (count == 1 && size > limit_) break;  // one row alone is too large already
                } else {
                    bad = count;
                }
            }
            parts.push_back(std::move(fits));
            start += good;
        }
        return parts;
    }

  private:
    // The size of a part as a line over the weight of its rows: through the part's last two builds,
    // else through the origin and the last build seen.
    struct SizeLine {
        double base = 0, per_weight = 1;
        std::optional<std::pair<double, double>> last;  // this part's last build: weight, size

        void forget_part() { last.reset(); }

        void learn(double weight, double size) {
            if (last && last->first != weight && size != last->second) {
                const double slope = (size - last->second) / (weight - last->first);
                if (slope > 0) {
                    per_weight = slope;
                    base = size - slope * weight;
                }
            } else if (weight > 0) {
                per_weight = size / weight;
                base = 0;
            }
            last = {weight, size};
        }

        std::size_t most_within(const std::vector<double>& weight_of, double limit) const {
            std::size_t count = 1;
            while (count + 1 < weight_of.size() && base + per_weight * weight_of[count + 1] <= limit) ++count;
            return count;
        }
    };

    Result<Part> build(const std::vector<Candidate>& candidates, std::size_t start, std::size_t count) {
        std::vector<std::size_t> subset;
        for (std::size_t i = start; i < start + count; ++i) subset.push_back(candidates[i].row);
        BuiltAnnex built = QV_TRY(
            build_annex({project_, docs_, sources_, assets_, false, std::move(subset), ocr_, &top_bands_}));
        return Part{std::move(built.bytes), std::move(built.redacted)};
    }

    const AnnexProject& project_;
    const AnnexDocuments& docs_;
    SourceRegistry& sources_;
    AssetStore& assets_;
    const OcrRecognizer* ocr_;
    std::uint64_t limit_;
    std::map<std::size_t, bool>& top_bands_;
};

// Rows that can stand in a part: not groups, and giving at least one page, so that no part is
// planned empty. A row without pages adds nothing to any part.
std::vector<Candidate> part_candidates(const AnnexProject& project, const AnnexDocuments& docs) {
    const std::vector<ExhibitLabel> labels = compute_exhibit_labels(project, docs);
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < project.rows.size(); ++i) {
        const AnnexRow& row = project.rows[i];
        if (!row.include || row.kind == AnnexRowKind::Group) continue;
        if (row.kind == AnnexRowKind::File && labels[i].pages.empty()) continue;
        candidates.push_back({i, std::max<double>(1, static_cast<double>(labels[i].pages.size()))});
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
    std::map<std::size_t, bool> top_bands;  // tested once for the whole bundle and all its parts
    BuiltAnnex whole =
        QV_TRY(build_annex({project, docs, sources, assets, preview, std::nullopt, ocr, &top_bands}));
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
    std::vector<Part> parts = QV_TRY(Splitter(project, docs, sources, assets, ocr, limit, top_bands)
                                         .split(part_candidates(project, docs), output.pdf.size()));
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
