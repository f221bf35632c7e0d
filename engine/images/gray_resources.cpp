/*
 * Recognises image XObjects and adds entries to resource dictionaries. set_xobject_ref goes
 * through set_resource_ref, which runs its edit inside guarded, so a failure there comes back as
 * false. unused_xobject_name does not reserve the name it returns: two calls with no
 * set_xobject_ref between them give the same name.
 */
#include "images/gray_resources.hpp"

#include <exception>
#include <string>

#include "pdf/qpdf_guard.hpp"

namespace qv {

bool is_image_xobject(QPDFObjectHandle dict) {
    try {
        if (!dict.isDictionary()) return false;
        // qpdf hands a reference out as what it names; only a direct name counts.
        QPDFObjectHandle subtype = dict.getKey("/Subtype");
        return !subtype.isIndirect() && subtype.isNameAndEquals("/Image");
    } catch (const std::exception&) {
        return false;
    }
}

bool set_xobject_ref(QPDF& doc, const QPDFObjectHandle& resources, std::string_view name, ObjectId object) {
    return set_resource_ref(doc, resources, "/XObject", name, object);
}

bool set_resource_ref(QPDF& doc, QPDFObjectHandle resources, std::string_view category, std::string_view name,
                      ObjectId object) {
    const std::string key(category);
    const auto set = [&] {
        if (!resources.isDictionary()) return false;
        QPDFObjectHandle current = resolve_object(doc, resources.getKey(key));
        QPDFObjectHandle copy =
            current.isDictionary() ? current.shallowCopy() : QPDFObjectHandle::newDictionary();
        copy.replaceKey("/" + std::string(name), doc.getObject(object));
        // Attached after the new entry is in the copy, so a failure before this line leaves
        // resources as it was.
        resources.replaceKey(key, copy);
        return true;
    };
    return guarded(set).value_or(false);
}

std::string unused_xobject_name(QPDFObjectHandle resources, std::string_view prefix) {
    QPDFObjectHandle xobjects =
        resources.isDictionary() ? resources.getKey("/XObject") : QPDFObjectHandle::newNull();
    // With prefix "G" and G0 and G1 taken, the answer is G2; without an /XObject dictionary it is
    // G0.
    for (unsigned n = 0;; ++n) {
        std::string candidate = std::string(prefix) + std::to_string(n);
        if (!xobjects.isDictionary() || !xobjects.hasKey("/" + candidate)) return candidate;
    }
}

}  // namespace qv
