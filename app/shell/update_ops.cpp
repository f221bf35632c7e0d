/*
 * Builds the updater and answers the page's calls to it. Whether there is a source is answered on
 * the calling thread; a check or an install moves `reply` into a detached thread, which calls it
 * when the work ends. Without an updater or a source, both answer with an error and start no
 * thread.
 */
#include "shell/update_ops.hpp"

#include <cstdlib>
#include <thread>

#include <nlohmann/json.hpp>

#include "shell/shell.hpp"
#include "update/build_settings.hpp"

namespace qv::shell {

namespace {

using nlohmann::json;

// An unset variable and an empty one look the same to the callers.
std::string environment(const char* name) {
    const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read before threads start
    return value != nullptr ? value : "";
}

}  // namespace

std::shared_ptr<update::Updater> make_updater(const std::filesystem::path& data_dir, bool automation) {
    update::UpdaterOptions options = update::built_options(data_dir / "updates");
    // The address decides for the key and the CA file too: once it is set, both are replaced, with
    // an empty string where their variable is unset.
    if (automation && !environment("QV_TEST_UPDATE_URL").empty()) {
        options.manifest_url = environment("QV_TEST_UPDATE_URL");
        options.public_key = environment("QV_TEST_UPDATE_KEY");
        options.ca_file = environment("QV_TEST_UPDATE_CA");
        // A stand-in for pkexec, which the updater otherwise starts by its full path.
        if (!environment("QV_TEST_UPDATE_INSTALLER").empty())
            options.installer = environment("QV_TEST_UPDATE_INSTALLER");
    }
    return std::make_shared<update::Updater>(std::move(options));
}

void update_source(Shell& shell, const ReplyFn& reply) {
    const std::shared_ptr<update::Updater> updater = shell.updater();
    reply(JsonReply(updater && updater->has_source() ? "true" : "false"));
}

void check_for_update(Shell& shell, ReplyFn reply) {
    std::shared_ptr<update::Updater> updater = shell.updater();
    if (!updater || !updater->has_source()) return reply(ErrorReply(update::kNoSource));
    // The thread shares ownership of the updater and doesn't capture `shell`, so the updater lives
    // until the check is done.
    std::thread([updater, reply = std::move(reply)] {
        auto found = updater->check();
        if (!found) return reply(ErrorReply(found.error()));
        // The outer layer tells a failed check from a finished one, the inner whether a release
        // was found; "null" means none.
        if (!found->has_value()) return reply(JsonReply("null"));
        const update::Release& release = **found;
        reply(JsonReply(
            json{{"version", release.version}, {"date", release.date}, {"body", release.notes}}.dump()));
    }).detach();
}

void install_update(Shell& shell, ReplyFn reply) {
    std::shared_ptr<update::Updater> updater = shell.updater();
    if (!updater || !updater->has_source()) return reply(ErrorReply(update::kNoSource));
    // The event sink is fetched here, on the calling thread, so that the new one needs no `shell`.
    std::thread([updater, events = shell.event_sink(), reply = std::move(reply)] {
        auto installed = updater->install([&events](const update::DownloadProgress& progress) {
            json payload{{"received", progress.received}, {"finished", progress.finished}};
            // A download of unknown length sends a null total.
            payload["total"] = progress.total ? json(*progress.total) : json(nullptr);
            events("update-progress", payload.dump());
        });
        if (!installed) return reply(ErrorReply(installed.error()));
        reply(JsonReply("null"));
    }).detach();
}

}  // namespace qv::shell
