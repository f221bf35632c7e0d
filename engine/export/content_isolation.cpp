/*
 * Brackets a page's content by adding small streams around it and rewriting only the page's list
 * of content ids. append_page_stream builds on isolate_page_content, which checks the page and
 * then calls enclose_page_content.
 */
#include "export/content_isolation.hpp"

#include <string>
#include <vector>

#include "export/pdf_values.hpp"
#include "pdf/graphics_state.hpp"
#include "pdf/objects.hpp"
#include "pdf/qpdf_guard.hpp"
#include "pdf/streams.hpp"
#include "writer/new_object.hpp"
#include "writer/page_access.hpp"

namespace qv {

void enclose_page_content(QPDF& pdf, QPDFObjGen page, std::string_view opening) {
    SaveBalance balance;
    if (const Result<Bytes> content = read_page_content(pdf, page)) balance = save_balance(*content);
    std::string start = "q\n" + std::string(opening);
    // These saves come after the opening, so a surplus Q in the content returns to a state where
    // the opening still applies. For content of a single "Q" the start is two "q": the content
    // pops the inner one and the closing the outer.
    for (std::size_t i = 0; i < balance.unmatched_restores; ++i) start += "q\n";
    std::string closing = "\n";
    // The <= adds the Q for the outer save: content "q q Q" leaves one open and gets two.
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

Status append_page_stream(QPDF& pdf, QPDFObjGen page, ByteView content, const ContentResources& resources,
                          bool enclosed) {
    if (content.empty()) return {};
    return guarded([&]() -> Status {
        if (!enclosed) QV_TRY(isolate_page_content(pdf, page));
        // Read after the isolation, which has just replaced this list; an earlier copy would drop
        // the enclosing streams.
        std::vector<QPDFObjGen> contents = page_content_ids(pdf, page);
        contents.push_back(new_plain_stream(pdf, content).getObjGen());
        set_page_content_ids(pdf, page, contents);
        QPDFObjectHandle dict = QV_TRY(page_dictionary(pdf, page));
        QPDFObjectHandle merged = take_dictionary(resolve_object_copy(pdf, dict.getKey("/Resources")))
                                      .value_or(QPDFObjectHandle::newDictionary());
        QV_TRY(merge_resource_dicts(resources, pdf, merged));
        dict.replaceKey("/Resources", merged);
        return {};
    });
}

}  // namespace qv
