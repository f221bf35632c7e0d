#pragma once
// Small PDF files written object by object, so that a test holds exactly the structure it needs
// (broken references, direct annotations, odd numbers) without another program's writer between.

#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"

namespace qv::test {

// A stream object's text: the dictionary's inner entries and the data, /Length filled in.
std::string stream_body(std::string_view entries, std::string_view data);

// A file with a cross-reference table whose object n (from 1) is bodies[n - 1]; object 1 is the
// catalog. `trailer_extra` goes into the trailer after /Root.
Bytes pdf_file(const std::vector<std::string>& bodies, std::string_view trailer_extra = {});

// One page (object 3) of 200 × 200 points with the given content stream (object 4) and resources.
std::vector<std::string> one_page(std::string_view content, std::string_view resources = "<< >>");

// A one-page file that carries 200 kB of noise from `seed` as an image, which no compression makes
// smaller: a page of known weight.
Bytes heavy_page(unsigned seed);

}  // namespace qv::test
