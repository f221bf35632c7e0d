#include "commands/settings_commands.hpp"

#include "base/atomic_file.hpp"
#include "base/files.hpp"

namespace qv {
namespace {

std::filesystem::path settings_path(const SharedState& state) {
    return state.data_dir / "settings.json";
}

}  // namespace

json::Value load_settings(SharedState& state) {
    const auto bytes = read_whole_file(settings_path(state));
    if (!bytes) return json::Value::object();
    const std::string_view text = as_chars(*bytes);
    // The parser would skip a byte-order mark, but it is not JSON whitespace. Ill-formed UTF-8 the
    // parser refuses by itself.
    if (text.starts_with("\xEF\xBB\xBF")) return json::Value::object();
    auto value = json::parse_json_value(text);
    return value ? std::move(*value) : json::Value::object();
}

Status save_settings(SharedState& state, const json::Value& settings) {
    // A parsed value always writes: it holds no non-finite number and no ill-formed text.
    const std::string text = json::to_pretty_json(settings);
    return write_file_atomically(settings_path(state), to_bytes(text));
}

}  // namespace qv
