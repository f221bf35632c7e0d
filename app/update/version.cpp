/*
 * Turns version text into three numbers plus an optional pre-release, and ranks two such versions.
 * parse_version refuses malformed text, so the field-by-field comparison can count on pre-releases
 * without empty fields. Nothing is kept between calls.
 */
#include "update/version.hpp"

#include <charconv>

namespace qv::update {

namespace {

std::optional<std::uint32_t> number(std::string_view text) {
    if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is not a digit, so checking the end refuses
    // "1x". A value above 4294967295 comes back as an error instead of wrapping round.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool all_digits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Pre-releases compare field by field between dots: numbers by value and below words, words by
// their bytes, and a shorter list of equal fields first.
std::strong_ordering compare_pre_release(std::string_view a, std::string_view b) {
    while (true) {
        const std::string_view fa = a.substr(0, a.find('.'));
        const std::string_view fb = b.substr(0, b.find('.'));
        const bool na = all_digits(fa);
        const bool nb = all_digits(fb);
        std::strong_ordering order = std::strong_ordering::equal;
        // Digit fields are ranked by length first, so no conversion can overflow: "10" beats "9"
        // with two digits against one. Equal lengths then compare byte by byte.
        if (na && nb)
            order = fa.size() != fb.size() ? fa.size() <=> fb.size() : fa.compare(fb) <=> 0;
        else if (na != nb)
            order = na ? std::strong_ordering::less : std::strong_ordering::greater;
        else
            order = fa.compare(fb) <=> 0;
        if (order != 0) return order;
        const bool more_a = fa.size() < a.size();
        const bool more_b = fb.size() < b.size();
        // false ranks below true, so "rc" against "rc.1" gives less; two lists that end together
        // are equal.
        if (!more_a || !more_b) return more_a <=> more_b;
        a.remove_prefix(fa.size() + 1);
        b.remove_prefix(fb.size() + 1);
    }
}

}  // namespace

std::strong_ordering Version::operator<=>(const Version& other) const {
    if (auto c = major <=> other.major; c != 0) return c;
    if (auto c = minor <=> other.minor; c != 0) return c;
    if (auto c = patch <=> other.patch; c != 0) return c;
    // An empty pre-release means a release and ranks higher: 1.2.0-rc against 1.2.0 compares false
    // with true, giving less.
    if (pre_release.empty() || other.pre_release.empty())
        return pre_release.empty() <=> other.pre_release.empty();
    return compare_pre_release(pre_release, other.pre_release);
}

std::optional<Version> parse_version(std::string_view text) {
    std::string_view core = text;
    std::string_view pre;
    // Only the first hyphen splits, so "1.0.0-rc-1" has the pre-release "rc-1".
    if (const size_t dash = text.find('-'); dash != std::string_view::npos) {
        core = text.substr(0, dash);
        pre = text.substr(dash + 1);
        if (pre.empty()) return std::nullopt;
        for (char c : pre)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                  c == '-'))
                return std::nullopt;
        if (pre.front() == '.' || pre.back() == '.' || pre.find("..") != std::string_view::npos)
            return std::nullopt;
    }
    const size_t first = core.find('.');
    const size_t second = first == std::string_view::npos ? first : core.find('.', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const auto major = number(core.substr(0, first));
    const auto minor = number(core.substr(first + 1, second - first - 1));
    const auto patch = number(core.substr(second + 1));
    if (!major || !minor || !patch) return std::nullopt;
    return Version{*major, *minor, *patch, std::string(pre)};
}

}  // namespace qv::update
