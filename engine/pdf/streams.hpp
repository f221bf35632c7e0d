#pragma once
// Stream data and page content.

#include <algorithm>
#include <atomic>
#include <cstddef>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "base/bytes.hpp"
#include "base/result.hpp"
#include "pdf/objects.hpp"

namespace qv {

// Decoded data larger than this is refused: a few bytes of Flate can expand to gigabytes.
inline constexpr std::size_t kMaxDecodedStreamBytes = std::size_t{1} << 30;

// What one piece of work, such as an export, may decode in all: its streams are decoded again and
// again (each page composed, then the written file checked), and a file of a few small streams of
// Flate that each expand a thousand-fold would otherwise take memory and time without end. Every
// decode_stream_data on a thread that carries a DecodeScope of the budget counts against it and may
// decode no more than is left; once a decode has been stopped short, exceeded() stays true, so
// the work can fail with over_budget_error() even where a caller went on without the data.
class DecodeBudget {
  public:
    explicit DecodeBudget(std::size_t bytes) : limit_(bytes) {}

    std::size_t left() const { return limit_ - std::min(limit_, spent_.load()); }
    void spend(std::size_t bytes) { spent_ += bytes; }
    void mark_exceeded() { exceeded_ = true; }
    bool exceeded() const { return exceeded_; }
    std::size_t spent() const { return spent_; }
    EngineError over_budget_error() const;

  private:
    std::size_t limit_;
    std::atomic<std::size_t> spent_{0};
    std::atomic<bool> exceeded_{false};
};

// Puts the budget on the calling thread for its lifetime; a null budget leaves the thread unbounded
// but for each call's own max_bytes. Scopes nest, the innermost counts.
class DecodeScope {
  public:
    explicit DecodeScope(DecodeBudget* budget);
    ~DecodeScope();
    DecodeScope(const DecodeScope&) = delete;
    DecodeScope& operator=(const DecodeScope&) = delete;

  private:
    DecodeBudget* outer_;
};

// The budget of the calling thread, or null; for handing it to the threads a piece of work starts.
DecodeBudget* current_decode_budget();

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
