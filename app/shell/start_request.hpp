#pragma once
// A start of the program as one running program hands it to another: its command line and the
// folder it was started from, and their form on the instance socket.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::shell {

struct StartRequest {
    std::vector<std::string> args;  // the whole command line, program path first
    std::string cwd;                // the folder it was started from
    bool operator==(const StartRequest&) const = default;
};

// The folder, then each argument, every one ended by a NUL byte: a path holds any byte but that one.
std::string encode_start_request(const StartRequest& start);

// Nothing for bytes that don't end with a NUL (an empty request included); a request encoded by
// `encode_start_request` reads back as it was, and what reads encodes back to the same bytes.
std::optional<StartRequest> decode_start_request(std::string_view wire);

}  // namespace qv::shell
