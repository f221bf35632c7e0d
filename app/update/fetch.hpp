#pragma once
// One HTTPS download, the only place that talks to libcurl. The system's certificates and host-name
// checks are always on; every address, the redirects' included, must be HTTPS, and every transfer is
// bounded in bytes, in redirects and in time.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace qv::update {

struct FetchLimits {
    std::uint64_t max_bytes = 0;
    long total_seconds = 60;
    // A transfer that moves less than a byte a second for this long has stalled.
    long stall_seconds = 20;
    int max_redirects = 5;
};

struct FetchOptions {
    FetchLimits limits;
    // Certificates to trust in place of the system's; empty for the system's. Set by tests only.
    std::string ca_file;
    // Called after each chunk with the bytes so far and the size the server declared, if it did.
    std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)> progress;
};

// Hands each chunk of the body of `url` to `sink`, which answers false to stop with its own reason
// in `sink_failure`. Answers a text that says what went wrong.
std::expected<void, std::string> fetch(const std::string& url, const FetchOptions& options,
                                       const std::function<bool(std::span<const std::uint8_t>)>& sink);

}  // namespace qv::update
