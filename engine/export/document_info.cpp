/*
 * Builds the information dictionary in layers, where a later value replaces an earlier one under
 * the same key: the first held source, then the user's edits, then the entries about this export.
 * With metadata sanitizing on, the first and last layers are skipped.
 */
#include "export/document_info.hpp"

#include <string>

#include "export/pdf_values.hpp"
#include "pdf/objects.hpp"

namespace qv {

QPDFObjectHandle document_info(OutputDocument& output, std::string_view now) {
    const ExportOptions& options = output.export_options;
    QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
    auto set_text = [&](const char* key, const std::string& text) {
        if (!text.empty()) info.replaceKey(key, text_string_object(text));
    };
    auto set_edit = [&](const char* key, const std::optional<std::string>& text) {
        if (text) set_text(key, *text);
    };
    if (!options.sanitize.metadata && !output.held_sources.empty()) {
        QPDF& first = *output.held_sources.front()->pdf;
        for (const char* key : {"/Title", "/Author", "/Subject", "/Keywords", "/Creator", "/CreationDate"})
            set_text(key, info_text(first, key));
    }
    if (options.metadata) {
        set_edit("/Title", options.metadata->title);
        set_edit("/Author", options.metadata->author);
        set_edit("/Subject", options.metadata->subject);
        set_edit("/Keywords", options.metadata->keywords);
    }
    // A copy cleaned of its metadata says neither what wrote it nor when: only what the user typed.
    if (options.sanitize.metadata) return info;
    info.replaceKey("/Producer", QPDFObjectHandle::newString("Quirevale"));
    // The text of now goes in unchanged, so the caller must pass it already in PDF date form.
    info.replaceKey("/ModDate", QPDFObjectHandle::newString(std::string(now)));
    // A creation date taken from the source is kept; only a document without one counts as created
    // now.
    if (!info.hasKey("/CreationDate"))
        info.replaceKey("/CreationDate", QPDFObjectHandle::newString(std::string(now)));
    return info;
}

}  // namespace qv
