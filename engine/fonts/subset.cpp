/*
 * Cuts a loaded face down to chosen glyphs with HarfBuzz's subsetter and returns the new font file
 * as bytes. The yes-or-no check runs the same path with no glyphs and drops the bytes, so it costs
 * a full subset run.
 */
#include "fonts/subset.hpp"

#include <hb-subset.h>

#include "fonts/face_handle.hpp"

namespace qv {
namespace {

struct SubsetInputFree {
    void operator()(hb_subset_input_t* p) const { hb_subset_input_destroy(p); }
};

}  // namespace

bool subsets(const LoadedFont& font) {
    return subset_font(font, {}).has_value();
}

Result<Bytes> subset_font(const LoadedFont& font, const std::set<std::uint16_t>& glyphs) {
    const auto failure = [&](std::string_view reason) {
        return fail(EngineError::font("subset " + font.id + ": " + std::string(reason)));
    };
    std::unique_ptr<hb_subset_input_t, SubsetInputFree> input(hb_subset_input_create_or_fail());
    if (!input) return failure("OverflowError");
    hb_set_t* kept = hb_subset_input_glyph_set(input.get());
    // Glyph 0 goes in even when the caller's set is empty.
    hb_set_add(kept, 0);
    for (std::uint16_t g : glyphs) hb_set_add(kept, g);
    // Codes in the content are glyph ids of the face, so the subset must not renumber its glyphs.
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    HbFace subset(hb_subset_or_fail(font.face->face.get(), input.get()));
    if (!subset) return failure("SubsetError");
    const HbBlob blob(hb_face_reference_blob(subset.get()));
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob.get(), &length);
    if (!data || length == 0) return failure("SubsetError");
    // The blob owns data and is released on return, so the bytes are copied out.
    return Bytes(data, data + length);
}

}  // namespace qv
