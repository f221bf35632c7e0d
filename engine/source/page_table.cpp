#include "source/page_table.hpp"

#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <thread>
#include <variant>

#include "base/heap.hpp"
#include "source/pdf_open.hpp"

namespace qv::detail {
namespace {

// US Letter, what readers assume for a page whose media box is missing or unusable.
constexpr PageBox kDefaultMediaBox{0, 0, 612, 792};

// Below this many pages one thread is quicker than starting others.
constexpr long long kParallelPages = 256;
constexpr unsigned kMaxThreads = 4;

// ISO 32000-1 7.7.3.4: MediaBox, CropBox and Rotate are inherited down the page tree. The nearest
// dictionary that has the key decides, even when its value is unusable, as the interface's renderer
// reads it: an unusable media box is US Letter, an unusable crop box none, an unusable rotation 0.
// Plain values, so that they can cross to the threads that walk subtrees.
struct Inherited {
    PageBox media = kDefaultMediaBox;
    std::optional<PageBox> crop;
    std::int32_t rotate = 0;
};

std::optional<PageBox> read_box(QPDFObjectHandle value) {
    if (!value.isArray() || value.getArrayNItems() != 4) return std::nullopt;
    double n[4];
    for (int i = 0; i < 4; ++i) {
        QPDFObjectHandle item = value.getArrayItem(i);
        if (!item.isNumber()) return std::nullopt;
        n[i] = item.getNumericValue();
        if (!std::isfinite(n[i])) return std::nullopt;
    }
    const PageBox box{static_cast<float>(std::min(n[0], n[2])), static_cast<float>(std::min(n[1], n[3])),
                      static_cast<float>(std::max(n[0], n[2])), static_cast<float>(std::max(n[1], n[3]))};
    if (!(box.width() > 0 && box.height() > 0)) return std::nullopt;
    return box;
}

// 0, 90, 180 or 270; a value that is not a multiple of 90 counts as 0.
std::int32_t read_rotate(QPDFObjectHandle value) {
    if (!value.isNumber()) return 0;
    const double degrees = value.getNumericValue();
    if (!std::isfinite(degrees) || std::abs(degrees) > 1e9 || std::fmod(degrees, 90.0) != 0) return 0;
    const auto quarter = static_cast<long long>(degrees / 90.0);
    return static_cast<std::int32_t>(((quarter % 4) + 4) % 4 * 90);
}

Inherited inherit(QPDFObjectHandle node, Inherited from) {
    if (node.hasKey("/MediaBox")) from.media = read_box(node.getKey("/MediaBox")).value_or(kDefaultMediaBox);
    if (node.hasKey("/CropBox")) from.crop = read_box(node.getKey("/CropBox"));
    if (node.hasKey("/Rotate")) from.rotate = read_rotate(node.getKey("/Rotate"));
    return from;
}

// The visible box: the crop box clipped to the media box, or the media box when there is no crop box
// or clipping would leave less than 1 point either way.
PageBox visible_box(const PageBox& media, const std::optional<PageBox>& crop) {
    if (!crop) return media;
    const PageBox clipped{std::max(media.x0, crop->x0), std::max(media.y0, crop->y0),
                          std::min(media.x1, crop->x1), std::min(media.y1, crop->y1)};
    if (clipped.width() < 1 || clipped.height() < 1) return media;
    return clipped;
}

SourcePage page_entry(const QPDFObjectHandle& page, const Inherited& above) {
    const Inherited own = inherit(page, above);
    SourcePage entry;
    entry.object = page.getObjGen();
    entry.media_box = own.media;
    entry.crop_box = visible_box(own.media, own.crop);
    entry.rotate = own.rotate;
    return entry;
}

bool is_tree_node(QPDFObjectHandle node) {
    return node.isDictionary() && node.getKey("/Kids").isArray();
}

struct NotIndirect {};

// The pages under `node` in order. Each node is entered once, so a tree that loops ends.
std::variant<std::vector<SourcePage>, NotIndirect> walk(QPDFObjectHandle node, const Inherited& above,
                                                        std::set<QPDFObjGen>& seen) {
    std::vector<SourcePage> pages;
    struct Pending {
        QPDFObjectHandle node;
        Inherited inherited;
    };
    std::vector<Pending> stack{{node, above}};
    while (!stack.empty()) {
        Pending next = std::move(stack.back());
        stack.pop_back();
        if (!next.node.isDictionary()) continue;
        if (next.node.isIndirect() && !seen.insert(next.node.getObjGen()).second) continue;
        if (!is_tree_node(next.node)) {
            if (!next.node.isIndirect()) return NotIndirect{};
            pages.push_back(page_entry(next.node, next.inherited));
            continue;
        }
        const Inherited here = inherit(next.node, next.inherited);
        QPDFObjectHandle kids = next.node.getKey("/Kids");
        for (int i = kids.getArrayNItems() - 1; i >= 0; --i) stack.push_back({kids.getArrayItem(i), here});
    }
    return pages;
}

// The top of the tree in page order: pages found there, and subtrees left for the threads.
struct Subtree {
    QPDFObjGen node;
    Inherited inherited;
};
using TopItem = std::variant<SourcePage, Subtree>;

std::variant<std::vector<TopItem>, NotIndirect> split_top(QPDF& pdf, const QPDFObjectHandle& root,
                                                          std::size_t wanted) {
    std::vector<TopItem> items{Subtree{root.getObjGen(), {}}};
    std::set<QPDFObjGen> seen;
    for (int depth = 0; depth < 4; ++depth) {
        const auto subtrees = std::count_if(items.begin(), items.end(), [](const TopItem& item) {
            return std::holds_alternative<Subtree>(item);
        });
        if (static_cast<std::size_t>(subtrees) >= wanted) break;
        std::vector<TopItem> expanded;
        for (const TopItem& item : items) {
            const auto* subtree = std::get_if<Subtree>(&item);
            if (subtree == nullptr) {
                expanded.push_back(item);
                continue;
            }
            QPDFObjectHandle node = pdf.getObject(subtree->node);
            if (!seen.insert(subtree->node).second || !node.isDictionary()) continue;
            if (!is_tree_node(node)) {
                expanded.emplace_back(page_entry(node, subtree->inherited));
                continue;
            }
            const Inherited here = inherit(node, subtree->inherited);
            QPDFObjectHandle kids = node.getKey("/Kids");
            for (int i = 0; i < kids.getArrayNItems(); ++i) {
                QPDFObjectHandle kid = kids.getArrayItem(i);
                if (!kid.isIndirect()) return NotIndirect{};
                expanded.emplace_back(Subtree{kid.getObjGen(), here});
            }
        }
        items = std::move(expanded);
    }
    return items;
}

// Walks the subtrees on `threads` threads, each with its own QPDF on the bytes.
Result<std::optional<std::vector<SourcePage>>> walk_in_parallel(const std::vector<TopItem>& items,
                                                                const SharedBytes& bytes, unsigned threads) {
    std::vector<std::vector<SourcePage>> found(items.size());
    std::vector<std::optional<EngineError>> errors(threads);
    std::atomic<bool> not_indirect = false;
    const std::size_t runs = std::min<std::size_t>(items.size(), std::size_t{threads} * 8);
    std::atomic<std::size_t> next_run = 0;
    {
        std::vector<std::jthread> workers;
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                Result<std::unique_ptr<QPDF>> pdf = open_pdf(bytes, "page table", std::nullopt);
                if (!pdf) {
                    errors[t] = pdf.error();
                    return;
                }
                std::set<QPDFObjGen> seen;
                // Neighbouring subtrees tend to share object streams, so a thread takes runs of them;
                // runs are small enough that threads finishing early take more.
                for (std::size_t run = next_run++; run < runs; run = next_run++) {
                    for (std::size_t i = items.size() * run / runs; i < items.size() * (run + 1) / runs;
                         ++i) {
                        const auto* subtree = std::get_if<Subtree>(&items[i]);
                        if (subtree == nullptr) continue;
                        auto walked = guard_pdf(
                            [&] { return walk((*pdf)->getObject(subtree->node), subtree->inherited, seen); });
                        if (!walked) {
                            errors[t] = walked.error();
                            return;
                        }
                        if (std::holds_alternative<NotIndirect>(*walked)) {
                            not_indirect = true;
                            return;
                        }
                        found[i] = std::get<std::vector<SourcePage>>(std::move(*walked));
                    }
                }
            });
        }
    }
    // The threads' documents are gone, but their heaps still hold the memory, often more than the
    // rest of the program uses.
    release_free_heap();
    for (const auto& error : errors)
        if (error) return fail(*error);
    if (not_indirect) return std::optional<std::vector<SourcePage>>();
    std::vector<SourcePage> pages;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (const auto* page = std::get_if<SourcePage>(&items[i]))
            pages.push_back(*page);
        else
            pages.insert(pages.end(), found[i].begin(), found[i].end());
    }
    return pages;
}

}  // namespace

