/*
 * Answers three questions about an open document from its catalog and trailer: whether a signature
 * field holds a value, whether the form has a field, and what the title is. Both form questions
 * share one walk of the field tree and differ only in their visitor. Missing or wrongly typed
 * entries lead to false or an empty string.
 */
#include "source/inspect_open.hpp"

#include <qpdf/QPDFObjectHandle.hh>

#include <set>

namespace qv::detail {
namespace {

// Walks the field tree of the AcroForm; `visit` answers true to stop.
template <typename Visit>
bool any_field(QPDF& pdf, Visit visit) {
    QPDFObjectHandle form = pdf.getRoot().getKey("/AcroForm");
    if (!form.isDictionary()) return false;
    std::vector<QPDFObjectHandle> pending;
    QPDFObjectHandle fields = form.getKey("/Fields");
    if (fields.isArray())
        for (auto& field : fields.aitems()) pending.push_back(field);
    std::set<QPDFObjGen> seen;
    while (!pending.empty()) {
        QPDFObjectHandle field = pending.back();
        pending.pop_back();
        if (!field.isDictionary()) continue;
        // Ends a walk whose /Kids loop back; a direct object has no id to remember, so it is
        // visited as it comes.
        if (field.isIndirect() && !seen.insert(field.getObjGen()).second) continue;
        if (visit(field)) return true;
        QPDFObjectHandle kids = field.getKey("/Kids");
        if (kids.isArray())
            for (auto& kid : kids.aitems()) pending.push_back(kid);
    }
    return false;
}

// A field's type may be inherited from its parent field.
std::string field_type(QPDFObjectHandle field) {
    std::set<QPDFObjGen> seen;
    while (field.isDictionary()) {
        QPDFObjectHandle type = field.getKey("/FT");
        if (type.isName()) return type.getName();
        if (field.isIndirect() && !seen.insert(field.getObjGen()).second) break;
        field = field.getKey("/Parent");
    }
    return {};
}

}  // namespace

bool has_signatures(QPDF& pdf) {
    return any_field(pdf, [](QPDFObjectHandle field) {
        // The type may come from a parent but /V is read from the field alone: a parent holding
        // the value is visited itself, before its kids.
        return field_type(field) == "/Sig" && field.getKey("/V").isDictionary();
    });
}

bool has_forms(QPDF& pdf) {
    return any_field(pdf, [](const QPDFObjectHandle&) { return true; });
}

std::string document_title(QPDF& pdf) {
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    if (!info.isDictionary()) return {};
    QPDFObjectHandle title = info.getKey("/Title");
    return title.isString() ? title.getUTF8Value() : std::string();
}

}  // namespace qv::detail
