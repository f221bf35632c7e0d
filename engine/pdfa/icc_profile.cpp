/*
 * Writes a small ICC display profile byte by byte, with numbers in the big-endian order the format
 * requires. The tag bodies are made first and laid out in one padded area, because the header's
 * size field and the tag table depend on their lengths and offsets. Header, table and area are
 * then joined in that order.
 */
#include "pdfa/icc_profile.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

namespace qv {
namespace {

void put_u32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_u16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void put_text(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

void put_zeros(Bytes& out, std::size_t count) {
    out.insert(out.end(), count, 0);
}

// Stores the value times 65536 as a signed integer, so 0.9642 becomes 63190 (0xF6D6). NaN is
// replaced before the clamp, which would let it through to an undefined integer cast; infinities
// end at the range limits.
void put_s15fixed16(Bytes& out, double value) {
    double scaled = std::round(value * 65536.0);
    if (std::isnan(scaled)) scaled = 0;
    scaled = std::clamp(scaled, double(std::numeric_limits<std::int32_t>::min()),
                        double(std::numeric_limits<std::int32_t>::max()));
    put_u32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled)));
}

Bytes description_tag() {
    constexpr std::string_view kName = "sRGB IEC61966-2.1";
    Bytes tag;
    put_text(tag, "desc");
    put_zeros(tag, 4);
    // The count includes the terminating zero: 17 characters give 18.
    put_u32(tag, static_cast<std::uint32_t>(kName.size() + 1));
    put_text(tag, kName);
    put_zeros(tag, 1 + 78);  // the terminator, then empty Unicode and ScriptCode descriptions
    return tag;
}

Bytes copyright_tag() {
    Bytes tag;
    put_text(tag, "text");
    put_zeros(tag, 4);
    put_text(tag, "No copyright, use freely");
    put_zeros(tag, 1);
    return tag;
}

Bytes gamma_tag() {
    Bytes tag;
    put_text(tag, "curv");
    put_zeros(tag, 4);
    // A count of one makes the single value that follows a gamma exponent instead of a sampled
    // curve.
    put_u32(tag, 1);
    // 0x0233 is 2 + 51/256, about 2.199.
    put_u16(tag, 0x0233);  // 2.2 as u8Fixed8
    return tag;
}

struct Tag {
    std::string_view signature;
    Bytes data;
};

}  // namespace

Bytes write_icc_xyz(double x, double y, double z) {
    Bytes tag;
    put_text(tag, "XYZ ");
    put_zeros(tag, 4);
    put_s15fixed16(tag, x);
    put_s15fixed16(tag, y);
    put_s15fixed16(tag, z);
    return tag;
}

Bytes build_srgb_icc_profile() {
    const std::array<Tag, 9> tags = {{
        {"desc", description_tag()},
        {"cprt", copyright_tag()},
        {"wtpt", write_icc_xyz(0.9505, 1.0, 1.089)},
        {"rXYZ", write_icc_xyz(0.43607, 0.22249, 0.01392)},
        {"gXYZ", write_icc_xyz(0.38515, 0.71687, 0.09708)},
        {"bXYZ", write_icc_xyz(0.14307, 0.06061, 0.7141)},
        {"rTRC", gamma_tag()},
        {"gTRC", gamma_tag()},
        {"bTRC", gamma_tag()},
    }};
    // Header, tag count and nine 12-byte table entries: 240 bytes. A change in the number of tags
    // must also change this 9 and the two array sizes.
    constexpr std::size_t kDataStart = 128 + 4 + 9 * 12;

    Bytes area;
    std::array<std::uint32_t, 9> offsets{};
    for (std::size_t i = 0; i < tags.size(); ++i) {
        put_zeros(area, (4 - area.size() % 4) % 4);
        offsets[i] = static_cast<std::uint32_t>(kDataStart + area.size());
        area.insert(area.end(), tags[i].data.begin(), tags[i].data.end());
    }
    put_zeros(area, (4 - area.size() % 4) % 4);

    Bytes profile;
    put_u32(profile, static_cast<std::uint32_t>(kDataStart + area.size()));
    put_u32(profile, 0);
    // Version 2.1, below the limit above which repair_icc_profile replaces an RGB profile.
    put_u32(profile, 0x02100000);
    put_text(profile, "mntrRGB XYZ ");
    for (const std::uint16_t part : {2026, 1, 1, 0, 0, 0}) put_u16(profile, part);
    put_text(profile, "acsp");
    put_zeros(profile, 4 * 4 + 8 + 4);  // platform, flags, manufacturer, model, attributes, intent
    // The D50 illuminant of the connection space, separate from the white point tag above.
    put_s15fixed16(profile, 0.9642);
    put_s15fixed16(profile, 1.0);
    put_s15fixed16(profile, 0.8249);
    // Creator and reserved bytes, which bring the header to exactly 128 bytes, as kDataStart
    // assumes.
    put_zeros(profile, 4 + 44);
    put_u32(profile, static_cast<std::uint32_t>(tags.size()));
    for (std::size_t i = 0; i < tags.size(); ++i) {
        put_text(profile, tags[i].signature);
        put_u32(profile, offsets[i]);
        put_u32(profile, static_cast<std::uint32_t>(tags[i].data.size()));
    }
    profile.insert(profile.end(), area.begin(), area.end());
    return profile;
}

}  // namespace qv
