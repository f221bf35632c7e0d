/*
 * Looks up, adds and drops entries in the two id maps, under a shared lock for lookups and an
 * exclusive one for changes. Lookups copy the handle while the lock is held, so the caller's copy
 * outlives a later removal. Changes move old handles out of the map and let go of them after
 * unlocking.
 */
#include "source/registry.hpp"

#include <mutex>

namespace qv {

Result<SourceHandle> source_registry_get(const SourceRegistry& registry, std::string_view id) {
    std::shared_lock lock(registry.mutex_);
    auto found = registry.sources_.find(std::string(id));
    if (found == registry.sources_.end()) return fail(EngineError::unknown_source(std::string(id)));
    return found->second;
}

SourceHandle source_registry_insert(SourceRegistry& registry, Source source) {
    auto handle = std::make_shared<const Source>(std::move(source));
    std::string id = handle->info.id;
    // The replaced handle is released after the lock, so a last release never frees under it.
    SourceHandle replaced;
    {
        std::unique_lock lock(registry.mutex_);
        // A new id gets an empty slot here, so replaced stays null.
        SourceHandle& slot = registry.sources_[std::move(id)];
        replaced = std::exchange(slot, handle);
    }
    return handle;
}

void source_registry_release(SourceRegistry& registry, std::span<const std::string> ids) {
    // Declared outside the locked block so that sources are freed after unlocking. An id listed
    // twice is simply not found the second time.
    std::vector<SourceHandle> released;
    {
        std::unique_lock lock(registry.mutex_);
        for (const std::string& id : ids) {
            auto found = registry.sources_.find(id);
            if (found == registry.sources_.end()) continue;
            released.push_back(std::move(found->second));
            registry.sources_.erase(found);
        }
    }
}

Result<SharedBytes> asset_store_get(const AssetStore& store, std::string_view id) {
    std::shared_lock lock(store.mutex_);
    auto found = store.assets_.find(std::string(id));
    if (found == store.assets_.end()) return fail(EngineError::unknown_asset(std::string(id)));
    return found->second;
}

void asset_store_insert(AssetStore& store, std::string id, Bytes bytes) {
    SharedBytes block = share(std::move(bytes));
    // Must be declared before the lock: locals are destroyed in reverse order, so the lock is
    // released first and the old bytes after it.
    SharedBytes replaced;
    std::unique_lock lock(store.mutex_);
    replaced = std::exchange(store.assets_[std::move(id)], std::move(block));
}

}  // namespace qv
