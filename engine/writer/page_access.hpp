#pragma once
// Small readers and writers of an output page's entries that the page export, the flattening of
// annotations and the assembly share. Apart from page_dictionary none of them fails: what cannot be
// read reads as empty, and a page that is not a dictionary is left alone.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "pdf/objects.hpp"

namespace qv {

// The page's dictionary, references followed; a PDF error "page object N G is not a dictionary" when
// it is missing or something else.
Result<QPDFObjectHandle> page_dictionary(QPDF& doc, ObjectId page);

// The elements of the page's /Annots array as stored (references, or dictionaries written inline), in
// order; empty when the page, the array or the chain of references to it is missing.
std::vector<QPDFObjectHandle> page_annotation_refs(QPDF& doc, ObjectId page);

// The ids of the page's content streams in order. Elements of a /Contents array that are not
// references are skipped; a broken or missing /Contents gives none.
std::vector<ObjectId> page_content_ids(QPDF& doc, ObjectId page);

// Sets /Contents to an array of references to the ids, in order.
void set_page_content_ids(QPDF& doc, ObjectId page, std::span<const ObjectId> ids);

// The prefix for resource names added to the page: "Qv", or else the first of "Qv1x", "Qv2x", ... that
// begins none of the names in the page's own /Font, /XObject and /ExtGState resources, so added names
// can never clash with the page's.
std::string choose_resource_prefix(QPDF& doc, ObjectId page);

}  // namespace qv
