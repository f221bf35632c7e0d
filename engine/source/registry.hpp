#pragma once
// The open sources by id, and the stored image assets by id. Each lookup or insertion holds the lock
// only for the map operation and never across file input and output; the handles and byte blocks it
// gives stay valid after the entry is replaced or released.

#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/bytes.hpp"
#include "base/result.hpp"
#include "source/source.hpp"

namespace qv {

class SourceRegistry {
  public:
    SourceRegistry() = default;
    SourceRegistry(const SourceRegistry&) = delete;
    SourceRegistry& operator=(const SourceRegistry&) = delete;

  private:
    friend Result<SourceHandle> source_registry_get(const SourceRegistry&, std::string_view);
    friend SourceHandle source_registry_insert(SourceRegistry&, Source);
    friend void source_registry_release(SourceRegistry&, std::span<const std::string>);

    mutable std::shared_mutex mutex_;
    std::unordered_map<std::string, SourceHandle> sources_;
};

// The source registered under `id`, or UnknownSource.
Result<SourceHandle> source_registry_get(const SourceRegistry& registry, std::string_view id);

// Registers the source under its info's id, replacing whatever had that id, and answers its handle.
SourceHandle source_registry_insert(SourceRegistry& registry, Source source);

// Drops the registry's handles of these ids; ids not registered are ignored.
void source_registry_release(SourceRegistry& registry, std::span<const std::string> ids);

class AssetStore {
  public:
    AssetStore() = default;
    AssetStore(const AssetStore&) = delete;
    AssetStore& operator=(const AssetStore&) = delete;

  private:
    friend Result<SharedBytes> asset_store_get(const AssetStore&, std::string_view);
    friend void asset_store_insert(AssetStore&, std::string, Bytes);

    mutable std::shared_mutex mutex_;
    std::unordered_map<std::string, SharedBytes> assets_;
};

// The asset's bytes (an image file, as stored), or UnknownAsset.
Result<SharedBytes> asset_store_get(const AssetStore& store, std::string_view id);

// Stores the bytes under `id`, replacing any asset with that id.
void asset_store_insert(AssetStore& store, std::string id, Bytes bytes);

}  // namespace qv
