#include "redact/verify.hpp"

#include <algorithm>
#include <future>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "base/utf8.hpp"
#include "pdf/content.hpp"
#include "pdf/document.hpp"
#include "pdf/qpdf_guard.hpp"
#include "pdf/streams.hpp"
#include "redact/redact_content.hpp"
#include "source/page_objects.hpp"
#include "writer/page_access.hpp"

namespace qv {
namespace {

// More than this share of a glyph's box inside a check area is text left in it.
constexpr float kTextShare = 0.3f;

// A text's characters but white space, in order of code point: a label's glyphs stand in the
// order they are shown, which for right-to-left text is not the order of its characters.
std::u32string label_characters(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char decoded = decode_utf8_at(text, i);
        const char32_t c = decoded.value;
        i += decoded.length;
        if (c != U' ' && c != U'\t' && c != U'\n' && c != U'\r' && c != U'\f' && c != U'\v' && c != 0xA0)
            out.push_back(c);
    }
    std::ranges::sort(out);
    return out;
}

// The label sections that hold the export's labels: matched from the last section and the last
// label back, a label that no section holds (its font could not be loaded, say) passed over.
std::vector<bool> own_label_sections(const RedactionPlan& plan, std::span<const std::string> labels) {
    std::vector<std::string> texts(static_cast<std::size_t>(plan.label_sections));
    for (const PlacedText& glyph : plan.collected_text)
        if (glyph.label_section >= 0) texts[static_cast<std::size_t>(glyph.label_section)] += glyph.text;
    std::vector<bool> own(texts.size(), false);
    std::size_t section = texts.size(), label = labels.size();
    while (section > 0 && label > 0) {
        if (label_characters(texts[section - 1]) == label_characters(labels[label - 1])) {
            own[section - 1] = true;
            --section;
        }
        --label;
    }
    return own;
}

RedactionFinding parse_finding(std::uint64_t page, std::string detail) {
    return {page, "parse", std::move(detail)};
}

// The first Rect of an annotation that meets a check area; annotations without a usable Rect pass.
bool annotation_overlaps(QPDF& doc, QPDFObjectHandle annotation, std::span<const RedactionArea> areas) {
    annotation = resolve_object(doc, annotation);
    if (!annotation.isDictionary()) return false;
    const auto rect = read_rect(doc, annotation.getKey("/Rect"));
    return rect && overlaps_any(*rect, areas);
}

}  // namespace

std::vector<RedactionFinding> verify_page(QPDF& doc, ObjectId id, const RedactedPage& entry,
                                          const ReadContent& content, FontCache& fonts,
                                          std::vector<PlacedText>* accounted) {
    const std::uint64_t index = entry.page;
    if (!content.readable) return {parse_finding(index, "page content could not be read")};
    if (content.operations == nullptr) return {parse_finding(index, "page content could not be parsed")};
    const std::vector<RedactionArea> areas = check_areas(entry.areas);

    RedactionPlan plan;
    plan.areas = areas;
    plan.purpose = RedactionPurpose::Collect;
    plan.document = &doc;
    plan.shared_fonts = &fonts;
    // The page's resources as a reader finds them, inherited ones included; a copy, since the walk
    // may change what it is given.
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    if (auto own = inherited_attribute(doc, id, "/Resources")) {
        QPDFObjectHandle found = resolve_object(doc, *own);
        if (found.isDictionary()) resources = found.shallowCopy();
    }
    (void)redact_content(plan, *content.operations, resources);
    // Collection raises the flag only for a form whose content cannot be read.
    if (plan.needs_raster)
        return {parse_finding(index, "the content of a form on the page could not be parsed")};

    std::vector<RedactionFinding> findings = collected_findings(index, plan, entry.labels, accounted);
    for (const std::string& text : entry.removed_outside)
        findings.push_back(
            {index, "removed", "text '" + text + "' mostly outside the redacted areas was removed"});
    for (const QPDFObjectHandle& annotation : page_annotation_refs(doc, id))
        if (annotation_overlaps(doc, annotation, areas))
            findings.push_back({index, "annotation", "an annotation overlaps a redacted area"});
    return findings;
}

