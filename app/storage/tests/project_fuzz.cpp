// The project-file reader on any bytes. fuzz_one is the body of a libFuzzer target; the test below
// replays damaged copies of a real project through it, so the findings of a fuzzing run stay caught.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "storage/project_file.hpp"
#include "storage/tests/support.hpp"

namespace qv {

// Any answer will do; crashing, hanging or reading out of bounds will not.
int fuzz_one(const std::uint8_t* data, std::size_t size) {
    const auto project = read_project(ByteView(data, size));
    if (project) {
        SourceRegistry sources;
        AssetStore assets;
        (void)register_project(std::move(*project), sources, assets);
    }
    return 0;
}

namespace {

using namespace storage_test;

TEST(ProjectFuzz, DamagedCopiesOfAProjectAreAnsweredAndNeverCrash) {
    const fs::path folder = fresh_folder();
    SourceRegistry registry;
    AssetStore store;
    source_registry_insert(registry, load_source({"s1", "a.pdf", {}, test::one_page_pdf(), {}}).value());
    asset_store_insert(store, "a1", to_bytes("asset"));
    const fs::path project = folder / "seed.qvale";
    const json::Value manifest = json::parse_json_value(R"({"docs":[{"pages":[1,2,3]}]})").value();
    const std::vector<std::string> sources{"s1"};
    const std::vector<std::string> assets{"a1"};
    ASSERT_TRUE(save_project_file(project, {manifest, sources, assets}, registry, store));
    const Bytes seed = read_whole_file(project).value();
    ASSERT_TRUE(read_project(seed));

    std::size_t loaded = 0;
    for (std::size_t at = 0; at < seed.size(); ++at) {
        Bytes copy = seed;
        copy[at] ^= static_cast<std::uint8_t>(0x01 << (at % 8));
        fuzz_one(copy.data(), copy.size());
        loaded += read_project(copy).has_value();
        fuzz_one(seed.data(), at);  // every truncation
    }
    // The flips that land where nothing is checked (a file's attributes, say) still load.
    EXPECT_LT(loaded, seed.size() / 2);
}

}  // namespace
}  // namespace qv