Result<std::optional<std::vector<SourcePage>>> record_page_table(QPDF& pdf, const SharedBytes& bytes) {
    using Table = std::optional<std::vector<SourcePage>>;
    QPDFObjectHandle root = QV_TRY(guard_pdf([&] { return pdf.getRoot().getKey("/Pages"); }));
    const long long count = QV_TRY(guard_pdf([&] {
        QPDFObjectHandle value = root.isDictionary() ? root.getKey("/Count") : QPDFObjectHandle::newNull();
        return value.isInteger() ? value.getIntValue() : 0LL;
    }));
    const unsigned threads = std::min(kMaxThreads, std::max(1U, std::thread::hardware_concurrency()));
    if (root.isIndirect() && count >= kParallelPages && threads > 1) {
        auto top = QV_TRY(guard_pdf([&] { return split_top(pdf, root, std::size_t{threads} * 16); }));
        if (std::holds_alternative<NotIndirect>(top)) return Table();
        return walk_in_parallel(std::get<std::vector<TopItem>>(top), bytes, threads);
    }
    std::set<QPDFObjGen> seen;
    auto walked = QV_TRY(guard_pdf([&] { return walk(root, {}, seen); }));
    if (std::holds_alternative<NotIndirect>(walked)) return Table();
    return Table(std::get<std::vector<SourcePage>>(std::move(walked)));
}

}  // namespace qv::detail
