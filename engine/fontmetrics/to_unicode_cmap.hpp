#pragma once
// A font's ToUnicode CMap (ISO 32000-1, 9.10.3): the text that each character code stands for.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qv {

// Keyed by the code's value alone: the one-byte code 0x41 and the two-byte code 0x0041 share an entry.
using ToUnicodeMap = std::unordered_map<std::uint32_t, std::string>;

// Enters the bfchar entries, then the bfrange entries, of a CMap's text into `map`; a later entry for
// a code replaces an earlier one. Entries are read token by token, wherever lines break; after one
// that cannot be read, reading goes on at the next line. A range holds at most 65,536 codes.
void read_to_unicode_cmap(std::string_view cmap, ToUnicodeMap& map);

}  // namespace qv
