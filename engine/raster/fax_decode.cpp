#include "raster/fax_decode.hpp"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <memory>

extern "C" {
#include <mupdf/fitz.h>
}

namespace qv {
namespace {

void ignore_message(void*, const char*) {}

// Fills out from the decoder and answers how many bytes came before the data ended or failed. Plain
// C within fz_try: MuPDF unwinds by longjmp.
std::size_t read_fax(fz_context* ctx, ByteView data, const FaxParameters& p, unsigned char* out,
                     std::size_t capacity) {
    fz_stream* volatile memory = nullptr;
    fz_stream* volatile fax = nullptr;
    volatile std::size_t filled = 0;
    fz_try(ctx) {
        memory = fz_open_memory(ctx, data.data(), data.size());
        fax = fz_open_faxd(ctx, memory, p.k, p.end_of_line ? 1 : 0, p.encoded_byte_align ? 1 : 0,
                           static_cast<int>(p.columns), static_cast<int>(p.rows), p.end_of_block ? 1 : 0,
                           p.black_is_1 ? 1 : 0);
        while (filled < capacity) {
            const std::size_t n = fz_read(ctx, fax, out + filled, capacity - filled);
            if (n == 0) break;
            filled = filled + n;
        }
    }
    fz_always(ctx) {
        fz_drop_stream(ctx, fax);
        fz_drop_stream(ctx, memory);
    }
    fz_catch(ctx) {}
    return filled;
}

struct ContextDrop {
    void operator()(fz_context* ctx) const { fz_drop_context(ctx); }
};

}  // namespace

Bytes decode_fax(ByteView data, const FaxParameters& parameters, std::uint32_t max_rows) {
    if (parameters.columns == 0 || parameters.columns > INT_MAX - 8 || parameters.rows > INT_MAX) return {};
    const std::unique_ptr<fz_context, ContextDrop> ctx(fz_new_context(nullptr, nullptr, 0));
    if (!ctx) return {};
    fz_set_warning_callback(ctx.get(), ignore_message, nullptr);
    fz_set_error_callback(ctx.get(), ignore_message, nullptr);
    const std::size_t row_bytes = (std::size_t{parameters.columns} + 7) / 8;
    Bytes rows(row_bytes * max_rows);
    const std::size_t filled = read_fax(ctx.get(), data, parameters, rows.data(), rows.size());
    // A row the data ended inside is completed with white, as the rest of the page will be.
    const std::size_t whole = (filled + row_bytes - 1) / row_bytes * row_bytes;
    std::fill(rows.begin() + static_cast<std::ptrdiff_t>(filled),
              rows.begin() + static_cast<std::ptrdiff_t>(whole), parameters.black_is_1 ? 0x00 : 0xFF);
    rows.resize(whole);
    return rows;
}

}  // namespace qv
