#pragma once
// A face cut down to the glyphs that were drawn, every kept glyph at its own glyph id.

#include <cstdint>
#include <set>

#include "base/bytes.hpp"
#include "base/result.hpp"
#include "fonts/loaded_font.hpp"

namespace qv {

// The subset font file; glyph 0 is always kept. Fails with a Font error naming the face.
Result<Bytes> subset_font(const LoadedFont& font, const std::set<std::uint16_t>& glyphs);

// Whether the subsetter takes the face at all. A table it cannot read (a damaged name, post, OS/2 or
// CFF table, say) fails every subset of the face, whichever glyphs are asked for, while the face
// still parses, shapes and draws.
bool subsets(const LoadedFont& font);

}  // namespace qv
