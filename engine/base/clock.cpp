/*
 * Formats a time point as local calendar time; a result that does not fit the buffer comes back
 * empty.
 */
#include "base/clock.hpp"

#include <ctime>

namespace qv {

std::string format_local_time(SystemTime when, const char* pattern) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[128];
    const std::size_t n = std::strftime(buffer, sizeof buffer, pattern, &local);
    return std::string(buffer, n);
}

}  // namespace qv
