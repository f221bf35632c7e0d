#pragma once
// The build of one bundle, shared by the three files that make it and used by no other:
// builder.cpp plans every page and writes them, bundle_contents.cpp lays out the texts and the table
// of contents, bundle_outline.cpp makes the bookmarks and the page labels.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "annex/builder.hpp"
#include "annex/labels.hpp"
#include "crossref/cross_references.hpp"
#include "export/drawable.hpp"
#include "export/page_export.hpp"
#include "fonts/registry.hpp"
#include "pdf/outline.hpp"
#include "text/layout.hpp"

namespace qv::annex_build {

struct TocSlot {
    std::size_t page = 0;
};
struct SeparatorSlot {
    std::size_t row = 0;
};
struct CoverSlot {
    std::size_t row = 0;
};
struct DocumentSlot {
    std::size_t row = 0;
    std::uint64_t page = 0;  // in the row's document
    bool first = false;
};
using PageSlot = std::variant<TocSlot, SeparatorSlot, CoverSlot, DocumentSlot>;

struct LinkArea {
    float x = 0, y = 0, width = 0, height = 0;
    std::size_t target = 0;  // slot index
};

struct LaidPage {
    std::vector<Drawable> items;
    std::vector<LinkArea> links;
};

inline std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Everything one build reads, and the text style of its pages.
class Bundle {
  public:
    explicit Bundle(const AnnexBuildRequest& request);

    Result<BuiltAnnex> build();

  private:
    CrossRefRequest cross_references(const std::vector<AnnexPlacement>& placements) const;
    void plan();
    void plan_slots(std::size_t toc_count);
    bool has_cover(std::size_t row) const;
    bool has_toc_slot() const;
    std::vector<std::optional<std::int64_t>> display_numbers() const;
    ExportOptions options() const;
    Result<std::size_t> add_a4_page(OutputDocument& output, std::vector<Drawable> items,
                                    const std::vector<LinkArea>& links);
    static void add_links(OutputDocument& output, std::size_t index, const std::vector<LinkArea>& links);
    AnnexPlacement& placement(std::size_t row);
    Status write_slot(OutputDocument& output, std::size_t slot);
    Result<std::size_t> write_cover(OutputDocument& output, std::size_t slot, std::size_t row);
    std::optional<TextLayout> stamp_layout(std::size_t row) const;
    static float stamp_band(const TextLayout& stamp) { return stamp.height + 20 + 6; }
    bool band_covered(std::size_t row, const PageModel& page, float band);
    void test_top_bands();
    std::map<std::size_t, bool>& top_bands();
    bool stamped(const DocumentSlot& slot) const;
    Status write_document_page(OutputDocument& output, std::size_t slot, const DocumentSlot& page);
    std::pair<float, float> display_size(const PageModel& page) const;

    std::optional<TextLayout> lay(std::string_view text, float size, TextAlign align, float width,
                                  bool bold = false, std::optional<bool> rtl = {}) const;
    std::optional<TextLayout> lay_isolated(std::string_view title, float size, TextAlign align, float width,
                                           bool bold = false) const;
    static Drawable text_item(TextLayout layout, float x, float y, std::string color = "#000000");
    std::string row_title(std::size_t row) const;
    std::optional<std::string> page_number_text(std::size_t slot) const;
    // On a document page the number stands on a white ground of its own, so that a scan's content
    // under it leaves it legible; the bundle's own pages are white already.
    enum class NumberGround { Page, White };
    void add_page_number(std::vector<Drawable>& items, std::size_t slot, float width, float height,
                         NumberGround ground = NumberGround::Page) const;
    std::string shown_number(std::size_t target, std::optional<std::size_t> first_page) const;
    std::optional<std::size_t> slot_of_cover(std::size_t row) const;
    std::optional<std::size_t> slot_of_first_page(std::size_t row) const;
    struct TocEntry {
        std::string label, title, page_text;
        std::size_t target = 0;
        bool group = false;
    };
    std::optional<std::size_t> group_target(std::size_t group_row) const;
    std::vector<TocEntry> toc_entries() const;
    std::vector<LaidPage> lay_out_toc() const;
    void add_dot_leaders(LaidPage& page, const TextLayout& title, float title_x, float y, float page_x,
                         float size) const;

    std::vector<OutlineNode> source_bookmarks(const OutputDocument& output, std::size_t row) const;
    std::vector<OutlineNode> bookmarks(const OutputDocument& output) const;
    std::string group_title(std::size_t group) const;
    std::vector<PageLabelRange> page_labels() const;

    const AnnexBuildRequest& request_;
    const AnnexSettings& settings_;
    const std::vector<AnnexRow>& rows_;
    const FontRegistry& fonts_;
    std::string font_, bold_;
    std::vector<ExhibitLabel> labels_;
    std::vector<bool> in_build_;
    std::vector<PageSlot> slots_;
    std::vector<std::optional<std::int64_t>> numbers_;
    std::vector<LaidPage> toc_pages_;
    std::map<std::size_t, AnnexPlacement> placements_;
    // row → source id → source page index → the output page where the row first placed it
    std::map<std::size_t, std::map<std::string, std::map<std::size_t, std::size_t>, std::less<>>>
        placed_source_pages_;
    std::vector<RedactedPage> redacted_;
    std::map<std::size_t, bool> own_top_bands_;  // when the request keeps none across builds
};

}  // namespace qv::annex_build
