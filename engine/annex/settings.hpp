#pragma once
// The bundle-wide choices of an annex bundle. Every key is optional when read: an absent key takes
// the member's initialiser, so this declaration is the one list of the defaults. An object is read
// by key, an array by position in the order below (at most 52 elements).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/json_record.hpp"
#include "model/compression.hpp"
#include "model/decorations.hpp"
#include "model/model_json.hpp"
#include "model/text_props.hpp"

namespace qv {

// Where a stamp or a page number goes; the same six places as a document's page numbers. A
// cover's text aligns as a text box does (TextAlign).
using PagePosition = NumberPosition;

enum class StampMode {
    Auto,     // in the top margin when it is empty, else the content shrinks a little to make room
    Overlay,  // over the content
    Shrink,   // the content shrinks to free a band at the top; the page keeps its size
    Extend,   // the page grows by a band at the top
};

enum class TocPageRef { Cover, Document };

struct AnnexSettings {
    std::string label_prefix = "נספח";
    NumberStyle number_style = NumberStyle::Arabic;
    bool hierarchical = false;  // exhibits numbered within their group, as group/number
    std::int64_t start_number = 1;
    bool hebrew_punctuation = true;  // geresh and gershayim in Hebrew numerals
    std::string font_id;             // empty: the default font
    bool rtl = true;
    bool covers = true;
    float cover_label_size = 36;
    float cover_title_size = 22;
    bool cover_show_page = true;
    std::string cover_page_text = "עמוד {n}";
    float cover_label_y = 0.3F;  // fraction of the page height from the top
    TextAlign cover_align = TextAlign::Center;
    std::string cover_color = "#000000";
    float cover_margin = 60;
    std::optional<std::string> cover_template_doc;  // a document whose first page is every cover's background
    float toc_margin = 56;
    float toc_row_gap = 5;
    float toc_label_width = 90;
    bool group_separators = false;
    bool stamp = false;
    std::string stamp_text = "{label}";  // "{label}" the full label, "{n}" the label alone
    float stamp_size = 14;
    PagePosition stamp_position = PagePosition::TopCenter;
    StampMode stamp_mode = StampMode::Auto;
    bool stamp_boxed = false;
    std::string toc_title = "תוכן עניינים";
    float toc_title_size = 20;
    float toc_entry_size = 12;
    TocPageRef toc_page_ref = TocPageRef::Document;
    bool toc_dot_leaders = true;
    bool toc_links = true;
    std::string toc_col_label = "נספח";
    std::string toc_col_title = "שם המסמך";
    std::string toc_col_page = "עמוד";
    bool page_numbers = true;
    PagePosition page_number_position = PagePosition::BottomCenter;
    std::string page_number_format = "{n}";  // "{n}" the number, "{total}" the page count
    float page_number_size = 11;
    bool count_covers = false;
    bool count_toc = false;
    bool restart_each_annex = false;
    std::int64_t page_start_number = 1;
    std::uint64_t page_start_page = 1;  // the physical page, from 1, where numbering begins
    bool write_page_labels = true;
    bool bookmarks = true;
    bool source_bookmarks = false;
    bool fit_to_a4 = false;
    Compression compression;
    std::optional<float> split_mb;  // none: one file
    bool cross_links = true;

    bool operator==(const AnnexSettings&) const = default;
};

// Every key at its default: the same record as reading the empty object.
AnnexSettings default_annex_settings();

template <>
struct json::Enum<StampMode> {
    static constexpr std::array values = {
        std::pair{StampMode::Auto, "auto"}, std::pair{StampMode::Overlay, "overlay"},
        std::pair{StampMode::Shrink, "shrink"}, std::pair{StampMode::Extend, "extend"}};
};

template <>
struct json::Enum<TocPageRef> {
    static constexpr std::array values = {std::pair{TocPageRef::Cover, "cover"},
                                          std::pair{TocPageRef::Document, "document"}};
};

template <>
struct json::Record<AnnexSettings> {
    using S = AnnexSettings;
    static constexpr std::string_view name = "AnnexSettings";
    static constexpr auto fields = std::tuple(
        json::field("labelPrefix", &S::label_prefix), json::field("numberStyle", &S::number_style),
        json::field("hierarchical", &S::hierarchical), json::field("startNumber", &S::start_number),
        json::field("hebrewPunctuation", &S::hebrew_punctuation), json::field("fontId", &S::font_id),
        json::field("rtl", &S::rtl), json::field("covers", &S::covers),
        json::field("coverLabelSize", &S::cover_label_size),
        json::field("coverTitleSize", &S::cover_title_size),
        json::field("coverShowPage", &S::cover_show_page), json::field("coverPageText", &S::cover_page_text),
        json::field("coverLabelY", &S::cover_label_y), json::field("coverAlign", &S::cover_align),
        json::field("coverColor", &S::cover_color), json::field("coverMargin", &S::cover_margin),
        json::field("coverTemplateDoc", &S::cover_template_doc), json::field("tocMargin", &S::toc_margin),
        json::field("tocRowGap", &S::toc_row_gap), json::field("tocLabelWidth", &S::toc_label_width),
        json::field("groupSeparators", &S::group_separators), json::field("stamp", &S::stamp),
        json::field("stampText", &S::stamp_text), json::field("stampSize", &S::stamp_size),
        json::field("stampPosition", &S::stamp_position), json::field("stampMode", &S::stamp_mode),
        json::field("stampBoxed", &S::stamp_boxed), json::field("tocTitle", &S::toc_title),
        json::field("tocTitleSize", &S::toc_title_size), json::field("tocEntrySize", &S::toc_entry_size),
        json::field("tocPageRef", &S::toc_page_ref), json::field("tocDotLeaders", &S::toc_dot_leaders),
        json::field("tocLinks", &S::toc_links), json::field("tocColLabel", &S::toc_col_label),
        json::field("tocColTitle", &S::toc_col_title), json::field("tocColPage", &S::toc_col_page),
        json::field("pageNumbers", &S::page_numbers),
        json::field("pageNumberPosition", &S::page_number_position),
        json::field("pageNumberFormat", &S::page_number_format),
        json::field("pageNumberSize", &S::page_number_size), json::field("countCovers", &S::count_covers),
        json::field("countToc", &S::count_toc), json::field("restartEachAnnex", &S::restart_each_annex),
        json::field("pageStartNumber", &S::page_start_number),
        json::field("pageStartPage", &S::page_start_page),
        json::field("writePageLabels", &S::write_page_labels), json::field("bookmarks", &S::bookmarks),
        json::field("sourceBookmarks", &S::source_bookmarks), json::field("fitToA4", &S::fit_to_a4),
        json::field("compression", &S::compression), json::field("splitMb", &S::split_mb),
        json::field("crossLinks", &S::cross_links));
};

}  // namespace qv
