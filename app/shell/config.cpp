/*
 * Decides which window operations and link schemes are granted, and builds the start-up context.
 * The two lookups compare against fixed lists. generated_context passes a ContextJob from its own
 * stack to a second thread, joins it and moves the result out, so its caller sees an ordinary
 * blocking call.
 */
#include "shell/config.hpp"

#include <pthread.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

namespace qv::shell {

std::optional<NativeOp> native_op_named(std::string_view name) {
    // The size has to match the rows: with a row too few, the last entry would have an empty name,
    // which an empty request would match.
    static constexpr std::array<std::pair<std::string_view, NativeOp>, 12> kGranted{{
        {"dialog:open", NativeOp::DialogOpen},
        {"dialog:save", NativeOp::DialogSave},
        {"dialog:message", NativeOp::DialogMessage},
        {"opener:open-path", NativeOp::OpenPath},
        {"opener:open-url", NativeOp::OpenUrl},
        {"opener:reveal", NativeOp::Reveal},
        {"window:set-title", NativeOp::SetTitle},
        {"window:close", NativeOp::CloseWindow},
        {"process:restart", NativeOp::Restart},
        {"updater:source", NativeOp::UpdaterSource},
        {"updater:check", NativeOp::UpdaterCheck},
        {"updater:install", NativeOp::UpdaterInstall},
    }};
    for (const auto& [granted, op] : kGranted)
        if (granted == name) return op;
    return std::nullopt;
}

bool url_in_opener_scope(std::string_view url) {
    static constexpr std::array<std::string_view, 4> kPrefixes{"mailto:", "tel:", "http://", "https://"};
    for (std::string_view prefix : kPrefixes)
        if (url.starts_with(prefix)) return true;
    return false;
}

namespace {

struct ContextJob {
    bool automation;
    // Still empty after the join means failure, whatever the text below says.
    std::optional<AppContext> context;
    std::string failure;
};

AppContext build_context(bool automation) {
    AppContext context;
    context.automation = automation;
    return context;
}

void* run_context_job(void* raw) {
    auto* job = static_cast<ContextJob*>(raw);
    // An exception leaving a thread's function would terminate the process before
    // generated_context could print the reason, so it travels back as text.
    try {
        job->context = build_context(job->automation);
    } catch (const std::exception& e) {
        job->failure = e.what();
    } catch (...) {
        job->failure = "unknown failure";
    }
    return nullptr;
}

}  // namespace

AppContext generated_context(bool automation) {
    ContextJob job{automation, std::nullopt, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, std::size_t{8} << 20);
    pthread_t thread{};
    const int started = pthread_create(&thread, &attr, run_context_job, &job);
    pthread_attr_destroy(&attr);
    if (started != 0) {
        std::fprintf(stderr, "quirevale: unable to create thread with 8MiB stack\n");
        std::exit(101);
    }
    // The job lives in this frame: it may be read, and the frame left, only after the thread has
    // ended.
    pthread_join(thread, nullptr);
    if (!job.context) {
        std::fprintf(stderr, "quirevale: the application configuration failed during creation: %s\n",
                     job.failure.c_str());
        std::exit(101);
    }
    return std::move(*job.context);
}

}  // namespace qv::shell
