// The command table: every command the window and the driver answer, and nothing else. A name
// that is not here answers "Command {} not found".
//
// To add a command, write its function with the parameters it needs (see command.hpp: the state,
// then one parameter per argument key, read in order; the result becomes the reply), declare it in
// a header of its module, and add one entry below:
//
//     sync<source_info>("source_info", "id"),                  short: runs on the delivering thread
//     worker<open_paths>("open_paths", "paths", "password"),   long: body on a 256 MiB worker thread
//     pool<list_fonts>("list_fonts").with_fallback("[]").without_turn(),      long: body on its task thread
//
// Long calls take turns, at most one body per core at once (job_runner.hpp), except those marked
// `without_turn()`: small, bounded work that must answer while recognitions and exports run.
//
// Short commands first, then the long ones; a name is matched exactly, case included.

#include <algorithm>

#include "commands/annex_commands.hpp"
#include "commands/command.hpp"
#include "commands/decoration_commands.hpp"
#include "commands/document_commands.hpp"
#include "commands/font_commands.hpp"
#include "commands/host_commands.hpp"
#include "commands/inspect_commands.hpp"
#include "commands/project_commands.hpp"
#include "commands/scan_commands.hpp"
#include "commands/settings_commands.hpp"
#include "commands/signature_commands.hpp"
#include "commands/source_commands.hpp"

namespace qv {
namespace {

const Command commands[] = {
    sync<app_info>("app_info"),
    sync<startup_files>("startup_files"),
    sync<source_info>("source_info", "id"),
    sync<source_bytes>("source_bytes", "id"),
    sync<asset_bytes>("asset_bytes", "id"),
    sync<write_text>("write_text", "path", "text"),
    sync<add_asset>("add_asset"),
    sync<release_sources>("release_sources", "ids"),
    sync<load_settings>("load_settings"),
    sync<save_settings>("save_settings", "settings"),
    sync<write_bytes>("write_bytes"),
    sync<font_bytes>("font_bytes", "fontId"),
    sync<decorations_preview>("decorations_preview", "decorations", "pageIndex", "pageCount", "width",
                              "height", "name"),
    sync<list_versions>("list_versions", "projectPath"),
    sync<list_autosaves>("list_autosaves"),
    sync<discard_autosave>("discard_autosave", "key"),
    sync<list_signatures>("list_signatures"),
    sync<save_signature>("save_signature", "signature"),
    sync<delete_signature>("delete_signature", "id"),
    sync<cancel_export>("cancel_export", "exportId"),

    worker<open_paths>("open_paths", "paths", "password"),
    worker<reload_source>("reload_source", "id", "path"),
    worker<images_to_source>("images_to_source", "paths", "options", "name"),
    worker<add_asset_from_path>("add_asset_from_path", "path", "removeBg"),
    worker<blank_source>("blank_source", "width", "height", "pages"),
    worker<export_document>("export_document", "doc", "options", "path", "exportId"),
    worker<render_document>("render_document", "doc", "options"),
    pool<list_fonts>("list_fonts").with_fallback("[]"),
    pool<text_preview>("text_preview", "props", "width").with_fallback("null").without_turn(),
    worker<save_project>("save_project", "path", "manifest", "sourceIds", "assetIds"),
    worker<load_project>("load_project", "path", "passwords"),
    worker<autosave>("autosave", "key", "manifest", "sourceIds", "assetIds"),
    worker<inspect_source>("inspect_source", "id"),
    worker<page_text>("page_text", "id", "page"),
    worker<pages_with_text>("pages_with_text", "id"),
    worker<content_bounds>("content_bounds", "sourceId", "pageIndex"),
    pool<file_info>("file_info", "path", "hash").without_turn(),
    worker<straighten_page>("straighten_page", "sourceId", "pageIndex"),
    worker<ocr_page>("ocr_page", "sourceId", "pageIndex", "lang"),
    pool<ocr_languages>("ocr_languages").without_turn(),
    pool<install_ocr_language>("install_ocr_language", "tag").without_turn(),
    worker<annex_preflight>("annex_preflight", "input", "checkBlank"),
    worker<annex_build_preview>("annex_build_preview", "input"),
    worker<annex_export>("annex_export", "input", "path", "csv", "replace"),
};

}  // namespace

std::span<const Command> command_table() {
    return commands;
}

const Command* find_command(std::string_view name) {
    const auto found = std::ranges::find(commands, name, &Command::name);
    return found == std::end(commands) ? nullptr : &*found;
}

}  // namespace qv
