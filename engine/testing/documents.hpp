#pragma once
// Documents opened, built and placed the way the engine does it: a parsed document on its bytes, a
// source of the registry, and an output document with source pages placed as they are.

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "source/registry.hpp"
#include "source/source.hpp"
#include "writer/output_document.hpp"

namespace qv::test {

// A document on its own copy of the bytes, which it keeps alive.
struct TestDocument {
    Bytes bytes;
    std::unique_ptr<QPDF> pdf;

    QPDF& operator*() { return *pdf; }
    QPDF* operator->() { return pdf.get(); }
};

TestDocument open_test_document(Bytes bytes);
TestDocument open_objects(const std::vector<std::string>& bodies, std::string_view trailer_extra = {});

// A source with that id over the bytes, its page records read as opening a source reads them but
// with US Letter boxes, without the checks of opening (for files that opening would refuse).
SourceHandle make_source(const std::string& id, Bytes bytes);

// The file opened as a user's file is and registered under `id`; answers the id.
std::string add_source(SourceRegistry& registry, Bytes bytes, const std::string& id = "src");

// Places a source page in the output as it is: what the page export does before it changes anything.
void place_page(OutputDocument& output, const SourceHandle& source, std::size_t index);

// A test that builds output documents over its own registry and asset store.
struct OutputTest : ::testing::Test {
    SourceRegistry registry;
    AssetStore assets;

    OutputDocument output(ExportOptions options = {}) {
        return begin_output(registry, assets, std::move(options));
    }
};

}  // namespace qv::test
