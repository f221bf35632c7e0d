#pragma once
// Aborts renderings that run past their deadline. One thread serves the whole process; a rendering
// registers its cookie for the time it runs.

#include <chrono>
#include <cstdint>

extern "C" {
#include <mupdf/fitz.h>
}

namespace qv::raster {

class WatchdogGuard {
  public:
    // Sets cookie.abort once the limit has passed (at once for a limit of zero or less) until the
    // guard is destroyed.
    WatchdogGuard(fz_cookie& cookie, std::chrono::milliseconds limit);
    ~WatchdogGuard();
    WatchdogGuard(const WatchdogGuard&) = delete;
    WatchdogGuard& operator=(const WatchdogGuard&) = delete;

  private:
    std::uint64_t ticket_ = 0;
};

}  // namespace qv::raster
