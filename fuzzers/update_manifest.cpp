// What the updater reads from the network and its build: the release manifest, the signature file
// beside a package, the public key and the versions they compare. The first byte picks the reader.
// A manifest that reads names an HTTPS package and a version that parses; a signature made of
// anything never verifies; versions order as a total order does.
#include <cstdint>
#include <string_view>

#include "check.hpp"
#include "update/minisign.hpp"
#include "update/updater.hpp"
#include "update/version.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv::update;
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 4) {
    case 0: {
        auto release = read_manifest(text, "amd64");
        if (release) {
            QV_FUZZ_CHECK(release->url.starts_with("https://"));
            QV_FUZZ_CHECK(parse_version(release->version).has_value());
        }
        break;
    }
    case 1: {
        // A key of the tool's own making; nothing the fuzzer writes is signed by it.
        const auto key = read_public_key("RWQ4tx71awEdKy8DnrXWP8TpsJBRvIl1Ut635Qb9icFp/x8LReus867g");
        QV_FUZZ_CHECK(key.has_value());
        const std::uint8_t message[] = {'q', 'v'};
        QV_FUZZ_CHECK(!verify_bytes(message, text, *key).has_value());
        break;
    }
    case 2: (void)read_public_key(text); break;
    default: {
        const size_t middle = text.find(' ');
        const auto a = parse_version(text.substr(0, middle));
        const auto b = middle == std::string_view::npos ? a : parse_version(text.substr(middle + 1));
        if (a && b) {
            QV_FUZZ_CHECK((*a <=> *a) == 0);
            QV_FUZZ_CHECK((*a < *b) == (*b > *a));
            QV_FUZZ_CHECK(((*a <=> *b) == 0) == (*a == *b));
        }
    }
    }
    return 0;
}
