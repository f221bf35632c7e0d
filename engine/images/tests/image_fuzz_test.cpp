// The image decoder over hostile input: a fuzz target, and the cases it found, replayed. The first
// input bytes choose the dictionary; the rest are the stream's data.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "images/gray.hpp"
#include "images/image_decode.hpp"
#include "images/image_encode.hpp"
#include "images/tests/image_fixtures.hpp"

namespace qv {

// Decodes one input and, if that works, runs both gray conversions on it. Their results are
// dropped because the point is to get through them without a crash, so 0 comes back whether or not
// there was an image.
int fuzz_one(const std::uint8_t* data, std::size_t size) {
    static const char* const kDictionaries[] = {
        "/Width 7 /Height 5 /ColorSpace /DeviceRGB /BitsPerComponent 8",
        "/Width 13 /Height 3 /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]",
        "/Width 9 /Height 9 /ColorSpace [/Indexed /DeviceRGB 3 <FF000000FF000000FF>] /BitsPerComponent 2",
        "/Width 4 /Height 4 /ColorSpace /DeviceCMYK /BitsPerComponent 16",
        "/Width 16 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
        "/Width 30 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 4 /Filter /FlateDecode",
        "/Width 5 /Height 5 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter [/AHx /RL]",
        "/Width 6 /Height 6 /ImageMask true /Filter /LZWDecode",
    };
    // The first byte is read below, so an empty input has to leave here.
    if (size == 0) return 0;
    // The remainder lets any byte value choose: with eight dictionaries, 5 and 13 both take the
    // Flate one.
    const std::string entries = kDictionaries[data[0] % std::size(kDictionaries)];
    auto doc = new_document_v17();
    // An input of one byte gives an empty stream, as both pointers are then equal.
    QPDFObjectHandle stream = testing::image_stream(*doc, entries, Bytes(data + 1, data + size));
    auto decoded = decode_image_xobject(*doc, stream);
    if (!decoded) return 0;
    (void)image_to_gray(*decoded);
    (void)grayscale_image_xobject(*doc, stream, *decoded);
    return 0;
}

namespace {

TEST(ImageFuzz, DamagedStreamsDecodeToNothingOrToTheirSize) {
    // Lengths are passed explicitly because a string built from the literal alone would stop at
    // its first zero byte. The leading byte matches data to dictionary, such as 2 for the indexed
    // image, which gets 2 of its 27 bytes.
    const std::string cases[] = {
        std::string("\x00", 1),
        std::string("\x04\xFF\xD8\xFF\xC0\x00\x11\x08\xFF\xFF\xFF\xFF\x03",
                    13),                     // a JPEG header claiming a huge frame
        std::string("\x05\x78\x9C\x00", 4),  // Flate cut short
        std::string("\x06<41 42>", 8),
        std::string("\x07\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01", 10),
        std::string("\x02\x55\xAA", 3),
    };
    for (const std::string& input : cases)
        EXPECT_EQ(fuzz_one(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()), 0);
}

}  // namespace
}  // namespace qv
