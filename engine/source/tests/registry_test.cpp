/*
 * Checks the two keyed stores, SourceRegistry for loaded sources and AssetStore for byte blocks.
 * Both hand out shared handles, so replacing or releasing an entry must not disturb a handle taken
 * earlier. The last test uses one registry from several threads at once.
 */
#include <gtest/gtest.h>

#include <thread>

#include "fixtures.hpp"
#include "source/registry.hpp"

namespace qv {
namespace {

using namespace qv::test;

Source loaded(const std::string& id) {
    return load_source({id, "a.pdf", std::nullopt, one_page_pdf(), std::nullopt}).value();
}

TEST(SourceRegistry, LookupsInsertionsAndReleases) {
    SourceRegistry registry;
    EXPECT_EQ(source_registry_get(registry, "nope").error(), EngineError::unknown_source("nope"));
    const SourceHandle first = source_registry_insert(registry, loaded("s1"));
    EXPECT_EQ(source_registry_get(registry, "s1").value(), first);

    // Replacing keeps the old handle alive for whoever holds it.
    const SourceHandle second = source_registry_insert(registry, loaded("s1"));
    EXPECT_NE(first, second);
    EXPECT_EQ(source_registry_get(registry, "s1").value(), second);
    EXPECT_EQ(first->page_count(), 1u);

    // The list mixes a known id with an unknown one; releasing the unknown one must do no harm.
    const std::vector<std::string> ids{"s1", "unknown"};
    source_registry_release(registry, ids);
    EXPECT_FALSE(source_registry_get(registry, "s1").has_value());
    EXPECT_TRUE(second->open_document().has_value());  // the handle outlives the registry entry
}

TEST(AssetStore, StoresAndReplacesBlocks) {
    AssetStore store;
    EXPECT_EQ(asset_store_get(store, "a").error(), EngineError::unknown_asset("a"));
    asset_store_insert(store, "a", Bytes{1, 2});
    const SharedBytes old = asset_store_get(store, "a").value();
    asset_store_insert(store, "a", Bytes{3});
    // The block fetched before the replacement still holds its old contents.
    EXPECT_EQ(*old, (Bytes{1, 2}));
    EXPECT_EQ(*asset_store_get(store, "a").value(), Bytes{3});
}

TEST(SourceRegistry, ConcurrentLookupsAndInsertions) {
    SourceRegistry registry;
    // Parsed once and copied in the threads, so their time goes into the registry and not into
    // loading.
    const Source prototype = loaded("x");
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                Source copy = prototype;
                // Ids wrap over s0 to s6, so all threads keep replacing the same seven entries.
                copy.info.id = "s" + std::to_string((t * 200 + i) % 7);
                source_registry_insert(registry, std::move(copy));
                (void)source_registry_get(registry, "s3");
            }
        });
    // Destroying a jthread joins it, so the insertions are finished before the final lookups.
    threads.clear();
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(source_registry_get(registry, "s" + std::to_string(i)).has_value());
}

}  // namespace
}  // namespace qv
