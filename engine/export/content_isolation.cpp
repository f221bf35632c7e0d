#include "export/content_isolation.hpp"

#include <string>
#include <vector>

#include "pdf/graphics_state.hpp"
#include "pdf/streams.hpp"
#include "writer/new_object.hpp"
#include "writer/page_access.hpp"

namespace qv {

void enclose_page_content(QPDF& pdf, QPDFObjGen page, std::string_view opening) {
    SaveBalance balance;
    if (const Result<Bytes> content = read_page_content(pdf, page)) balance = save_balance(*content);
    std::string start = "q\n" + std::string(opening);
    for (std::size_t i = 0; i < balance.unmatched_restores; ++i) start += "q\n";
    std::string closing = "\n";
    for (std::size_t i = 0; i <= balance.unclosed_saves; ++i) closing += "Q\n";
    std::vector<QPDFObjGen> ids{new_plain_stream(pdf, to_bytes(start)).getObjGen()};
    for (const QPDFObjGen id : page_content_ids(pdf, page)) ids.push_back(id);
    ids.push_back(new_plain_stream(pdf, to_bytes(closing)).getObjGen());
    set_page_content_ids(pdf, page, ids);
}

Status isolate_page_content(QPDF& pdf, QPDFObjGen page) {
    QV_TRY(page_dictionary(pdf, page));
    enclose_page_content(pdf, page, "");
    return {};
}

}  // namespace qv
