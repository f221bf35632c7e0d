#pragma once
// How many revisions a PDF file holds: its cross-reference sections, followed from the last
// startxref back through each section's /Prev (ISO 32000 7.5.6). A linearised file begins with a
// section for its first page that belongs to the same revision as its main one (Annex F), so it
// counts one less. A chain that cannot be followed from its start falls back to the number of
// "startxref" keywords, less the same one for a linearised file.

#include <cstdint>

#include "base/bytes.hpp"

namespace qv {

// At least 1, also for bytes that are no PDF at all.
std::uint64_t count_revisions(ByteView file);

}  // namespace qv
