// The project-file reader: a ZIP container with a manifest, a list of sources and their files. Any
// bytes are refused or read, and what is read registers its sources and assets; neither may crash,
// hang or read out of bounds.
#include <cstdint>

#include "source/registry.hpp"
#include "storage/project_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    auto project = read_project(ByteView(data, size));
    if (!project) return 0;
    SourceRegistry sources;
    AssetStore assets;
    (void)register_project(std::move(*project), sources, assets);
    return 0;
}
