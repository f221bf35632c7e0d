// A TrueType file's character maps read, and the file given a map of a simple font's codes and
// advances of its glyphs, as the PDF/A export writes substitute and stand-in faces and symbolic
// fonts. Any bytes give maps and a font or nothing, and a font that comes back holds one table
// directory whose tables all lie inside it.
#include <cstdint>

#include "base/bytes.hpp"
#include "check.hpp"
#include "pdfa/symbolic_program.hpp"

namespace {

void check_font(const qv::Bytes& font) {
    QV_FUZZ_CHECK(font.size() >= 12 && font.size() % 4 == 0);
    const std::size_t tables = (std::size_t{font[4]} << 8) | font[5];
    QV_FUZZ_CHECK(font.size() >= 12 + 16 * tables);
    for (std::size_t i = 0; i < tables; ++i) {
        const std::uint8_t* record = font.data() + 12 + 16 * i;
        const auto word = [&](int at) {
            return (std::uint64_t{record[at]} << 24) | (std::uint64_t{record[at + 1]} << 16) |
                   (std::uint64_t{record[at + 2]} << 8) | record[at + 3];
        };
        QV_FUZZ_CHECK(word(8) + word(12) <= font.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    CodeGlyphs glyphs{};
    for (std::size_t code = 0; code < glyphs.size(); ++code)
        glyphs[code] = static_cast<std::uint16_t>(code * 7 % 5);
    if (const std::optional<FontCmaps> maps = FontCmaps::read(ByteView(data, size))) {
        if (const std::optional<CodeGlyphs> drawn = maps->symbolic_glyphs()) glyphs = *drawn;
        for (const char32_t c : {U'A', U'\u05D0', U'\U0001F600'}) (void)maps->unicode_glyph(c);
    }
    const GlyphAdvances advances{{0, 500}, {1, 0}, {3, 65535}, {40000, 1}};
    for (const std::optional<Bytes>& font :
         {with_code_cmap(ByteView(data, size), glyphs), with_advances(ByteView(data, size), glyphs, advances),
          with_advances(ByteView(data, size), std::nullopt, advances)})
        if (font) check_font(*font);
    return 0;
}
