#pragma once
// Puts a page's content streams between a save and enough restores to undo every save the content
// leaves open, so that what is appended after them starts from the page's default graphics state.
// Content may legally end with saves still open (ISO 32000-1, 8.4.2 only asks that q and Q pair
// within a stream's reach), and a single "Q" would then leave its transform in force; content with a
// Q too many would pop the save around it, so as many extra "q" open it.

#include <qpdf/QPDF.hh>

#include <string_view>

#include "base/bytes.hpp"
#include "base/result.hpp"
#include "pdf/content_build.hpp"

namespace qv {

// The page's content streams, unchanged, between a new stream of "q", `opening` and a "q" for each
// unmatched Q of the content, and a new stream of a "Q" for each save it leaves open and one more.
// Content that cannot be decoded gets one "q" and one "Q". Throws what qpdf throws.
void enclose_page_content(QPDF& pdf, QPDFObjGen page, std::string_view opening);

// enclose_page_content with nothing in between. Fails when the page is not a dictionary.
Status isolate_page_content(QPDF& pdf, QPDFObjGen page);

// Appends `content` to the page as a stream of its own and merges `resources` into the page's
// /Resources, enclosing the page's content first unless `enclosed` says it is already. Does nothing
// for empty content. Fails when the page is not a dictionary, and with what qpdf throws as a PDF error.
Status append_page_stream(QPDF& pdf, QPDFObjGen page, ByteView content, const ContentResources& resources,
                          bool enclosed);

}  // namespace qv
