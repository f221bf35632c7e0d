#pragma once
// Reading the PDF object model. Documents are qpdf's; a QPDF and every handle into it belong to one
// thread (handles alias each other, nothing is locked). Reading never changes the document.
//
// The functions here never throw: a damaged object reads as missing.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/geometry.hpp"

namespace qv {

// An object number and generation. QPDFObjGen's (0, 0) never names an object.
using ObjectId = QPDFObjGen;
using ObjectIdSet = std::set<ObjectId>;

// The object a value stands for: null for a reference to an object the document does not hold or
// cannot read; anything else as it is. qpdf resolves references itself (a handle of a reference is the
// object it names) and keeps no chains of references, so the engine's bound of 31 references in one
// chain is never reached.
QPDFObjectHandle resolve_object(QPDF& doc, QPDFObjectHandle object);

// The page's own value of key ("/Resources", "/MediaBox", "/CropBox", "/Rotate") or that of the nearest
// /Parent that has it, looking at 64 dictionaries at most, the page included. None when no dictionary
// on the way has it, a /Parent is not a reference, or an object on the way is not a dictionary. The
// value comes back as stored (it may be a reference).
std::optional<QPDFObjectHandle> inherited_attribute(QPDF& doc, ObjectId page, std::string_view key);

// The object, resolved, as numbers: an array whose elements, each resolved, are all integers or reals.
// None for anything else.
std::optional<std::vector<float>> read_number_array(QPDF& doc, QPDFObjectHandle object);

// A rectangle from its first four numbers, normalised so that x0 <= x1 and y0 <= y1; none when the
// object is not a number array of at least four numbers.
std::optional<RectCorners> read_rect(QPDF& doc, const QPDFObjectHandle& object);

// The integers and reals of a list, in order; other elements are skipped (not resolved).
std::vector<float> operand_numbers(std::span<const QPDFObjectHandle> objects);

// The ids of the references in a list, in order; other elements are skipped.
std::vector<ObjectId> array_reference_ids(std::span<const QPDFObjectHandle> objects);

// The references of the array that key's value (resolved) is, in order; empty when the key is absent
// or not an array.
std::vector<ObjectId> dict_reference_list(QPDF& doc, QPDFObjectHandle dictionary, std::string_view key);

// The dictionary's /OCGs, resolved; none when it is absent or null.
std::optional<QPDFObjectHandle> oc_groups_entry(QPDF& doc, QPDFObjectHandle dictionary);

// The display text of one object. qpdf hands a reference out as the object it names, so that object's
// text is given: "true"/"false", integers in decimal,
// reals in their shortest decimal form, names as UTF-8, strings decoded as UTF-16BE after FE FF, as
// UTF-8 after EF BB BF and as PDFDocEncoding otherwise; invalid sequences become U+FFFD. Empty for
// null, arrays, dictionaries, streams and references.
std::string object_to_text(QPDFObjectHandle object);

// The text of key ("/Title", "/Author", ...) of the trailer's /Info dictionary; empty when either is
// missing, null or unreachable.
std::string info_text(QPDF& doc, std::string_view key);

}  // namespace qv
