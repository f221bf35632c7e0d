#pragma once
// An encoding CMap embedded as a Type0 font's /Encoding stream (ISO 32000-1, 9.7.6.2): how many bytes
// each code of a string takes, and which CID it selects.

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qv {

// Codes of exactly byte_count bytes whose big-endian value lies in low..high, inclusive.
struct CodespaceRange {
    std::size_t byte_count = 0;
    std::uint32_t low = 0;
    std::uint32_t high = 0;

    bool operator==(const CodespaceRange&) const = default;
};

struct EncodingCmap {
    std::vector<CodespaceRange> codespace_ranges;  // in the order read
    std::unordered_map<std::uint32_t, std::uint32_t> code_to_cid;
};

// The codespace ranges, then the cidrange lines, then the cidchar lines, one entry to a line; a later
// entry for a code replaces an earlier one. usecmap, notdef ranges and bf entries are not read, and a
// range maps at most 65,536 codes.
EncodingCmap read_encoding_cmap(std::string_view cmap);

}  // namespace qv
