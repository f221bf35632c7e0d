#pragma once
// The size the window opens at: the one it had when it last closed, or the configured one, always
// within the screen's work area, so that nothing of the interface starts outside the screen.

#include <filesystem>
#include <optional>

#include "base/result.hpp"
#include "shell/config.hpp"

namespace qv::shell {

struct WindowSize {
    int width = 0;
    int height = 0;
    bool maximized = false;

    bool operator==(const WindowSize&) const = default;
};

// The part of a monitor that windows may cover (without panels and docks), in screen pixels.
struct WorkArea {
    int width = 0;
    int height = 0;
};

// The remembered size, or nothing when the file is missing or does not hold one.
std::optional<WindowSize> read_window_size(const std::filesystem::path& file);

// Written whole or not at all.
Status write_window_size(const std::filesystem::path& file, const WindowSize& size);

// The remembered size (else the configured one) made to fit the work area; the least size gives way
// to a work area smaller than itself.
WindowSize opening_size(const std::optional<WindowSize>& remembered, const WindowSettings& settings,
                        WorkArea area);

// The least size the window may take on that work area.
WorkArea least_size(const WindowSettings& settings, WorkArea area);

}  // namespace qv::shell
