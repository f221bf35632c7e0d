/*
 * Finds a page by its object id, follows references with resolve_object, and reads or replaces the
 * few entries the writer needs. The functions other than page_dictionary go through
 * page_dict_or_none, which turns its error into an uninitialised handle that they test before
 * asking for a key. They do their qpdf work inside a lambda, so an exception there leaves an empty
 * or partial result instead of reaching the caller.
 */
#include "writer/page_access.hpp"

#include <string_view>

#include "pdf/qpdf_guard.hpp"
#include "writer/skip_unreadable.hpp"

namespace qv {

namespace {

// An uninitialised handle when there is no page dictionary.
QPDFObjectHandle page_dict_or_none(QPDF& doc, ObjectId page) {
    return page_dictionary(doc, page).value_or(QPDFObjectHandle());
}

}  // namespace

Result<QPDFObjectHandle> page_dictionary(QPDF& doc, ObjectId page) {
    QPDFObjectHandle dict = resolve_object(doc, doc.getObject(page));
    if (!dict.isDictionary())
        return fail(EngineError::pdf("page object " + page.unparse(' ') + " is not a dictionary"));
    return dict;
}

std::vector<QPDFObjectHandle> page_annotation_refs(QPDF& doc, ObjectId page) {
    auto read = [&]() -> std::vector<QPDFObjectHandle> {
        QPDFObjectHandle dict = page_dict_or_none(doc, page);
        if (!dict.isInitialized()) return {};
        QPDFObjectHandle annots = resolve_object(doc, dict.getKey("/Annots"));
        if (!annots.isArray()) return {};
        return annots.getArrayAsVector();
    };
    return guarded(read).value_or(std::vector<QPDFObjectHandle>{});
}

std::vector<ObjectId> page_content_ids(QPDF& doc, ObjectId page) {
    auto read = [&]() -> std::vector<ObjectId> {
        QPDFObjectHandle dict = page_dict_or_none(doc, page);
        if (!dict.isInitialized()) return {};
        // The unresolved handle is kept beside the target, because a single stream is reported by
        // the id of the reference that the page itself holds.
        QPDFObjectHandle contents = dict.getKey("/Contents");
        QPDFObjectHandle target = resolve_object(doc, contents);
        if (target.isArray()) return array_reference_ids(target.getArrayAsVector());
        if (contents.isIndirect() && !target.isNull()) return {contents.getObjGen()};
        return {};
    };
    return guarded(read).value_or(std::vector<ObjectId>{});
}

void set_page_content_ids(QPDF& doc, ObjectId page, std::span<const ObjectId> ids) {
    skip_unreadable([&] {
        QPDFObjectHandle dict = page_dict_or_none(doc, page);
        if (!dict.isInitialized()) return;
        QPDFObjectHandle contents = QPDFObjectHandle::newArray();
        for (ObjectId id : ids) contents.appendItem(doc.getObject(id));
        // Comes last, so an exception while the array is being built leaves the old /Contents in
        // place.
        dict.replaceKey("/Contents", contents);
    });
}

std::string choose_resource_prefix(QPDF& doc, ObjectId page) {
    // Declared outside the lambda, so names gathered before an exception still count.
    std::vector<std::string> names;
    skip_unreadable([&] {
        QPDFObjectHandle dict = page_dict_or_none(doc, page);
        if (!dict.isInitialized()) return;
        QPDFObjectHandle resources = resolve_object(doc, dict.getKey("/Resources"));
        if (!resources.isDictionary()) return;
        for (const char* kind : {"/Font", "/XObject", "/ExtGState"}) {
            QPDFObjectHandle sub = resolve_object(doc, resources.getKey(kind));
            if (!sub.isDictionary()) continue;
            for (const std::string& key : sub.getKeys()) names.push_back(key.substr(1));  // without "/"
        }
    });
    auto clashes = [&](std::string_view candidate) {
        for (const std::string& name : names)
            if (std::string_view(name).starts_with(candidate)) return true;
        return false;
    };
    std::string candidate = "Qv";
    // The closing x keeps a number from running on: Qv1 would begin a page's name Qv12, Qv1x does
    // not. With the names F1 and Qv7, Qv clashes and Qv1x is taken.
    for (int n = 1; clashes(candidate); ++n) candidate = "Qv" + std::to_string(n) + "x";
    return candidate;
}

}  // namespace qv
