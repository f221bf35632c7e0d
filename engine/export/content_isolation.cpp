#include "export/content_isolation.hpp"

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "pdf/streams.hpp"

#include "writer/new_object.hpp"
#include "writer/page_access.hpp"

namespace qv {

int unclosed_saves(std::string_view content) {
    auto input = std::make_shared<BufferInputSource>("content", std::string(content));
    QPDFTokenizer tokenizer;
    tokenizer.allowEOF();
    int depth = 0;
    try {
        for (;;) {
            const QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true);
            if (token.getType() == QPDFTokenizer::tt_eof) break;
            if (token.getType() != QPDFTokenizer::tt_word) continue;
            const std::string& word = token.getValue();
            if (word == "q")
                ++depth;
            else if (word == "Q" && depth > 0)
                --depth;
            else if (word == "ID")
                tokenizer.expectInlineImage(input);
        }
    } catch (const std::exception&) {
        return depth;  // a broken tail: the saves counted so far are what a reader would have applied
    }
    return depth;
}

Status isolate_page_content(QPDF& pdf, QPDFObjGen page) {
    QPDFObjectHandle dict = pdf.getObject(page);
    if (!dict.isDictionary())
        return fail(EngineError::pdf("page object " + page.unparse(' ') + " is not a dictionary"));
    int open = 0;
    if (const Result<Bytes> content = read_page_content(pdf, page)) open = unclosed_saves(as_chars(*content));
    std::string closing = "\n";
    for (int i = 0; i <= open; ++i) closing += "Q\n";
    std::vector<QPDFObjGen> ids{new_plain_stream(pdf, to_bytes("q\n")).getObjGen()};
    for (const QPDFObjGen id : page_content_ids(pdf, page)) ids.push_back(id);
    ids.push_back(new_plain_stream(pdf, to_bytes(closing)).getObjGen());
    set_page_content_ids(pdf, page, ids);
    return {};
}

}  // namespace qv
