#pragma once
// Copying objects of a source PDF into the output. Every copy renumbers into the output's numbering
// through the source's ObjectIdMap, so an object that many pages share (a font, an image, a form
// field) is copied once per export, and reference cycles end where they began.
//
// Pages are never copied through a reference: a reference to a source page becomes the output id
// reserved for that page, which holds a placeholder until the page export places the page there (the
// assembly makes the ones never placed null). The source's page tree becomes null. Stream data is not read
// here: a copied stream pipes its still-encoded data from the source when it is written, so the source's QPDF
// must live until the output is saved (the output's held sources see to that).
//
// None of this fails or throws: what cannot be read in the source becomes null in the output.

#include <qpdf/QPDFObjectHandle.hh>

#include <string_view>

#include "writer/output_document.hpp"

namespace qv {

// The output id for that source page: the one reserved before, or a new one.
ObjectId reserve_page_id(OutputDocument& output, std::string_view source_id, ObjectId source_page);

// A copy of `object` (a direct object or a reference of `source`'s document) that is valid in the
// output, with everything it references copied as well.
QPDFObjectHandle import_object(OutputDocument& output, HeldSource& source, const QPDFObjectHandle& object);

// A copy of a page's /Annots array (resolved), its inline annotations treated as annotations: their
// /P is left out and their actions are rewritten as annotations' are.
QPDFObjectHandle import_annotations(OutputDocument& output, HeldSource& source,
                                    const QPDFObjectHandle& annots);

// The source's id map, or none when nothing of that source was imported yet.
const ObjectIdMap* lookup_source_id_map(const OutputDocument& output, std::string_view source_id);

}  // namespace qv
