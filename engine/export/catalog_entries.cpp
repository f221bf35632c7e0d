/*
 * Turns nested bookmark nodes and page label ranges into the objects the catalog refers to.
 * write_outline settles on one list of nodes, then OutlineWriter walks it depth first; each level
 * hands back its two ends and its visible count, which the item or root above needs for its own
 * entries. Both writers empty their list in the output first and touch the catalog only once the
 * objects are built, so an exception on the way leaves the catalog entry unset. The output pages
 * must be final by then, since destinations and label ranges are checked against them.
 */
#include "export/catalog_entries.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "export/pdf_values.hpp"
#include "pdf/outline.hpp"
#include "writer/new_object.hpp"
#include "writer/skip_unreadable.hpp"

namespace qv {

namespace {

// What a parent needs to know of the level below it. The ends are unset exactly when the level is
// empty; visible counts the rows shown when this level is open, its own items plus those under
// expanded ones.
struct LevelLinks {
    std::optional<QPDFObjectHandle> first, last;
    long long visible = 0;
};

// Writes one level of items under `parent` (ISO 32000-1, 12.3.3): the level's items take consecutive
// numbers, their children are numbered after the whole level.
class OutlineWriter {
  public:
    explicit OutlineWriter(OutputDocument& output) : output_(output), doc_(*output.document) {}

    LevelLinks write_level(const std::vector<OutlineNode>& nodes, const QPDFObjectHandle& parent) {
        LevelLinks links;
        if (nodes.empty()) return links;
        std::vector<QPDFObjectHandle> items;
        items.reserve(nodes.size());
        // The whole level gets its object numbers before any item is filled in, because /Next and
        // the children's /Parent refer to items that are not written yet.
        for (std::size_t i = 0; i < nodes.size(); ++i) items.push_back(new_placeholder(doc_));

        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const OutlineNode& node = nodes[i];
            // The children come first: this item's /First, /Last and /Count are taken from what
            // they return.
            const LevelLinks children = write_level(node.children, items[i]);
            QPDFObjectHandle item = QPDFObjectHandle::newDictionary();
            item.replaceKey("/Title", text_string_object(node.bookmark_title));
            item.replaceKey("/Parent", parent);
            item.replaceKey("/Dest", destination(node.target_page, node.view));
            if (i > 0) item.replaceKey("/Prev", items[i - 1]);
            if (i + 1 < nodes.size()) item.replaceKey("/Next", items[i + 1]);
            if (children.first) {
                item.replaceKey("/First", *children.first);
                item.replaceKey("/Last", *children.last);
                // The sign of /Count tells open from closed. An item with two leaf children gets 2
                // when expanded and -2 when closed.
                item.replaceKey("/Count", QPDFObjectHandle::newInteger(node.expanded ? children.visible
                                                                                     : -children.visible));
            }
            // The finished dictionary takes over the placeholder's object number, so the
            // references already handed out to neighbours and children lead to it.
            doc_.replaceObject(items[i].getObjGen(), item);
            // A closed item hides its subtree and adds only itself. With two leaf children it adds
            // 1 when closed and 3 when expanded.
            links.visible += node.expanded ? children.visible + 1 : 1;
        }
        links.first = items.front();
        links.last = items.back();
        return links;
    }

  private:
    QPDFObjectHandle destination(std::uint64_t target_page, const std::optional<OutlineView>& source_view) {
        const std::vector<OutputPage>& pages = output_.output_pages;
        // Needs at least one output page, as the index of the last page is size() - 1 in unsigned
        // arithmetic. With 5 pages, target 9 becomes index 4.
        const OutputPage& page = pages[std::min<std::uint64_t>(target_page, pages.size() - 1)];
        const OutlineView view = source_view ? placed_view(*source_view, page.placement) : OutlineView{};
        const auto number = [](std::optional<float> value) {
            // A null operand of /XYZ tells the viewer to keep its current value for that
            // coordinate or zoom.
            return value ? QPDFObjectHandle::newReal(*value, 2, true) : QPDFObjectHandle::newNull();
        };
        return QPDFObjectHandle::newArray(std::vector{doc_.getObject(page.page_id),
                                                      QPDFObjectHandle::newName("/XYZ"), number(view.left),
                                                      number(view.top), number(view.zoom)});
    }

