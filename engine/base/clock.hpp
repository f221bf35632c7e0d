#pragma once
// Local date and time as the documents and files of the program write them.

#include <chrono>
#include <string>

namespace qv {

using SystemTime = std::chrono::system_clock::time_point;

// strftime in local time, for the fixed forms: "D:%Y%m%d%H%M%S" in PDF dates, "%d/%m/%Y" in
// decorations, "%Y-%m-%d_%H-%M-%S" in version file names.
std::string format_local_time(SystemTime when, const char* pattern);

inline std::string format_local_now(const char* pattern) {
    return format_local_time(std::chrono::system_clock::now(), pattern);
}

}  // namespace qv