namespace {

// One page's findings, the page being a dictionary of the loaded file: the walk's, then the second
// reading's.
std::vector<RedactionFinding> page_findings(QPDF& doc, ObjectId id, const RedactedPage& entry,
                                            FontCache& fonts, std::optional<RasterDocument>& renderer) {
    std::vector<PlacedText> accounted;
    const Result<Bytes> bytes = read_page_content(doc, id);
    std::vector<RedactionFinding> findings;
    if (!bytes) {
        findings = verify_page(doc, id, entry, {.readable = false}, fonts, &accounted);
    } else {
        const Result<std::vector<Operation>> operations = parse_content(*bytes);
        findings = verify_page(doc, id, entry, {.operations = operations ? &*operations : nullptr}, fonts,
                               &accounted);
    }
    const std::optional<std::vector<PageGlyph>> glyphs =
        renderer ? renderer->page_glyphs(entry.page) : std::nullopt;
    std::vector<RedactionFinding> second = second_reading_findings(entry, glyphs, accounted);
    findings.insert(findings.end(), std::make_move_iterator(second.begin()),
                    std::make_move_iterator(second.end()));
    return findings;
}

// More than the text share of the box inside one of the areas.
bool mostly_inside(const RectCorners& b, std::span<const RedactionArea> areas) {
    const float box_area = std::max((b.x1 - b.x0) * (b.y1 - b.y0), 0.0001f);
    for (const RedactionArea& a : areas) {
        const float overlap = std::max(std::min(b.x1, a.x1) - std::max(b.x0, a.x0), 0.0f) *
                              std::max(std::min(b.y1, a.y1) - std::max(b.y0, a.y0), 0.0f);
        if (overlap / box_area > kTextShare) return true;
    }
    return false;
}

// More than the text share of a glyph's own shape inside one of the areas.
bool shape_mostly_inside(const GlyphShape& shape, std::span<const RedactionArea> areas) {
    const float whole = std::max(polygon_area(shape), 0.0001f);
    for (const RedactionArea& a : areas)
        if (area_inside(shape, a) / whole > kTextShare) return true;
    return false;
}

bool blank(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char decoded = decode_utf8_at(text, i);
        i += decoded.length;
        const char32_t c = decoded.value;
        if (c != U' ' && c != U'\t' && c != U'\n' && c != U'\r' && c != U'\f' && c != U'\v' && c != 0xA0)
            return false;
    }
    return true;
}

// A glyph the first reading accounts for: one of the same text whose box holds this one's centre.
bool accounted_for(const PageGlyph& glyph, std::span<const PlacedText> accounted) {
    const Point centre{(glyph.x0 + glyph.x1) / 2, (glyph.y0 + glyph.y1) / 2};
    for (const PlacedText& known : accounted)
        if (known.text == glyph.text && centre.x >= known.box.x0 && centre.x <= known.box.x1 &&
            centre.y >= known.box.y0 && centre.y <= known.box.y1)
            return true;
    return false;
}

}  // namespace

std::vector<RedactionArea> check_areas(std::span<const RedactionArea> areas) {
    std::vector<RedactionArea> out;
    for (const RedactionArea& a : areas) {
        const RedactionArea inset{a.x0 + kCheckInset, a.y0 + kCheckInset, a.x1 - kCheckInset,
                                  a.y1 - kCheckInset};
        if (inset.x0 < inset.x1 && inset.y0 < inset.y1) out.push_back(inset);
    }
    return out;
}

std::vector<RedactionFinding> collected_findings(std::uint64_t page, const RedactionPlan& plan,
                                                 std::span<const std::string> labels,
                                                 std::vector<PlacedText>* accounted) {
    std::vector<RedactionFinding> findings;
    const std::vector<bool> own = own_label_sections(plan, labels);
    for (std::size_t i = 0; i < plan.collected_text.size(); ++i) {
        const PlacedText& glyph = plan.collected_text[i];
        const bool label = glyph.label_section >= 0 && own[static_cast<std::size_t>(glyph.label_section)];
        // A turned glyph is measured by its own shape, which its bounds hold with room to spare.
        const auto shape = plan.collected_shapes.find(i);
        const bool reported =
            !label && (shape == plan.collected_shapes.end() ? mostly_inside(glyph.box, plan.areas)
                                                            : shape_mostly_inside(shape->second, plan.areas));
        if (reported)
            findings.push_back({page, "text", "text '" + glyph.text + "' remains inside a redacted area"});
        if ((label || reported) && accounted) accounted->push_back(glyph);
    }
    for (const ImageVerdict& image : plan.image_verdicts) {
        if (image.check == ImageCheck::Content)
            findings.push_back(
                {page, "image", "image '" + image.name + "' still shows content inside a redacted area"});
        else if (image.check == ImageCheck::Unchecked)
            findings.push_back(
                {page, "image", "image '" + image.name + "' inside a redacted area could not be checked"});
    }
    return findings;
}

std::vector<RedactionFinding> second_reading_findings(const RedactedPage& entry,
                                                      const std::optional<std::vector<PageGlyph>>& glyphs,
                                                      std::span<const PlacedText> accounted) {
    if (!glyphs) return {parse_finding(entry.page, "the page's text could not be read a second way")};
    const std::vector<RedactionArea> areas = check_areas(entry.areas);
    std::vector<RedactionFinding> findings;
    for (const PageGlyph& glyph : *glyphs) {
        if (blank(glyph.text) || !mostly_inside({glyph.x0, glyph.y0, glyph.x1, glyph.y1}, areas)) continue;
        if (accounted_for(glyph, accounted)) continue;
        findings.push_back(
            {entry.page, "text",
             "text '" + glyph.text + "' remains inside a redacted area, as a second reader finds it"});
    }
    return findings;
}