    // The view's point where the page's placement put the source page. Turned by a quarter, a
    // coordinate moves to the other axis, which then needs both.
    static OutlineView placed_view(const OutlineView& view, const Matrix& m) {
        OutlineView placed{std::nullopt, std::nullopt, view.zoom};
        // Without rotation or skew each axis depends on itself alone, so one coordinate can be
        // placed while the other stays unset. With a = 0.5 and e = 10, a left of 100 becomes 60.
        // In the other case a view that has only one of the two keeps neither.
        if (m.b == 0 && m.c == 0) {
            if (view.left) placed.left = m.a * *view.left + m.e;
            if (view.top) placed.top = m.d * *view.top + m.f;
        } else if (view.left && view.top) {
            const Point p = apply(m, {*view.left, *view.top});
            placed.left = p.x;
            placed.top = p.y;
        }
        return placed;
    }

    OutputDocument& output_;
    QPDF& doc_;
};

std::vector<OutlineNode> source_outlines(const OutputDocument& output) {
    std::vector<OutlineNode> outline;
    for (const auto& held : output.held_sources) {
        const std::string& id = held->id;
        // Translates a page index of this source into a position in the output. The key holds a
        // view of the source's id, which outlives the lookup, and nullopt marks a page that was
        // not exported.
        auto output_page_of = [&](std::size_t index) -> std::optional<std::uint64_t> {
            auto found = output.first_placements.find(std::pair{std::string_view(id), index});
            if (found == output.first_placements.end()) return std::nullopt;
            return found->second;
        };
        std::ranges::move(read_outline(*held->pdf, output_page_of), std::back_inserter(outline));
    }
    return outline;
}

QPDFObjectHandle label_dictionary(const PageLabelRange& range) {
    QPDFObjectHandle label = QPDFObjectHandle::newDictionary();
    label.replaceKey("/Type", QPDFObjectHandle::newName("/PageLabel"));
    // /St is written only beside a style, as there is no number to start without one. A first
    // number of 1 is the PDF default and is left out, 5 is written as 5, and 0 is raised to 1.
    if (range.numbering_style) {
        label.replaceKey("/S", QPDFObjectHandle::newName(std::string("/") + *range.numbering_style));
        // ISO 32000-1, 12.4.2: /St must be 1 or more.
        if (range.first_number != 1)
            label.replaceKey("/St", QPDFObjectHandle::newInteger(static_cast<long long>(
                                        std::max<std::uint64_t>(range.first_number, 1))));
    }
    if (!range.prefix.empty()) label.replaceKey("/P", text_string_object(range.prefix));
    return label;
}

}  // namespace

void write_outline(OutputDocument& output, QPDFObjectHandle catalog) {
    std::vector<OutlineNode> outline = std::move(output.outline);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    output.outline.clear();
    skip_unreadable([&] {
        if (outline.empty() && output.export_options.keep_bookmarks) outline = source_outlines(output);
        if (outline.empty()) return;
        QPDF& doc = *output.document;
        QPDFObjectHandle root = new_placeholder(doc);
        const LevelLinks top = OutlineWriter(output).write_level(outline, root);
        QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
        // The root counts as always open, so its /Count is the plain number of visible rows at all
        // levels.
        dict.replaceKey("/Count", QPDFObjectHandle::newInteger(top.visible));
        dict.replaceKey("/First", *top.first);
        dict.replaceKey("/Last", *top.last);
        doc.replaceObject(root.getObjGen(), dict);
        catalog.replaceKey("/Outlines", root);
        catalog.replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
    });
}

void write_page_labels(OutputDocument& output, QPDFObjectHandle catalog) {
    std::vector<PageLabelRange> ranges = std::move(output.page_labels);
    output.page_labels.clear();
    // start_page counts from 0: in a 3-page output a range starting at 2 stays and one starting at
    // 3 goes.
    std::erase_if(ranges,
                  [&](const PageLabelRange& r) { return r.start_page >= output.output_pages.size(); });
    if (ranges.empty()) return;
    // /Nums is a number tree, whose keys must ascend for viewers to find the range of a page.
    std::ranges::stable_sort(ranges, {}, &PageLabelRange::start_page);
    skip_unreadable([&] {
        QPDFObjectHandle nums = QPDFObjectHandle::newArray();
        for (const PageLabelRange& range : ranges) {
            nums.appendItem(QPDFObjectHandle::newInteger(static_cast<long long>(range.start_page)));
            nums.appendItem(label_dictionary(range));
        }
        QPDFObjectHandle labels = QPDFObjectHandle::newDictionary();
        labels.replaceKey("/Nums", nums);
        catalog.replaceKey("/PageLabels", labels);
    });
}

}  // namespace qv
