/*
 * Starts an output document, holds the sources it reads from and hands out ids for pages about to
 * be placed. Options are settled before construction, and a page's id has to be claimed before its
 * entry joins the output pages.
 */
#include "writer/output_document.hpp"

#include <algorithm>

#include "pdf/document.hpp"
#include "writer/import.hpp"
#include "writer/new_object.hpp"

namespace qv {

OutputDocument::OutputDocument(SourceRegistry& registry_, AssetStore& assets_, ExportOptions options)
    : document(new_document_v17()),
      export_options(std::move(options)),
      registry(registry_),
      assets(assets_) {}

OutputDocument begin_output(SourceRegistry& registry, AssetStore& assets, ExportOptions options) {
    if (options.pdfa) {
        options.sanitize.javascript = true;
        options.sanitize.embedded_files = true;
        options.flatten_forms = true;
    }
    return OutputDocument(registry, assets, std::move(options));
}

Result<HeldSource*> hold_source(OutputDocument& output, const SourceHandle& source) {
    const std::string& id = source->info.id;
    auto held = std::ranges::find_if(output.held_sources, [&](const auto& h) { return h->id == id; });
    if (held != output.held_sources.end()) return held->get();
    auto opened = std::make_unique<HeldSource>(
        HeldSource{id, source, QV_TRY(source->open_document()), std::nullopt, std::nullopt});
    // Growing the vector moves only the owning pointers, so addresses handed out earlier stay
    // valid.
    return output.held_sources.emplace_back(std::move(opened)).get();
}

ObjectId claim_page_id(OutputDocument& output, const HeldSource& source, std::size_t page_index) {
    ObjectId id = reserve_page_id(output, source.id, source.handle->pages.at(page_index).object);
    if (!output.placed_page_ids.insert(id).second) id = new_placeholder(*output.document).getObjGen();
    // The current page count is the index this page will get; a source page placed at 0 and again
    // at 3 keeps 0.
    output.first_placements.try_emplace({source.id, page_index}, output.output_pages.size());
    return id;
}

}  // namespace qv
