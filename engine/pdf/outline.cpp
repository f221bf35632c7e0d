/*
 * Turns the source's outline tree into nodes that point at output pages. The reader first maps
 * page object ids to source indexes, then walks each sibling chain through /Next and descends
 * through /First. For each item it resolves the destination to a source page, asks output_page_of
 * where that page landed, and falls back on the item's children when there is no answer. The set
 * of visited items spans the whole walk, and the view of the latest destination is passed through
 * a member, so the order of the steps in level matters.
 */
#include "pdf/outline.hpp"

#include <cmath>
#include <exception>
#include <map>

#include <qpdf/QPDFNameTreeObjectHelper.hh>

#include "pdf/objects.hpp"
#include "pdf/text_encoding.hpp"

namespace qv {

namespace {

// Bounds the recursion of level, which the visited set alone does not: a long chain of distinct
// items is no cycle. Depth counts from 0, so items at depth 63 are kept without children.
constexpr int kMaxOutlineDepth = 64;

class OutlineReader {
  public:
    OutlineReader(QPDF& doc, const OutputPageOf& output_page_of)
        : doc_(doc), output_page_of_(output_page_of) {
        root_ = resolve_object(doc, doc.getTrailer().getKey("/Root"));
        const auto& pages = doc.getAllPages();
        // The map also serves as the page count when a destination gives a page number instead of
        // a reference.
        for (std::size_t i = 0; i < pages.size(); ++i) page_index_.emplace(pages[i].getObjGen(), i);
    }

    std::vector<OutlineNode> read() {
        if (!root_.isDictionary()) return {};
        QPDFObjectHandle outlines = resolve_object(doc_, root_.getKey("/Outlines"));
        if (!outlines.isDictionary()) return {};
        return level(outlines.getKey("/First"), 0);
    }

  private:
    std::vector<OutlineNode> level(QPDFObjectHandle item, int depth) {
        std::vector<OutlineNode> nodes;
        for (item = resolve_object(doc_, item); item.isDictionary();
             item = resolve_object(doc_, item.getKey("/Next"))) {
            // Items are indirect objects; one met again closes a cycle of a damaged outline.
            if (item.isIndirect() && !visited_.insert(item.getObjGen()).second) break;
            OutlineNode node;
            node.bookmark_title = object_to_text(resolve_object(doc_, item.getKey("/Title")));
            // Children are read before this item's own destination. The recursion overwrites
            // view_, so it must not run between destination_page and the copy of view_ into the
            // node.
            if (depth + 1 < kMaxOutlineDepth) node.children = level(item.getKey("/First"), depth + 1);
            QPDFObjectHandle count = resolve_object(doc_, item.getKey("/Count"));
            // A negative, zero or missing /Count leaves the item closed.
            node.expanded = count.isInteger() && count.getIntValue() > 0;

            std::optional<std::uint64_t> target;
            if (auto page = destination_page(item)) {
                target = output_page_of_(*page);
                node.view = view_;
            }
            // Children without a target were already dropped, so the front one is the first that
            // has one. If its first child is not exported and its second lands on output page 3,
            // this item takes 3. The view is replaced along with the page, since it may still hold
            // that of a page that was not exported.
            if (!target && !node.children.empty()) {
                target = node.children.front().target_page;
                node.view = node.children.front().view;
            }
            // No target here means no children either, so skipping the item loses no usable
            // bookmark below it.
            if (!target) continue;
            node.target_page = *target;
            nodes.push_back(std::move(node));
        }
        return nodes;
    }