namespace {

// Pages of a long file are checked on several threads, each with a document and fonts of its own;
// a few pages are not worth opening the file again for.
constexpr std::size_t kPagesPerThread = 64;
constexpr unsigned kMaxThreads = 2;

unsigned verify_threads(std::size_t pages) {
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1U, kMaxThreads);
    return static_cast<unsigned>(std::clamp<std::size_t>(pages / kPagesPerThread, 1, cores));
}

// A page with areas, found in the page tree: its object is the same in every document opened on
// the bytes.
struct CheckedPage {
    ObjectId id;
    const RedactedPage* entry = nullptr;
};

// The pages of the entries, in their order; those past the end are passed over. Only the page tree
// is parsed, so this document holds little when the runs open theirs.
Result<std::vector<CheckedPage>> checked_pages(ByteView pdf, std::span<const RedactedPage> redacted) {
    std::unique_ptr<QPDF> doc = QV_TRY(open_document(pdf, "the written file"));
    std::vector<ObjectId> ids;
    if (const std::optional<std::vector<SourcePage>> table = QV_TRY(read_page_objects(*doc))) {
        ids.reserve(table->size());
        for (const SourcePage& page : *table) ids.push_back(page.object);
    }
    return guarded([&]() -> Result<std::vector<CheckedPage>> {
        // The table's pages are dictionaries of the tree; a tree that qpdf must repair as it walks
        // is read its way.
        std::vector<QPDFObjectHandle> repaired;
        if (ids.empty()) {
            repaired = doc->getAllPages();
            for (const QPDFObjectHandle& page : repaired) ids.push_back(page.getObjGen());
        }
        std::vector<CheckedPage> checked;
        for (const RedactedPage& entry : redacted) {
            if (entry.page >= ids.size()) continue;
            if (!repaired.empty() && !repaired[entry.page].isDictionary())
                return fail(EngineError::pdf("page " + std::to_string(entry.page) + " is not a dictionary"));
            checked.push_back({ids[entry.page], &entry});
        }
        return checked;
    });
}

// The findings of a run of the pages, read with a document of this thread's own, which parses only
// what those pages reach.
Result<std::vector<RedactionFinding>> verify_run(ByteView pdf, std::span<const CheckedPage> pages) {
    std::unique_ptr<QPDF> doc = QV_TRY(open_document(pdf, "the written file"));
    // The second reader's document, one for this thread as for its QPDF.
    std::optional<RasterDocument> renderer = RasterDocument::open_borrowed(pdf);
    return guarded([&]() -> Result<std::vector<RedactionFinding>> {
        std::vector<RedactionFinding> findings;
        FontCache fonts;  // the written file's fonts, read once for all the pages of the run
        for (const CheckedPage& page : pages) {
            std::vector<RedactionFinding> found = page_findings(*doc, page.id, *page.entry, fonts, renderer);
            findings.insert(findings.end(), std::make_move_iterator(found.begin()),
                            std::make_move_iterator(found.end()));
        }
        return findings;
    });
}

}  // namespace

Result<std::vector<RedactionFinding>> verify_redactions(ByteView pdf,
                                                        std::span<const RedactedPage> redacted) {
    // The document that found the pages goes before the runs open theirs: one that has read the
    // whole page tree holds most of a long file's objects.
    const std::vector<CheckedPage> pages = QV_TRY(checked_pages(pdf, redacted));
    const unsigned threads = verify_threads(pages.size());
    if (threads == 1) return verify_run(pdf, pages);
    // Contiguous runs, so that the findings join in the order of the entries, and each run's
    // document reads its own stretch of the file; what the runs decode counts against the caller's
    // budget.
    std::vector<std::future<Result<std::vector<RedactionFinding>>>> runs;
    const std::size_t per_run = (pages.size() + threads - 1) / threads;
    const std::span<const CheckedPage> all(pages);
    for (std::size_t first = 0; first < pages.size(); first += per_run) {
        const std::span<const CheckedPage> run = all.subspan(first, std::min(per_run, pages.size() - first));
        runs.push_back(std::async(std::launch::async, [pdf, run, budget = current_decode_budget()] {
            const DecodeScope scope(budget);
            return verify_run(pdf, run);
        }));
    }
    std::vector<Result<std::vector<RedactionFinding>>> results;
    results.reserve(runs.size());
    for (auto& run : runs) results.push_back(run.get());
    std::vector<RedactionFinding> findings;
    for (Result<std::vector<RedactionFinding>>& result : results) {
        if (!result) return fail(std::move(result.error()));
        findings.insert(findings.end(), std::make_move_iterator(result->begin()),
                        std::make_move_iterator(result->end()));
    }
    return findings;
}

}  // namespace qv
