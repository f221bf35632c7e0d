#pragma once
// Stream data and page content.

#include <cstddef>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "base/bytes.hpp"
#include "base/result.hpp"
#include "pdf/objects.hpp"

namespace qv {

// Decoded data larger than this is refused: a few bytes of Flate can expand to gigabytes.
inline constexpr std::size_t kMaxDecodedStreamBytes = std::size_t{1} << 30;

// The stream's data through its /Filter chain with its /DecodeParms; the stored bytes when it has no
// filter. The inline-image abbreviations (/AHx, /A85, /LZW, /Fl, /RL) are understood. Fails when a
// filter fails, is unknown or is an image codec (DCT, JPX, CCITT, JBIG2: those are the image decoder's
// business), or when the result would pass max_bytes.
Result<Bytes> decode_stream_data(QPDFObjectHandle stream, std::size_t max_bytes = kMaxDecodedStreamBytes);

// The page's content: its /Contents stream, or each stream of its /Contents array in order, each decoded
// and followed by a line feed. Elements that are null or name missing objects are skipped; a page
// without /Contents has empty content. Fails when the page is not a dictionary, an element is something
// other than a stream, or a stream does not decode.
Result<Bytes> read_page_content(QPDF& doc, ObjectId page);

// The bytes compressed with Flate (zlib format), for a stream with /Filter /FlateDecode.
Result<Bytes> flate_compress(ByteView data);

}  // namespace qv
