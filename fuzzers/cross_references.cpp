// The links from mentions of exhibits, over any bytes: the first pages searched for labels in both
// orders. Nothing found leaves the bytes as they were; links found are saved into a file that opens
// again with the same pages, each searched page holding at least its new links.
#include <cstdint>

#include <qpdf/QPDF.hh>

#include "check.hpp"
#include "crossref/cross_references.hpp"
#include "pdf/document.hpp"
#include "writer/page_access.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    if (size > 1 << 16) return 0;
    const Bytes bytes(data, data + size);
    const CrossRefRequest request{
        {0, 1, 2, 1000},
        {{"נספח", "3", 1}, {"Exhibit", "1", 0}, {"נספח", "יב", 2}, {"\"", "1", 0}, {"x", "y", 99}},
        (size & 1) != 0};
    const auto linked = link_cross_references(bytes, request);
    if (!linked) return 0;
    if (linked->links == 0) {
        QV_FUZZ_CHECK(linked->bytes == bytes);
        return 0;
    }
    auto before = open_document(bytes, "fuzz");
    auto after = open_document(linked->bytes, "fuzz");
    QV_FUZZ_CHECK(before && after);
    try {
        const auto pages = (*after)->getAllPages();
        QV_FUZZ_CHECK(pages.size() == (*before)->getAllPages().size());
        std::size_t annotations = 0;
        for (std::size_t i = 0; i < pages.size() && i < 3; ++i)
            annotations += page_annotation_refs(**after, pages[i].getObjGen()).size();
        QV_FUZZ_CHECK(annotations >= linked->links);
    } catch (const std::exception&) {
        QV_FUZZ_CHECK(false);  // what we saved must read back
    }
    return 0;
}
