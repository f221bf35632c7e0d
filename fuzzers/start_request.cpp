// A later start's request as the running program reads it from its instance socket. What reads
// encodes back to the same bytes, and a request made from the bytes reads back as it was made.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "check.hpp"
#include "shell/start_request.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv::shell;
    const std::string_view wire(reinterpret_cast<const char*>(data), size);
    if (const auto start = decode_start_request(wire)) {
        QV_FUZZ_CHECK(encode_start_request(*start) == wire);
    } else {
        QV_FUZZ_CHECK(wire.empty() || wire.back() != '\0');
    }
    // The bytes as a request of their own: each line an argument, the first one the folder.
    StartRequest made;
    std::string_view rest = wire;
    bool first = true;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string field(rest.substr(0, end));
        std::erase(field, '\0');
        if (first)
            made.cwd = std::move(field);
        else
            made.args.push_back(std::move(field));
        first = false;
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    QV_FUZZ_CHECK(decode_start_request(encode_start_request(made)) == made);
    return 0;
}
