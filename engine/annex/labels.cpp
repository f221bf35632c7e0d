/*
 * Works out each row's exhibit label and keeps the bundle's texts within their length limit.
 * compute_exhibit_labels walks the rows once in bundle order, carrying the counts and the current
 * group from row to row, and asks selected_pages whether a file row brings any page.
 * check_bundle_texts measures the settings as written, then what they expand to, the stamp against
 * every computed label. No state outlives a call.
 */
#include "annex/labels.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "export/number_styles.hpp"
#include "export/page_ranges.hpp"

namespace qv {
namespace {

// The result is a view into `text` and lives no longer than the string behind it. Only ASCII
// blanks are cut.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Counts can't reach the limits, but a start number near them must not overflow.
std::int64_t plus(std::int64_t start, std::uint64_t count) {
    // Added as unsigned, where wrapping is defined: the largest start plus 1 comes back as the
    // smallest negative number.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(start) + count);
}

std::string group_part(std::size_t group, NumberStyle style) {
    const auto ordinal = static_cast<std::int64_t>(group) + 1;
    // Arabic groups over Arabic numbers would read as one number: groups then go Hebrew.
    const NumberStyle group_style = style == NumberStyle::Arabic ? NumberStyle::Hebrew : style;
    if (group_style == NumberStyle::Hebrew) return hebrew_numeral(ordinal, false);
    return format_page_number(ordinal, group_style);
}

// Skips UTF-8 continuation bytes (10xxxxxx): "א/2" is 4 bytes but 3 characters.
std::size_t characters(std::string_view text) {
    return static_cast<std::size_t>(
        std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// `token` must not be empty: the search would never move on.
std::size_t occurrences(std::string_view text, std::string_view token) {
    std::size_t count = 0;
    for (std::size_t at = text.find(token); at != std::string_view::npos;
         at = text.find(token, at + token.size()))
        ++count;
    return count;
}

// The characters of `text` once every `token` stands for `characters_each`, counted without making it.
std::size_t expanded_size(std::string_view text, std::string_view token, std::size_t characters_each) {
    // "p {n}" at 20 characters each gives 5 + 20 - 3 = 22. The token's bytes stand for its
    // characters, so it must be ASCII.
    return characters(text) + occurrences(text, token) * characters_each -
           occurrences(text, token) * token.size();
}

// A decimal number of 64 bits, its sign included, is at most this long.
inline constexpr std::size_t kNumberCharacters = 20;

Status too_long(std::string_view key, std::string_view what) {
    return fail(EngineError::invalid_input("the setting `" + std::string(key) + "` " + std::string(what) +
                                           " " + std::to_string(kMaxBundleText) + " characters"));
}

}  // namespace

Status check_bundle_texts(const AnnexProject& project, const AnnexDocuments& docs) {
    const AnnexSettings& s = project.settings;
    const std::pair<std::string_view, const std::string*> texts[] = {
        {"labelPrefix", &s.label_prefix},
        {"fontId", &s.font_id},
        {"coverPageText", &s.cover_page_text},
        {"coverColor", &s.cover_color},
        {"coverTemplateDoc", s.cover_template_doc ? &*s.cover_template_doc : nullptr},
        {"stampText", &s.stamp_text},
        {"tocTitle", &s.toc_title},
        {"tocColLabel", &s.toc_col_label},
        {"tocColTitle", &s.toc_col_title},
        {"tocColPage", &s.toc_col_page},
        {"pageNumberFormat", &s.page_number_format}};
    // An absent cover template is a null pointer here and is skipped; exactly kMaxBundleText
    // characters still pass.
    for (const auto& [key, text] : texts)
        if (text && characters(*text) > kMaxBundleText) return too_long(key, "is longer than");

    if (expanded_size(s.cover_page_text, "{n}", kNumberCharacters) > kMaxBundleText)
        return too_long("coverPageText", "expands to more than");
    const std::string_view format = s.page_number_format;
    // The first term leaves "{total}" at its own 7 characters, so each one adds the 13 missing:
    // "{n}/{total}" gives 28 + 13 = 41, two numbers of 20 and the slash.
    if (expanded_size(format, "{n}", kNumberCharacters) +
            occurrences(format, "{total}") * (kNumberCharacters - std::string_view("{total}").size()) >
        kMaxBundleText)
        return too_long("pageNumberFormat", "expands to more than");

    // The stamp's "{label}" is replaced first, so a "{n}" that the label brings is replaced too.
    for (const ExhibitLabel& label : compute_exhibit_labels(project, docs)) {
        if (label.full_label.empty()) continue;
        // Measured before the text is built, so the string made below stays within the limit.
        if (expanded_size(s.stamp_text, "{label}", characters(label.full_label)) > kMaxBundleText)
            return too_long("stampText", "expands to more than");
        std::string with_label = s.stamp_text;
        // The search goes on behind the inserted label; a label that itself holds "{label}" would
        // otherwise be replaced without end.
        for (std::size_t at = with_label.find("{label}"); at != std::string::npos;
             at = with_label.find("{label}", at + label.full_label.size()))
            with_label.replace(at, 7, label.full_label);
        if (expanded_size(with_label, "{n}", characters(label.label)) > kMaxBundleText)
            return too_long("stampText", "expands to more than");
    }
    return {};
}

std::vector<std::uint64_t> selected_pages(const AnnexRow& row, const AnnexDocuments& docs) {
    std::uint64_t count = 0;
    // A row without a document, or naming one not in `docs`, counts 0 pages.
    if (row.doc_id) {
        const auto found = docs.find(*row.doc_id);
        if (found != docs.end()) count = found->second.pages.size();
    }
    std::vector<std::uint64_t> pages;
    const std::string_view ranges = trimmed(row.page_ranges);
    if (ranges.empty()) {
        for (std::uint64_t i = 0; i < count; ++i) pages.push_back(i);
        return pages;
    }
    // Ranges count pages from 1, the result from 0: "3" becomes 2.
    for (const std::uint64_t number : parse_page_ranges(ranges, count)) pages.push_back(number - 1);
    return pages;
}

std::vector<ExhibitLabel> compute_exhibit_labels(const AnnexProject& project, const AnnexDocuments& docs) {
    const AnnexSettings& settings = project.settings;
    std::vector<ExhibitLabel> labels;
    labels.reserve(project.rows.size());
    std::uint64_t bundle_count = 0;
    std::uint64_t group_count = 0;
    std::size_t groups = 0;
    std::optional<std::size_t> group;
    for (const AnnexRow& row : project.rows) {
        // Added before any `continue`, so that labels[i] belongs to rows[i]; the preflight pairs
        // them by index.
        ExhibitLabel& entry = labels.emplace_back();
        if (row.kind == AnnexRowKind::Toc) continue;
        if (row.kind == AnnexRowKind::Group) {
            // An excluded group starts nothing: the files below it stay in the last included group
            // and its count runs on.
            if (row.include) {
                group = groups++;
                group_count = 0;
            }
            entry.group = group;
            continue;
        }
        entry.group = group;
        if (!row.include) continue;
        entry.pages = selected_pages(row, docs);
        if (entry.pages.empty() || !row.numbered) continue;
        // An override still uses up a number: with a start of 1, the exhibit after "1" and an
        // overridden one is "3".
        if (const std::string_view override_text = trimmed(row.label_override); !override_text.empty()) {
            entry.label = override_text;
        } else if (settings.hierarchical) {
            // The part after the slash is in plain digits whatever the style, and exhibits above
            // the first group get it alone.
            const std::string number = std::to_string(plus(settings.start_number, group_count));
            entry.label = group ? group_part(*group, settings.number_style) + "/" + number : number;
        } else {
            const std::int64_t number = plus(settings.start_number, bundle_count);
            entry.label = settings.number_style == NumberStyle::Hebrew
                              ? hebrew_numeral(number, settings.hebrew_punctuation)
                              : format_page_number(number, settings.number_style);
        }
        ++bundle_count;
        ++group_count;
        // Trimming drops the joining space when the prefix is empty. The view points into a
        // temporary string, which lasts until the assignment has copied it.
        entry.full_label = trimmed(settings.label_prefix + " " + entry.label);
    }
    return labels;
}

}  // namespace qv
