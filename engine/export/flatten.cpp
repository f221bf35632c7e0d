#include "export/flatten.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "export/content_isolation.hpp"
#include "export/content_writer.hpp"
#include "export/pdf_values.hpp"
#include "pdf/content_build.hpp"
#include "pdf/objects.hpp"
#include "writer/new_object.hpp"
#include "writer/output_document.hpp"
#include "writer/page_access.hpp"

namespace qv {
namespace {

// Annotation flags Hidden (bit 2) and NoView (bit 6), ISO 32000-1, 12.5.3.
constexpr int hidden_flags = 0x22;

std::string subtype_of(QPDFObjectHandle annotation) {
    QPDFObjectHandle subtype = annotation.getKey("/Subtype");
    return subtype.isName() ? subtype.getName() : std::string();
}

bool is_hidden(QPDFObjectHandle annotation) {
    QPDFObjectHandle flags = annotation.getKey("/F");
    return flags.isInteger() && (flags.getIntValue() & hidden_flags) != 0;
}

// The reference of the normal appearance: /AP /N itself when it leads to a stream, or the entry of
// the state /AS names when /N is a dictionary of states. A stream written inside /AP has no reference
// and is not drawn.
std::optional<QPDFObjectHandle> normal_appearance(QPDF& pdf, QPDFObjectHandle annotation) {
    QPDFObjectHandle ap = resolve_object(pdf, annotation.getKey("/AP"));
    if (!ap.isDictionary()) return std::nullopt;
    QPDFObjectHandle n = ap.getKey("/N");
    QPDFObjectHandle resolved = resolve_object(pdf, n);
    if (resolved.isStream()) {
        if (!n.isIndirect()) return std::nullopt;
        return n;
    }
    if (!resolved.isDictionary()) return std::nullopt;
    QPDFObjectHandle state = annotation.getKey("/AS");
    if (!state.isName() || !resolved.hasKey(state.getName())) return std::nullopt;
    QPDFObjectHandle chosen = resolved.getKey(state.getName());
    if (!chosen.isIndirect()) return std::nullopt;
    return chosen;
}

// What one page's flattening draws, named with a prefix no existing resource of the page starts with.
struct Drawing {
    ContentResources resources;
    Bytes content;
};

// Paints the annotation's normal appearance so that its box, after the form's own /Matrix, fills
// /Rect (ISO 32000-1, 12.5.5), then maps the result through `p`. False when nothing could be drawn.
bool draw_appearance(QPDF& pdf, QPDFObjectHandle annotation, Drawing& drawing, const Matrix& p) {
    const std::optional<QPDFObjectHandle> reference = normal_appearance(pdf, annotation);
    if (!reference) return false;
    const std::optional<std::vector<float>> rect = read_number_array(pdf, annotation.getKey("/Rect"));
    if (!rect || rect->size() < 4) return false;
    const float x0 = std::min((*rect)[0], (*rect)[2]), y0 = std::min((*rect)[1], (*rect)[3]);
    const float width = std::max((*rect)[0], (*rect)[2]) - x0, height = std::max((*rect)[1], (*rect)[3]) - y0;

    QPDFObjectHandle stream = pdf.getObject(reference->getObjGen());
    if (!stream.isStream()) return false;
    QPDFObjectHandle dict = stream.getDict();
    const RectCorners bbox = read_rect(pdf, dict.getKey("/BBox")).value_or(RectCorners{0, 0, 1, 1});
    std::optional<Matrix> form_matrix;
    if (auto numbers = read_number_array(pdf, dict.getKey("/Matrix")))
        form_matrix = matrix_from_numbers(*numbers);
    const RectCorners t = transform_rect_bounds(form_matrix.value_or(Matrix::identity()), bbox);

    const float sx = width / std::max(t.width(), 0.0001f), sy = height / std::max(t.height(), 0.0001f);
    const Matrix fitted{sx, 0, 0, sy, x0 - sx * t.x0, y0 - sy * t.y0};
    const std::string name = name_xobject(drawing.resources, reference->getObjGen());
    push_save(drawing.content);
    write_cm(drawing.content, concat_matrix(fitted, p));
    write_do(drawing.content, name);
    push_restore(drawing.content);
    return true;
}

// /Annots becomes a direct array of `entries`, or goes when none is left.
Status set_annotations(QPDF& pdf, ObjectId page, const std::vector<QPDFObjectHandle>& entries) {
    QPDFObjectHandle dict = QV_TRY(page_dictionary(pdf, page));
    if (entries.empty())
        dict.removeKey("/Annots");
    else
        dict.replaceKey("/Annots", QPDFObjectHandle::newArray(entries));
    return {};
}

enum class Verdict { Keep, Flatten, Drop };

// Flattens the page's annotations that `choose` picks, drawing them through `p`, and writes back the
// rest. The page's content is isolated before the drawing is appended to it.
template <typename Choose>
Status flatten_where(OutputDocument& output, ObjectId page, const Matrix& p, Choose choose) {
    QPDF& pdf = *output.document;
    Drawing drawing;
    drawing.resources.prefix = choose_resource_prefix(pdf, page);
    std::vector<QPDFObjectHandle> kept;
    for (const QPDFObjectHandle& entry : page_annotation_refs(pdf, page)) {
        QPDFObjectHandle annotation = resolve_object(pdf, entry);
        if (!annotation.isDictionary()) continue;
        switch (choose(subtype_of(annotation))) {
        case Verdict::Keep: kept.push_back(entry); break;
        case Verdict::Flatten:
            if (!is_hidden(annotation)) draw_appearance(pdf, annotation, drawing, p);
            break;
        case Verdict::Drop: break;
        }
    }
    QV_TRY(append_page_stream(pdf, page, drawing.content, drawing.resources, false));
    return set_annotations(pdf, page, kept);
}

}  // namespace

Status flatten_page_annotations(OutputDocument& output, ObjectId page) {
    const ExportOptions& options = output.export_options;
    if (!options.flatten_existing_annotations && !options.flatten_forms) return {};
    return flatten_where(output, page, Matrix::identity(), [&](const std::string& subtype) {
        if (subtype == "/Link" || subtype == "/Popup") return Verdict::Keep;
        const bool wanted =
            subtype == "/Widget" ? options.flatten_forms : options.flatten_existing_annotations;
        return wanted ? Verdict::Flatten : Verdict::Keep;
    });
}

Status sanitize_page_annotations(OutputDocument& output, ObjectId page) {
    const SanitizeOptions& s = output.export_options.sanitize;
    QPDF& pdf = *output.document;
    std::vector<QPDFObjectHandle> kept;
    for (const QPDFObjectHandle& entry : page_annotation_refs(pdf, page)) {
        QPDFObjectHandle annotation = resolve_object(pdf, entry);
        if (!annotation.isDictionary()) continue;
        const std::string subtype = subtype_of(annotation);
        bool remove = s.comments;
        if (subtype == "/Link")
            remove = s.links;
        else if (subtype == "/Widget")
            remove = s.forms;
        else if (subtype == "/FileAttachment")
            remove = s.embedded_files || s.comments;
        else if (subtype == "/Sound" || subtype == "/Movie" || subtype == "/Screen" ||
                 subtype == "/RichMedia")
            remove = s.javascript || s.embedded_files;
        if (!remove) kept.push_back(entry);
    }
    return set_annotations(pdf, page, kept);
}

namespace {

// /Rect mapped through m as the bounds of its four corners; none when it is not four numbers.
std::optional<QPDFObjectHandle> mapped_rect(QPDF& pdf, const QPDFObjectHandle& rect, const Matrix& m) {
    const std::optional<std::vector<float>> n = read_number_array(pdf, rect);
    if (!n || n->size() < 4) return std::nullopt;
    return rect_array(transform_rect_bounds(m, {(*n)[0], (*n)[1], (*n)[2], (*n)[3]}));
}

std::optional<QPDFObjectHandle> mapped_quad_points(QPDF& pdf, const QPDFObjectHandle& quads,
                                                   const Matrix& m) {
    QPDFObjectHandle array = resolve_object(pdf, quads);
    if (!array.isArray()) return std::nullopt;
    const std::vector<float> n = operand_numbers(array.getArrayAsVector());
    QPDFObjectHandle out = QPDFObjectHandle::newArray();
    for (std::size_t i = 0; i + 1 < n.size(); i += 2) {
        const Point q = apply(m, {n[i], n[i + 1]});
        out.appendItem(QPDFObjectHandle::newReal(q.x, 3, true));
        out.appendItem(QPDFObjectHandle::newReal(q.y, 3, true));
    }
    return out;
}

void move_annotation(QPDF& pdf, QPDFObjectHandle annotation, const Matrix& m) {
    if (auto rect = mapped_rect(pdf, annotation.getKey("/Rect"), m)) annotation.replaceKey("/Rect", *rect);
    if (annotation.hasKey("/QuadPoints"))
        if (auto quads = mapped_quad_points(pdf, annotation.getKey("/QuadPoints"), m))
            annotation.replaceKey("/QuadPoints", *quads);
}

// The page's own copies of its annotation objects. A source page placed more than once shares the
// objects imported for it, and moving them for one placement would misplace them on the others; the
// copies keep the links among the page's annotations (/Popup, /Parent, /IRT) pointing at each other.
std::vector<QPDFObjectHandle> own_annotation_copies(QPDF& pdf, const std::vector<QPDFObjectHandle>& entries) {
    std::map<ObjectId, QPDFObjectHandle> copies;
    std::vector<QPDFObjectHandle> owned;
    for (const QPDFObjectHandle& entry : entries) {
        QPDFObjectHandle annotation = resolve_object(pdf, entry);
        if (!entry.isIndirect() || !annotation.isDictionary()) {
            owned.push_back(entry);
            continue;
        }
        auto [at, added] = copies.try_emplace(entry.getObjGen());
        if (added) at->second = pdf.makeIndirectObject(annotation.shallowCopy());
        owned.push_back(at->second);
    }
    for (auto& [original, copy] : copies)
        for (const char* key : {"/Popup", "/Parent", "/IRT"}) {
            QPDFObjectHandle target = copy.getKey(key);
            if (!target.isIndirect()) continue;
            if (const auto found = copies.find(target.getObjGen()); found != copies.end())
                copy.replaceKey(key, found->second);
        }
    return owned;
}

}  // namespace

Status fit_annotations_to_page(OutputDocument& output, ObjectId page, const Matrix& placement, bool rotated) {
    if (rotated)
        QV_TRY(flatten_where(output, page, placement, [](const std::string& subtype) {
            return subtype == "/Link" ? Verdict::Keep : Verdict::Flatten;
        }));
    // Every kept annotation moves, whether /Annots holds it by reference or written in place, and
    // whether its /Rect is written in place or by reference.
    QPDF& pdf = *output.document;
    std::vector<QPDFObjectHandle> entries = own_annotation_copies(pdf, page_annotation_refs(pdf, page));
    if (entries.empty()) return {};
    for (QPDFObjectHandle& entry : entries) {
        QPDFObjectHandle annotation = resolve_object(pdf, entry);
        if (annotation.isDictionary()) move_annotation(pdf, annotation, placement);
    }
    return set_annotations(pdf, page, entries);
}

}  // namespace qv
