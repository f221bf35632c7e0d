#include "export/content_isolation.hpp"

#include <string>
#include <vector>

#include "pdf/graphics_state.hpp"
#include "pdf/streams.hpp"
#include "writer/new_object.hpp"
#include "writer/page_access.hpp"

namespace qv {

Status isolate_page_content(QPDF& pdf, QPDFObjGen page) {
    QPDFObjectHandle dict = pdf.getObject(page);
    if (!dict.isDictionary())
        return fail(EngineError::pdf("page object " + page.unparse(' ') + " is not a dictionary"));
    std::size_t open = 0;
    if (const Result<Bytes> content = read_page_content(pdf, page)) open = unclosed_saves(*content);
    std::string closing = "\n";
    for (std::size_t i = 0; i <= open; ++i) closing += "Q\n";
    std::vector<QPDFObjGen> ids{new_plain_stream(pdf, to_bytes("q\n")).getObjGen()};
    for (const QPDFObjGen id : page_content_ids(pdf, page)) ids.push_back(id);
    ids.push_back(new_plain_stream(pdf, to_bytes(closing)).getObjGen());
    set_page_content_ids(pdf, page, ids);
    return {};
}

}  // namespace qv
