#pragma once
// Small PDFs of text pages built with qpdf, for the tests of the writer and of the export; what else
// they need comes from the test-support library.

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <string>

#include "base/bytes.hpp"
#include "testing/documents.hpp"
#include "testing/files.hpp"
#include "testing/programs.hpp"

namespace qv::test {

// A document under construction: pages with one line of Helvetica text each.
class PdfBuilder {
  public:
    PdfBuilder() {
        pdf_.emptyPDF();
        font_ = pdf_.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    }

    QPDF& pdf() { return pdf_; }

    // A page that shows `text`; its index is the number of pages before it.
    QPDFObjectHandle add_page(const std::string& text) {
        QPDFObjectHandle content = pdf_.newStream("BT /F1 12 Tf 72 720 Td (" + text + ") Tj ET\n");
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", QPDFObjectHandle::newDictionary());
        resources.getKey("/Font").replaceKey("/F1", font_);
        QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>");
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", content);
        QPDFObjectHandle added = pdf_.makeIndirectObject(page);
        pdf_.addPage(added, false);
        return pdf_.getAllPages().back();
    }

    QPDFObjectHandle page(int index) { return pdf_.getAllPages().at(index); }

    QPDFObjectHandle indirect(const std::string& object) {
        return pdf_.makeIndirectObject(QPDFObjectHandle::parse(&pdf_, object));
    }

    void add_annotation(int page_index, QPDFObjectHandle annotation) {
        QPDFObjectHandle page = this->page(page_index);
        if (!page.getKey("/Annots").isArray()) page.replaceKey("/Annots", QPDFObjectHandle::newArray());
        page.getKey("/Annots").appendItem(annotation);
    }

    Bytes save() {
        QPDFWriter writer(pdf_);
        writer.setOutputMemory();
        writer.setCompressStreams(false);
        writer.write();
        auto buffer = writer.getBufferSharedPointer();
        return Bytes(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
    }

  private:
    QPDF pdf_;
    QPDFObjectHandle font_;
};

}  // namespace qv::test