    // The source page index that the item's /Dest, or its /GoTo action's /D, points at (ISO 32000 12.3.2).
    std::optional<std::size_t> destination_page(QPDFObjectHandle item) {
        // Cleared at the start so that an early return cannot leave the previous item's view
        // behind.
        view_.reset();
        QPDFObjectHandle dest = resolve_object(doc_, item.getKey("/Dest"));
        if (dest.isNull()) {
            QPDFObjectHandle action = resolve_object(doc_, item.getKey("/A"));
            if (!action.isDictionary()) return std::nullopt;
            QPDFObjectHandle kind = resolve_object(doc_, action.getKey("/S"));
            if (!kind.isName() || kind.getName() != "/GoTo") return std::nullopt;
            dest = resolve_object(doc_, action.getKey("/D"));
        }
        // The lookup comes before the dictionary test because a named destination may itself be a
        // dictionary holding the array under /D.
        if (dest.isName() || dest.isString()) dest = named_destination(dest);
        if (dest.isDictionary()) dest = resolve_object(doc_, dest.getKey("/D"));
        if (!dest.isArray() || dest.getArrayNItems() == 0) return std::nullopt;
        read_view(dest);

        // Left unresolved, because the reference's object id is what page_index_ is keyed by.
        QPDFObjectHandle page = dest.getArrayItem(0);
        if (page.isIndirect()) {
            auto found = page_index_.find(page.getObjGen());
            if (found != page_index_.end()) return found->second;
            return std::nullopt;
        }
        // Some producers write a page number where a reference belongs; viewers follow it.
        if (page.isInteger() && page.getIntValue() >= 0 &&
            std::size_t(page.getIntValue()) < page_index_.size())
            return std::size_t(page.getIntValue());
        return std::nullopt;
    }

    // [page /XYZ left top zoom]: each of the three a number, or null for the viewer's own.
    void read_view(QPDFObjectHandle dest) {
        QPDFObjectHandle kind = resolve_object(doc_, dest.getArrayItem(1));
        if (!kind.isName() || kind.getName() != "/XYZ") return;
        const auto number = [&](int index) -> std::optional<float> {
            QPDFObjectHandle value = resolve_object(doc_, dest.getArrayItem(index));
            if (!value.isNumber()) return std::nullopt;
            const double n = value.getNumericValue();
            // A value that is not finite or is beyond 1e7 either way counts as absent; the other
            // entries are still used.
            if (!std::isfinite(n) || std::abs(n) > 1e7) return std::nullopt;
            return static_cast<float>(n);
        };
        OutlineView view{number(2), number(3), number(4)};
        if (view.zoom && *view.zoom <= 0) view.zoom.reset();  // 0 keeps the viewer's zoom too
        // [page /XYZ null 700 0] keeps a view with only top set; with all three absent, view_
        // stays empty.
        if (view.left || view.top || view.zoom) view_ = view;
    }

    // A name looks in the catalog's /Dests, a string in the /Dests name tree of /Names (ISO 32000 12.3.2.3).
    QPDFObjectHandle named_destination(QPDFObjectHandle name) {
        if (name.isName()) {
            QPDFObjectHandle dests = resolve_object(doc_, root_.getKey("/Dests"));
            if (dests.isDictionary()) return resolve_object(doc_, dests.getKey(name.getName()));
            return QPDFObjectHandle::newNull();
        }
        QPDFObjectHandle names = resolve_object(doc_, root_.getKey("/Names"));
        QPDFObjectHandle tree =
            names.isDictionary() ? resolve_object(doc_, names.getKey("/Dests")) : QPDFObjectHandle::newNull();
        QPDFObjectHandle found = QPDFObjectHandle::newNull();
        if (tree.isDictionary()) {
            // The false turns off qpdf's automatic repair of the tree, which would change the
            // source document. The helper compares keys as UTF-8, so the string is converted
            // before the search.
            QPDFNameTreeObjectHelper helper(tree, doc_, false);
            if (!helper.findObject(text_string_to_utf8(name.getStringValue()), found))
                found = QPDFObjectHandle::newNull();
        }
        return resolve_object(doc_, found);
    }

    QPDF& doc_;
    const OutputPageOf& output_page_of_;
    QPDFObjectHandle root_;
    std::map<ObjectId, std::size_t> page_index_;
    // Shared by all levels, so an item reachable from two parents appears only where it is met
    // first.
    ObjectIdSet visited_;
    std::optional<OutlineView> view_;  // of the destination read last
};

}  // namespace

std::vector<OutlineNode> read_outline(QPDF& source, const OutputPageOf& output_page_of) {
    try {
        return OutlineReader(source, output_page_of).read();
    } catch (const std::exception&) {
        // The list is handed over only when the walk is complete, so an exception anywhere
        // discards the nodes read before it too.
        return {};
    }
}

}  // namespace qv
