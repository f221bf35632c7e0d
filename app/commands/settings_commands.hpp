#pragma once
// The interface's settings document: one free JSON value kept as "settings.json" in the data
// directory. Its shape belongs to the interface, which merges what it loads over its own defaults;
// the host neither looks inside it nor keeps a copy between calls.

#include <expected>
#include <string>

#include "base/json.hpp"
#include "base/result.hpp"
#include "commands/state.hpp"

namespace qv {

// The stored value, whatever JSON it is. A file that is missing, unreadable, not valid UTF-8 or not
// exactly one JSON value (a byte-order mark included) answers an empty object and is left alone.
json::Value load_settings(SharedState& state);

// Replaces the file with the value in the pretty form, objects' keys in byte order. The file is
// replaced atomically, so a failed save leaves the previous settings whole; the data directory is
// not created here.
Status save_settings(SharedState& state, const json::Value& settings);

}  // namespace qv
