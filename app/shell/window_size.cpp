/*
 * Stores the window's size as a small JSON file and fits it to the screen. What read_window_size
 * accepts goes through opening_size, which takes its lower bounds from least_size. A work area
 * without a positive size counts as unknown and limits nothing.
 */
#include "shell/window_size.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/atomic_file.hpp"
#include "base/files.hpp"

namespace qv::shell {

namespace {

// A size file is a few dozen bytes; anything larger is not ours.
constexpr std::uint64_t kMaxSizeFile = 4096;

}  // namespace

std::optional<WindowSize> read_window_size(const std::filesystem::path& file) {
    Result<Bytes> bytes = read_whole_file(file, kMaxSizeFile);
    if (!bytes) return std::nullopt;
    // With exceptions off, broken text parses to a discarded value, which is not an object and so
    // ends as nothing remembered.
    const nlohmann::json value = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (!value.is_object()) return std::nullopt;
    const auto width = value.find("width");
    const auto height = value.find("height");
    if (width == value.end() || height == value.end() || !width->is_number_integer() ||
        !height->is_number_integer())
        return std::nullopt;
    WindowSize size{width->get<int>(), height->get<int>(), value.value("maximized", false)};
    if (size.width <= 0 || size.height <= 0) return std::nullopt;
    return size;
}

Status write_window_size(const std::filesystem::path& file, const WindowSize& size) {
    const nlohmann::json value{{"width", size.width}, {"height", size.height}, {"maximized", size.maximized}};
    return write_file_atomically(file, to_bytes(value.dump()));
}

WorkArea least_size(const WindowSettings& settings, WorkArea area) {
    if (area.width <= 0 || area.height <= 0) return {settings.min_width, settings.min_height};
    // A least width of 900 on an area 800 wide becomes 800.
    return {std::min(settings.min_width, area.width), std::min(settings.min_height, area.height)};
}

WindowSize opening_size(const std::optional<WindowSize>& remembered, const WindowSettings& settings,
                        WorkArea area) {
    WindowSize size = remembered.value_or(WindowSize{settings.width, settings.height, false});
    if (area.width <= 0 || area.height <= 0) return size;
    const WorkArea least = least_size(settings, area);
    // std::clamp needs a lower bound that is not above the upper one, which least_size ensures by
    // never exceeding the area. A remembered width of 2000 on an area of 1366 becomes 1366.
    size.width = std::clamp(size.width, least.width, area.width);
    size.height = std::clamp(size.height, least.height, area.height);
    return size;
}

}  // namespace qv::shell
