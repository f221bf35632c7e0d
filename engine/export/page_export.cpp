#include "export/page_export.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "export/content_isolation.hpp"
#include "export/content_writer.hpp"
#include "export/flatten.hpp"
#include "export/page_additions.hpp"
#include "export/page_wrap.hpp"
#include "export/pdf_values.hpp"
#include "images/gray_content.hpp"
#include "pdf/content_build.hpp"
#include "pdf/ext_gstate.hpp"
#include "pdf/layers.hpp"
#include "pdf/objects.hpp"
#include "pdf/qpdf_guard.hpp"
#include "redact/page_redaction.hpp"
#include "writer/hidden_layers.hpp"
#include "writer/import.hpp"
#include "writer/new_object.hpp"
#include "writer/output_document.hpp"
#include "writer/page_access.hpp"
#include "writer/page_recognition.hpp"

namespace qv {
namespace {

// The page being built and the geometry that all stages of its export share.
struct PageDraft {
    ObjectId id;
    std::size_t position = 0;     // in the output, from 0
    RectCorners page_box;         // the media box
    RectCorners initial_visible;  // the crop box before the model's crop
    RectCorners visible;          // after the model's crop, never beyond the page box
    int rotation = 0;             // 0 to 359
    Matrix base;                  // base space → source space
    // The content and resources are the source page's as imported, nothing of them left out.
    bool as_imported = false;
};

// Where the page ended up: the maps into its output space and its final size.
struct Placement {
    Matrix placement;     // source space → output space
    Matrix final_matrix;  // final space → output space
    float width = 0, height = 0;
    // Whether the page's own content already stands inside a save and restore of ours. A page that
    // is not fitted gets one only when something is drawn after it, since finding how its content
    // leaves the graphics state means reading all of it.
    bool enclosed = false;
};

int normalised_rotation(long long degrees) {
    const long long r = degrees % 360;
    return static_cast<int>(r < 0 ? r + 360 : r);
}

Result<PageDraft> start_blank_page(OutputDocument& output, const BlankPage& blank) {
    QPDF& pdf = *output.document;
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    dict.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    dict.replaceKey("/Contents", new_plain_stream(pdf, {}));
    const RectCorners box{0, 0, blank.width, blank.height};
    dict.replaceKey("/MediaBox", rect_array(box));
    PageDraft page;
    page.id = pdf.makeIndirectObject(dict).getObjGen();
    page.page_box = page.initial_visible = box;
    return page;
}

// The source page rebuilt in the output from what it draws and what it needs: its resources (always
// a direct dictionary), content, annotations and a few page keys, each imported with everything it
// references. Nothing else of the source page comes along, its /Parent and structure keys least.
Status build_page_dictionary(OutputDocument& output, HeldSource& held, const SourcePage& recorded,
                             ObjectId id) {
    QPDF& src = *held.pdf;
    return guarded([&]() -> Status {
        QPDFObjectHandle in = src.getObject(recorded.object);
        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox", rect_array(recorded.media_box));

        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        if (const auto inherited = inherited_attribute(src, recorded.object, "/Resources")) {
            QPDFObjectHandle imported = import_object(output, held, *inherited);
            if (imported.isIndirect()) imported = output.document->getObject(imported.getObjGen());
            if (imported.isDictionary())
                resources = imported.isIndirect() ? imported.shallowCopy() : imported;
        }
        page.replaceKey("/Resources", resources);
        if (in.hasKey("/Contents"))
            page.replaceKey("/Contents", import_object(output, held, in.getKey("/Contents")));
        for (const char* key : {"/Group", "/Tabs", "/UserUnit", "/Trans", "/Dur"})
            if (in.hasKey(key)) page.replaceKey(key, import_object(output, held, in.getKey(key)));
        if (!output.export_options.sanitize.javascript && in.hasKey("/AA"))
            page.replaceKey("/AA", import_object(output, held, in.getKey("/AA")));
        if (in.hasKey("/Annots"))
            page.replaceKey("/Annots",
                            import_annotations(output, held, resolve_object(src, in.getKey("/Annots"))));
        output.document->replaceObject(id, page);

        const HiddenGroups& hidden = source_hidden_groups(output, held);
        if (!hidden.empty())
            apply_hidden_layers(output, id, map_hidden_groups(hidden, lookup_source_id_map(output, held.id)));
        return {};
    });
}

Result<PageDraft> start_source_page(OutputDocument& output, const PdfPageRef& ref) {
    const SourceHandle source = QV_TRY(source_registry_get(output.registry, ref.source_id));
    if (ref.page_index >= source->page_count())
        return fail(EngineError::invalid_input("source page out of range"));
    HeldSource& held = *QV_TRY(hold_source(output, source));
    const SourcePage& recorded = source->pages[ref.page_index];
    PageDraft page;
    page.id = claim_page_id(output, held, ref.page_index);
    QV_TRY(build_page_dictionary(output, held, recorded, page.id));
    page.page_box = recorded.media_box;
    page.initial_visible = recorded.crop_box;
    page.rotation = recorded.rotate;
    page.as_imported = source_hidden_groups(output, held).empty();
    return page;
}

// The crop narrows the visible box, never past the page box.
void apply_crop(PageDraft& page, const std::optional<CropSpec>& crop) {
    page.visible = page.initial_visible;
    if (!crop) return;
    Rect r = crop->rect;
    if (r.w < 0) r.x += r.w, r.w = -r.w;
    if (r.h < 0) r.y += r.h, r.h = -r.h;
    const float left = page.initial_visible.x0 + r.x, top = page.initial_visible.y1 - r.y;
    const RectCorners& p = page.page_box;
    page.visible = {std::max(left, p.x0), std::max(top - r.h, p.y0), std::min(left + r.w, p.x1),
                    std::min(top, p.y1)};
}

// The base space and the visible box after the model's crop, from the page's boxes.
void place_base(PageDraft& page, const PageModel& model) {
    const RectCorners& v = page.initial_visible;
    page.base = {1, 0, 0, -1, v.x0, v.y1};
    apply_crop(page, model.crop);
}

Result<PageDraft> start_page(OutputDocument& output, const PageModel& model) {
    const std::size_t position = output.output_pages.size();
    PageDraft page = QV_TRY(std::visit(
        [&](const auto& origin) -> Result<PageDraft> {
            if constexpr (std::is_same_v<std::decay_t<decltype(origin)>, BlankPage>)
                return start_blank_page(output, origin);
            else
                return start_source_page(output, origin);
        },
        model.source));
    page.position = position;
    page.rotation = normalised_rotation(static_cast<long long>(page.rotation) + model.rotation);
    place_base(page, model);
    return page;
}

// Final space → source space for the page turned by its rotation; a rotation that is not a multiple
// of 90 is placed upright but still written to /Rotate.
Matrix rotation_matrix(int rotation, const RectCorners& v) {
    switch (rotation) {
    case 90: return {0, 1, 1, 0, v.x0, v.y0};
    case 180: return {-1, 0, 0, 1, v.x1, v.y0};
    case 270: return {0, -1, -1, 0, v.x1, v.y1};
    default: return {1, 0, 0, -1, v.x0, v.y1};
    }
}

Result<Placement> place_page(OutputDocument& output, PageDraft& page, const PageModel& model,
                             const PageExtras& extras) {
    QPDF& pdf = *output.document;
    std::vector<FitStep> steps;
    if (model.resize) steps.push_back(FitStep::fit(model.resize->width, model.resize->height));
    steps.insert(steps.end(), extras.fit_steps.begin(), extras.fit_steps.end());

    const RectCorners& v = page.visible;
    const Matrix rotation = rotation_matrix(page.rotation, v);
    const bool turned = page.rotation == 90 || page.rotation == 270;
    const float w0 = turned ? v.height() : v.width(), h0 = turned ? v.width() : v.height();
    QPDFObjectHandle dict = QV_TRY(page_dictionary(pdf, page.id));

    Placement placed;
    if (!steps.empty()) {
        const FitResult fit = compose_fit_matrix(w0, h0, steps);
        placed.width = fit.width;
        placed.height = fit.height;
        placed.final_matrix = {1, 0, 0, -1, 0, fit.height};
        const Matrix undo_rotation = invert_matrix(rotation).value_or(Matrix::identity());
        placed.placement = concat_matrix(concat_matrix(undo_rotation, fit.matrix), placed.final_matrix);
        write_page_placement_prologue(output, page.id, placed.placement, v);
        placed.enclosed = true;
        QV_TRY(fit_annotations_to_page(output, page.id, placed.placement, page.rotation != 0));
        dict.replaceKey("/MediaBox", rect_array({0, 0, fit.width, fit.height}));
        dict.removeKey("/CropBox");
        page.rotation = 0;
    } else {
        placed.width = w0;
        placed.height = h0;
        placed.final_matrix = rotation;
        dict.replaceKey("/MediaBox", rect_array(page.page_box));
        if (v != page.page_box) dict.replaceKey("/CropBox", rect_array(v));
    }
    if (page.rotation != 0)
        dict.replaceKey("/Rotate", QPDFObjectHandle::newInteger(page.rotation));
    else
        dict.removeKey("/Rotate");
    return placed;
}

// The grey overlay blends with what lies beneath it, and where the page paints nothing that is the
// transparent backdrop, which viewers then show grey. White paper under the content keeps it white.
void paint_paper_white(OutputDocument& output, const PageDraft& page) {
    QPDF& pdf = *output.document;
    const auto box = read_rect(pdf, pdf.getObject(page.id).getKey("/MediaBox"));
    if (!box) return;
    Bytes paper;
    push_save(paper);
    push_line(paper, "1 g");
    write_re(paper, box->x0, box->y0, box->width(), box->height());
    push_line(paper, "f");
    push_restore(paper);
    std::vector<ObjectId> contents{new_plain_stream(pdf, paper).getObjGen()};
    for (const ObjectId id : page_content_ids(pdf, page.id)) contents.push_back(id);
    set_page_content_ids(pdf, page.id, contents);
}

// Takes the colour out of everything drawn before it, whatever the grey content could not reach.
Status write_grayscale_overlay(OutputDocument& output, const PageDraft& page, Bytes& content,
                               ContentResources& resources) {
    QPDF& pdf = *output.document;
    const auto box = read_rect(pdf, pdf.getObject(page.id).getKey("/MediaBox"));
    if (!box) return {};
    const ObjectId gs = QV_TRY(ext_gstate_for(pdf, output.ext_gstate_cache, 1, 1, BlendMode::Saturation));
    push_line(content, grayscale_overlay(name_ext_gstate(resources, gs), *box));
    return {};
}

// The page's areas were recorded where redaction found them, in source space; a fitted page's content
// now stands in another space, and the check of the written file reads the page there.
void record_areas_placed(OutputDocument& output, std::size_t position, const Matrix& placement) {
    if (output.redaction_areas.empty() || output.redaction_areas.back().page != position) return;
    if (placement == Matrix::identity()) return;
    for (RedactionArea& area : output.redaction_areas.back().areas)
        area = transform_rect_bounds(placement, area);
}

PlacedFrame placed_frame(const DocumentModel& document, const PageDraft& page, const Placement& placed) {
    PlacedFrame frame;
    frame.position = page.position;
    frame.output_base = concat_matrix(page.base, placed.placement);
    frame.page = {placed.final_matrix, placed.width, placed.height, std::nullopt};
    if (document.decorations.watermark) frame.page.watermark_angle = document.decorations.watermark->angle;
    return frame;
}

Status finish_page(OutputDocument& output, const PageDraft& page, const Placement& placed,
                   const PageAdditions& additions) {
    QPDF& pdf = *output.document;
    QV_TRY(append_page_stream(pdf, page.id, additions.content, additions.resources, placed.enclosed));
    if (!additions.annotations.empty()) {
        QPDFObjectHandle dict = QV_TRY(page_dictionary(pdf, page.id));
        QPDFObjectHandle annots = QPDFObjectHandle::newArray(page_annotation_refs(pdf, page.id));
        for (const ObjectId id : additions.annotations) annots.appendItem(pdf.getObject(id));
        dict.replaceKey("/Annots", annots);
    }
    const Matrix& m = placed.final_matrix;
    output.output_pages.push_back(
        {page.id, {m.a, m.b, m.c, m.d, m.e, m.f}, placed.width, placed.height, placed.placement});
    return {};
}

// A page picture whose words are being read beside the export: what placing them needs.
struct PendingWords {
    std::uint32_t width = 0, height = 0;  // of the picture
    RectCorners media_box;                // what the picture shows
};

// The areas of the page that its export empties, in source space: the strips outside a removing crop
// first, then one per redaction object; erased text apart.
struct PageAreas {
    std::vector<RedactionArea> redaction;
    std::vector<RedactionArea> erase;
    RedactionMarks marks;
    std::optional<PendingWords> pending;
};

PageAreas page_areas(const PageDraft& page, const PageModel& model) {
    PageAreas areas;
    const RectCorners &p = page.page_box, &v = page.visible;
    if (model.crop && model.crop->remove_outside) {
        // One point beyond the page box on its outer sides.
        areas.redaction = {{p.x0 - 1, p.y0 - 1, v.x0, p.y1 + 1},
                           {v.x1, p.y0 - 1, p.x1 + 1, p.y1 + 1},
                           {v.x0, p.y0 - 1, v.x1, v.y0},
                           {v.x0, v.y1, v.x1, p.y1 + 1}};
    }
    for (const Obj& object : model.objects) {
        const auto* redaction = object.as<RedactionObject>();
        if (redaction == nullptr) continue;
        // A turned object empties all that it covers as it is shown.
        const Rect box = normalized(object.box);
        const RectCorners shown = transform_rect_bounds(
            object_matrix(box.x, box.y, box.w, box.h, object.rotation), {0, 0, box.w, box.h});
        const RectCorners source = transform_rect_bounds(page.base, shown);
        areas.marks.hidden.push_back({shown.x0, shown.y0, shown.width(), shown.height()});
        if (redaction->text_only) {
            areas.erase.push_back(source);
        } else {
            areas.redaction.push_back(source);
            areas.marks.boxes.push_back(&object);
        }
    }
    return areas;
}

// Erasure of the old text of edited lines, then redaction; a page turned into a picture brings the
// words read from it for its text layer. True when redaction wrote the page's content inside a save
// and restore of its own.
Result<bool> empty_areas(OutputDocument& output, const PageDraft& page, const PageModel& model,
                         PageAreas& areas, const PageExtras& extras) {
    if (!areas.erase.empty()) QV_TRY(erase_page_text(output, page.id, page.position, areas.erase));
    if (areas.redaction.empty()) return false;
    const bool has_words = model.ocr && !model.ocr->empty();
    std::optional<WalkedAhead> ahead;
    if (page.as_imported && areas.erase.empty()) ahead = extras.redaction_ahead;
    const PageRedaction redacted = QV_TRY(redact_page(output, page.id, page.position, areas.redaction,
                                                      has_words, render_page_raster, std::move(ahead)));
    if (!redacted.picture || !redacted.picture->redaction.raster || has_words) return redacted.enclosed;
    const SecurePage& picture = *redacted.picture;
    if (picture.words_pending) {
        const PageRaster& raster = *picture.redaction.raster;
        areas.pending = PendingWords{raster.width, raster.height, picture.redaction.media_box};
        return redacted.enclosed;
    }
    std::vector<OcrWord> found;
    for (const RecognizedWord& word : picture.words)
        found.push_back({word.text, word.x, word.y, word.w, word.h, word.rotation});
    const PageRaster& raster = *picture.redaction.raster;
    areas.marks.recognised = place_ocr_words(found, raster.width, raster.height, picture.redaction.media_box,
                                             page.initial_visible.x0, page.initial_visible.y1);
    return redacted.enclosed;
}

// The page's text layer, written once the words of its picture are read: over everything the page
// export added, in a stream of its own. A page whose words cannot be read stays a picture without
// text, and the report says so.
void defer_text_layer(OutputDocument& output, const PageDraft& page, const PageModel& model,
                      const PlacedFrame& frame, const PendingWords& picture, std::vector<Rect> hidden) {
    PageModel kept;  // the layer reads the crop alone, and the caller's model may not outlive the page
    kept.crop = model.crop;
    output.pending_text_layers.emplace_back([page, kept = std::move(kept), frame, picture,
                                             hidden = std::move(hidden)](OutputDocument& out) -> Status {
        Result<std::vector<RecognizedWord>> words = out.page_recognition->take(page.position);
        if (!words) {
            report_not_searchable(out.export_report, page.position,
                                  "text recognition failed: " + words.error().detail);
            return {};
        }
        std::vector<OcrWord> found;
        for (const RecognizedWord& word : *words)
            found.push_back({word.text, word.x, word.y, word.w, word.h, word.rotation});
        RedactionMarks marks;
        marks.hidden = hidden;
        marks.recognised = place_ocr_words(found, picture.width, picture.height, picture.media_box,
                                           page.initial_visible.x0, page.initial_visible.y1);
        PageAdditions additions;
        additions.resources.prefix = choose_resource_prefix(*out.document, page.id);
        QV_TRY(write_text_layer(out, kept, frame, additions, marks));
        return append_page_stream(*out.document, page.id, additions.content, additions.resources, false);
    });
}

}  // namespace

std::optional<AheadPage> ahead_redaction(const SourceRegistry& registry, const PageModel& model) {
    const auto* ref = std::get_if<PdfPageRef>(&model.source);
    if (ref == nullptr) return std::nullopt;
    const Result<SourceHandle> source = source_registry_get(registry, ref->source_id);
    if (!source || ref->page_index >= (*source)->page_count()) return std::nullopt;
    const SourcePage& recorded = (*source)->pages[ref->page_index];
    PageDraft page;
    page.page_box = recorded.media_box;
    page.initial_visible = recorded.crop_box;
    place_base(page, model);
    PageAreas areas = page_areas(page, model);
    if (areas.redaction.empty() || !areas.erase.empty()) return std::nullopt;
    return AheadPage{*source, ref->page_index, std::move(areas.redaction)};
}

Result<std::size_t> export_page(OutputDocument& output, const DocumentModel& document, std::size_t page_index,
                                std::size_t position, std::size_t total, const PageExtras& extras) {
    if (page_index >= document.pages.size())
        return fail(EngineError::invalid_input("page " + std::to_string(page_index) + " out of range"));
    const PageModel& model = document.pages[page_index];

    const bool gray = output.export_options.grayscale;
    PageDraft page = QV_TRY(start_page(output, model));
    PageAreas areas = page_areas(page, model);
    const bool redacted_enclosed = QV_TRY(empty_areas(output, page, model, areas, extras));
    const std::vector<ObjectId> redacted_content =
        redacted_enclosed ? page_content_ids(*output.document, page.id) : std::vector<ObjectId>{};
    // Content that cannot be turned keeps its colour under the overlay.
    if (gray) grayscale_page(*output.document, output.grayscale_cache, page.id);
    QV_TRY(flatten_page_annotations(output, page.id));
    QV_TRY(sanitize_page_annotations(output, page.id));
    Placement placed = QV_TRY(place_page(output, page, model, extras));
    record_areas_placed(output, position, placed.placement);
    // What redaction wrote needs no enclosing again, unless a step since has changed the content.
    if (redacted_enclosed && page_content_ids(*output.document, page.id) == redacted_content)
        placed.enclosed = true;
    if (gray) paint_paper_white(output, page);

    PageAdditions additions;
    additions.resources.prefix = choose_resource_prefix(*output.document, page.id);
    const PlacedFrame frame = placed_frame(document, page, placed);
    std::vector<Drawable> items = QV_TRY(
        page_items(output, document, frame, {position, total}, extras.drawables, !extras.no_decorations));
    QV_TRY(draw_redaction_boxes(output, areas.marks, frame, additions));
    QV_TRY(draw_items(output, additions, items, true, frame));
    QV_TRY(draw_objects(output, model, frame, additions, areas.marks));
    QV_TRY(write_text_layer(output, model, frame, additions, areas.marks));
    QV_TRY(draw_items(output, additions, items, false, frame));
    if (gray) QV_TRY(write_grayscale_overlay(output, page, additions.content, additions.resources));
    QV_TRY(finish_page(output, page, placed, additions));
    if (areas.pending)
        defer_text_layer(output, page, model, frame, *areas.pending, std::move(areas.marks.hidden));
    return page.position;
}

Status finish_text_layers(OutputDocument& output) {
    std::vector<std::function<Status(OutputDocument&)>> pending = std::move(output.pending_text_layers);
    output.pending_text_layers.clear();
    for (auto& write : pending) QV_TRY(write(output));
    std::ranges::sort(output.export_report.flattenedWithoutText);
    return {};
}

}  // namespace qv
