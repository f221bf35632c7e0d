/*
 * Computes where things land on an exported page: matrices for objects and whole pages, crop and
 * overlap tests, positions of recognised words, and colours read from text. compose_fit_matrix
 * chains page steps, measuring each against the size left by the one before. The rectangle tests
 * use normalized, since a model rectangle may have a negative width or height. parse_color trims
 * white space by decoding UTF-8 through char_at, then reads a short or a long form.
 */
#include "export/geometry.hpp"

#include <algorithm>
#include <cmath>

#include "base/hex.hpp"

namespace qv {

RectCorners transform_box_bounds(const Matrix& m, float x, float y, float w, float h) {
    return transform_rect_bounds(m, {x, y, x + w, y + h});
}

// The last two numbers put the local centre (w/2, h/2) on (cx, cy) at any angle. With x = y = 0, w
// = 100, h = 50 and 90 degrees they are 75 and -25, and the centre stays at (50, 25).
Matrix object_matrix(float x, float y, float w, float h, float degrees) {
    const float theta = degrees * 0.017453292f;
    const float cos = std::cos(theta), sin = std::sin(theta);
    const float cx = x + w / 2, cy = y + h / 2;
    return {cos, sin, -sin, cos, cx - (w / 2) * cos + (h / 2) * sin, cy - (h / 2) * cos - (w / 2) * sin};
}

namespace {

// The smaller of two ratios, a NaN giving way to the other number.
float min_ignoring_nan(float p, float q) {
    if (std::isnan(p)) return q;
    if (std::isnan(q)) return p;
    return std::min(p, q);
}

}  // namespace

FitResult compose_fit_matrix(float width, float height, const std::vector<FitStep>& steps) {
    FitResult result{Matrix::identity(), width, height};
    for (const FitStep& step : steps) {
        const float w = result.width, h = result.height;
        Matrix s;
        switch (step.kind) {
        case FitStep::Kind::Fit: {
            // The smaller ratio makes both sides fit: 600 × 800 into 300 × 300 gives k = 0.375, a
            // width of 225 and a left margin of 37.5. A 0/0 ratio is NaN and leaves the choice to
            // the other side.
            const float k = min_ignoring_nan(step.width / w, step.height / h);
            s = {k, 0, 0, k, (step.width - w * k) / 2, (step.height - h * k) / 2};
            result.width = step.width;
            result.height = step.height;
            break;
        }
        case FitStep::Kind::ShrinkForBand: {
            // A band of 80 on a height of 800 gives k = 0.9, so the content ends at 720 + 80, the
            // old top edge. The lower limit keeps k positive even when the band is as tall as the
            // page.
            const float k = std::clamp((h - step.band) / h, 0.3f, 1.0f);
            s = {k, 0, 0, k, (w - w * k) / 2, step.band};
            break;
        }
        case FitStep::Kind::AddBand:
            s = Matrix::translation(0, step.band);
            result.height = h + step.band;
            break;
        }
        // The new step goes second, so its offsets are not scaled by the steps before it.
        result.matrix = concat_matrix(result.matrix, s);
    }
    return result;
}

Rect normalized(Rect r) {
    if (r.w < 0) {
        r.x += r.w;
        r.w = -r.w;
    }
    if (r.h < 0) {
        r.y += r.h;
        r.h = -r.h;
    }
    return r;
}

bool rect_outside(const Rect& box, const std::optional<CropSpec>& crop) {
    if (!crop || !crop->remove_outside) return false;
    const Rect c = normalized(crop->rect);
    // Written as "not inside" so that a NaN anywhere makes the box count as outside.
    const bool inside =
        box.x >= c.x && box.y >= c.y && box.x + box.w <= c.x + c.w && box.y + box.h <= c.y + c.h;
    return !inside;
}

// Sizes must not be negative here, which is why object_overlaps_any normalises first. A box of
// zero size still counts when it lies strictly inside a rectangle.
bool overlaps_any(const std::vector<Rect>& rects, const Rect& box) {
    return std::ranges::any_of(rects, [&](const Rect& r) {
        return r.x < box.x + box.w && box.x < r.x + r.w && r.y < box.y + box.h && box.y < r.y + r.h;
    });
}

bool object_overlaps_any(const std::vector<Rect>& rects, const Obj& object) {
    return overlaps_any(rects, normalized(object.box));
}

std::vector<OcrWord> place_ocr_words(const std::vector<OcrWord>& words, std::uint32_t image_width,
                                     std::uint32_t image_height, const RectCorners& area, float origin_x,
                                     float origin_top) {
    // An image size of 0 counts as 1, to avoid dividing by zero.
    const float sx = area.width() / static_cast<float>(std::max<std::uint32_t>(image_width, 1));
    const float sy = area.height() / static_cast<float>(std::max<std::uint32_t>(image_height, 1));
    std::vector<OcrWord> placed;
    placed.reserve(words.size());
    // With area.y1 = 600, sy = 0.5 and word.y = 200 the word's top is at 500 in PDF space; an
    // origin_top of 800 makes that 300 from the top.
    for (const OcrWord& word : words)
        placed.push_back({word.text, area.x0 + word.x * sx - origin_x, origin_top - (area.y1 - word.y * sy),
                          word.w * sx, word.h * sy, word.rotation});
    return placed;
}

namespace {

bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Decodes the UTF-8 character that starts at `at` (or, with `backwards`, ends just before it) and
// gives it with its byte length; a broken sequence reads as one non-space byte.
std::pair<char32_t, std::size_t> char_at(std::string_view s, std::size_t at, bool backwards) {
    std::size_t begin = at;
    if (backwards) {
        begin = at - 1;
        while (begin > 0 && at - begin < 4 && is_continuation(static_cast<unsigned char>(s[begin]))) --begin;
    }
    const auto lead = static_cast<unsigned char>(s[begin]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // Read backwards, a character must end exactly at `at`, or the last byte alone is taken as
    // broken.
    if (length == 0 || begin + length > s.size() || (backwards && begin + length != at)) return {0xFFFD, 1};
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    // Each further byte adds six bits: E2 80 83 starts as 2, becomes 0x80, then 0x2003, a space
    // that gets trimmed.
    for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(s[begin + i]) & 0x3F);
    return {c, length};
}

std::string_view trim_white_space(std::string_view s) {
    while (!s.empty()) {
        const auto [c, n] = char_at(s, 0, false);
        if (!is_white_space(c)) break;
        s.remove_prefix(n);
    }
    while (!s.empty()) {
        const auto [c, n] = char_at(s, s.size(), true);
        if (!is_white_space(c)) break;
        s.remove_suffix(n);
    }
    return s;
}

// A two-byte piece of a long colour text: base 16 with an optional "+", 0 when unreadable; a piece
// beyond the text or not on character boundaries reads as "00".
float long_channel(std::string_view s, std::size_t from) {
    const std::size_t to = from + 2;
    const auto boundary = [&](std::size_t i) {
        return i >= s.size() || !is_continuation(static_cast<unsigned char>(s[i]));
    };
    if (to > s.size() || !boundary(from) || !boundary(to)) return 0;
    std::string_view piece = s.substr(from, 2);
    if (piece.front() == '+') piece.remove_prefix(1);
    int value = 0;
    for (const char c : piece) {
        const int digit = hex_digit(c);
        if (digit < 0) return 0;
        value = value * 16 + digit;
    }
    return piece.empty() ? 0 : static_cast<float>(value) / 255.0f;
}

}  // namespace

RgbColor parse_color(std::string_view text) {
    std::string_view s = trim_white_space(text);
    while (!s.empty() && s.front() == '#') s.remove_prefix(1);
    if (s.size() == 3) {
        const auto channel = [&](std::size_t i) {
            // Times 17 doubles a hex digit: 8 becomes 136, which is 0x88, and f becomes 255.
            const int digit = hex_digit(s[i]);
            return digit < 0 ? 0.0f : static_cast<float>(digit * 17) / 255.0f;
        };
        return {channel(0), channel(1), channel(2)};
    }
    // Any length but 3 comes here. Text after the sixth byte is ignored, and a channel the text is
    // too short for is 0.
    return {long_channel(s, 0), long_channel(s, 2), long_channel(s, 4)};
}

}  // namespace qv
