#pragma once
// Resource utilities of the grayscale export.

#include <string_view>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/objects.hpp"

namespace qv {

// True when the dictionary's /Subtype is the name /Image (a reference there does not count).
bool is_image_xobject(QPDFObjectHandle dict);

// Points resources' /XObject entry `name` (without the slash) at object. The /XObject dictionary
// becomes a direct copy first, so one shared with other pages through a reference stays as it was;
// a missing or unreadable one becomes a new dictionary. False when resources is not a dictionary or
// cannot be changed. Never throws.
bool set_xobject_ref(QPDF& doc, const QPDFObjectHandle& resources, std::string_view name, ObjectId object);

// The same for another category of resources ("/Font", ...).
bool set_resource_ref(QPDF& doc, QPDFObjectHandle resources, std::string_view category, std::string_view name,
                      ObjectId object);

// A name for a new XObject in resources: prefix and the first number from 0 not yet taken.
std::string unused_xobject_name(QPDFObjectHandle resources, std::string_view prefix);

}  // namespace qv
