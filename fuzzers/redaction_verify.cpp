// The verification of a written file, over any bytes: each of the first pages checked under an area
// that covers it and one that crosses it. Findings name only pages that were checked, with one of
// the four kinds, and a page whose content cannot be read has that finding alone.
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "check.hpp"
#include "redact/verify.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    if (size > 1 << 16) return 0;
    static const std::set<std::string> kinds = {"text", "image", "annotation", "parse"};
    const std::vector<RedactedPage> pages = {
        {0, {{-1e4f, -1e4f, 1e4f, 1e4f}}, {"REDACTED", "", "\xD7\x97\xD7\xA1\xD7\x95\xD7\x99"}},
        {1, {{50, 50, 150, 52}, {0, 0, 1.5f, 1.5f}}, {}},
        {7, {{0, 0, 612, 792}}, {"a"}},
    };
    const auto findings = verify_redactions(ByteView(data, size), pages);
    if (!findings) return 0;
    std::map<std::uint64_t, std::size_t> per_page, parse;
    for (const RedactionFinding& finding : *findings) {
        QV_FUZZ_CHECK(finding.page == 0 || finding.page == 1 || finding.page == 7);
        QV_FUZZ_CHECK(kinds.contains(finding.kind));
        ++per_page[finding.page];
        if (finding.kind == "parse") ++parse[finding.page];
    }
    for (const auto& [page, count] : parse) QV_FUZZ_CHECK(count == 1 && per_page[page] == 1);
    return 0;
}
