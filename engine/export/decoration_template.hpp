#pragma once
// The placeholders of header, footer and watermark texts: "{page}" (the page index + 1), "{total}",
// "{date}" and "{name}", always in decimal whatever the numbering style. Other text in braces stays.

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

struct TemplateValues {
    std::string date;  // already formatted, "%d/%m/%Y" in an export
    std::string document_name;
    std::uint64_t page_index = 0;  // from 0
    std::uint64_t page_count = 0;
};

// Every occurrence, left to right without overlaps; what is inserted is not searched again.
std::string replace_all(std::string_view text, std::string_view pattern, std::string_view replacement);

// The name goes in last, so a name that holds a token is inserted as it is.
std::string fill_template(std::string_view text, const TemplateValues& values);

}  // namespace qv
