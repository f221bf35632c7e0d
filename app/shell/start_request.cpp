/*
 * Packs a start's folder and arguments into NUL-ended fields and unpacks them; since the folder
 * leads, a wire of one NUL is an empty folder without arguments.
 */
#include "shell/start_request.hpp"

namespace qv::shell {

std::string encode_start_request(const StartRequest& start) {
    std::string wire = start.cwd;
    wire.push_back('\0');
    for (const std::string& arg : start.args) {
        wire += arg;
        wire.push_back('\0');
    }
    return wire;
}

std::optional<StartRequest> decode_start_request(std::string_view wire) {
    if (wire.empty() || wire.back() != '\0') return std::nullopt;
    StartRequest start;
    const std::size_t folder_end = wire.find('\0');
    start.cwd = wire.substr(0, folder_end);
    wire.remove_prefix(folder_end + 1);
    while (!wire.empty()) {
        // The last byte is known to be NUL, so this search can't fail.
        const std::size_t end = wire.find('\0');
        start.args.emplace_back(wire.substr(0, end));
        wire.remove_prefix(end + 1);
    }
    return start;
}

}  // namespace qv::shell
