#pragma once
// CCITT fax data (ISO 32000 7.4.6) decoded by the renderer's own decoder, for the image code that
// works on the pixels of bilevel images.

#include <cstdint>

#include "base/bytes.hpp"

namespace qv {

// The /DecodeParms of CCITTFaxDecode.
struct FaxParameters {
    int k = 0;  // below 0 Group 4, 0 one-dimensional Group 3, above 0 mixed Group 3
    std::uint32_t columns = 1728;
    std::uint32_t rows = 0;
    bool end_of_block = true;
    bool end_of_line = false;
    bool encoded_byte_align = false;
    bool black_is_1 = false;
};

// Rows of ceil(columns / 8) bytes as the filter gives them (a 1 bit white unless black_is_1), at most
// max_rows of them: as many as the data held before they ended or went wrong, which may be none; a
// row the data ended inside is completed with white.
Bytes decode_fax(ByteView data, const FaxParameters& parameters, std::uint32_t max_rows);

}  // namespace qv
