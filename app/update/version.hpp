#pragma once
// Release versions as the manifest and the build give them: major.minor.patch, with an optional
// pre-release after a hyphen, which comes before the release of the same numbers.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::update {

struct Version {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    std::string pre_release;  // empty for a release

    std::strong_ordering operator<=>(const Version& other) const;
    bool operator==(const Version& other) const = default;
};

// Absent for anything else, build metadata ("+...") included, leading zeros and numbers beyond 32 bits.
std::optional<Version> parse_version(std::string_view text);

}  // namespace qv::update
