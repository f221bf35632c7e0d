/*
 * Fills placeholders by plain text substitution, one token after another, each pass working on the
 * result of the one before.
 */
#include "export/decoration_template.hpp"

namespace qv {

std::string replace_all(std::string_view text, std::string_view pattern, std::string_view replacement) {
    // An empty pattern would match at the same place forever, since the search advances by the
    // pattern's length.
    if (pattern.empty()) return std::string(text);
    std::string out;
    std::size_t at = 0;
    for (std::size_t found; (found = text.find(pattern, at)) != std::string_view::npos;
         at = found + pattern.size()) {
        out += text.substr(at, found - at);
        out += replacement;
    }
    out += text.substr(at);
    return out;
}

std::string fill_template(std::string_view text, const TemplateValues& values) {
    std::string out = replace_all(text, "{page}", std::to_string(values.page_index + 1));
    out = replace_all(out, "{total}", std::to_string(values.page_count));
    out = replace_all(out, "{date}", values.date);
    return replace_all(out, "{name}", values.document_name);
}

}  // namespace qv
