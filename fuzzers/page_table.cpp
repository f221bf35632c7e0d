// Opening a PDF as a source: the page table, read from object streams without qpdf's resolving of
// whole streams. The geometry is usable, and every page recorded is, to qpdf reading the same bytes,
// a page and not a node of the tree.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cmath>
#include <cstdint>

#include "check.hpp"
#include "source/source.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    if (size > 1 << 16) return 0;
    Result<Source> source =
        load_source({"fuzz", "fuzz.pdf", std::nullopt, Bytes(data, data + size), std::nullopt});
    if (!source) return 0;
    QV_FUZZ_CHECK(source->page_count() > 0);
    Result<std::unique_ptr<QPDF>> pdf = source->open_document();
    QV_FUZZ_CHECK(pdf.has_value());
    for (const SourcePage& page : source->pages) {
        for (const PageBox& box : {page.media_box, page.crop_box}) {
            QV_FUZZ_CHECK(std::isfinite(box.x0) && std::isfinite(box.y0) && std::isfinite(box.x1) &&
                          std::isfinite(box.y1));
            QV_FUZZ_CHECK(box.width() > 0 && box.height() > 0);
        }
        QV_FUZZ_CHECK(page.crop_box.x0 >= page.media_box.x0 && page.crop_box.x1 <= page.media_box.x1 &&
                      page.crop_box.y0 >= page.media_box.y0 && page.crop_box.y1 <= page.media_box.y1);
        QV_FUZZ_CHECK(page.rotate % 90 == 0 && page.rotate >= 0 && page.rotate < 360);
        try {
            QPDFObjectHandle object = (*pdf)->getObject(page.object);
            QV_FUZZ_CHECK(!object.isDictionary() || !object.getKey("/Kids").isArray());
        } catch (const std::exception&) {
            // qpdf may refuse to read a damaged object; only a page it reads as a tree node is wrong.
        }
    }
    return 0;
}
