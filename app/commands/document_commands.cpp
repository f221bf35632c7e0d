/*
 * Builds PDFs from a DocumentModel: as bytes, as an exported file, or as a blank document
 * registered as a new source. In an export, the ExportContext carries the progress callback, the
 * cancel query and the recognizer into export_document_file, and progress leaves through
 * state.events. cancel_export only records a request under the export's id; the running export
 * sees it when it calls the context's `cancelled`.
 */
#include "commands/document_commands.hpp"

#include <atomic>
#include <filesystem>
#include <sstream>
#include <utility>

#include "base/hash.hpp"
#include "base/utf8.hpp"
#include "commands/host_commands.hpp"
#include "commands/picture_reader.hpp"

namespace qv {
namespace {

// Each composed page is told to the interface as "export-progress" {"done","total"}; an export with
// an id stops when it is asked to.
ExportContext context_for_export(SharedState& state, const std::optional<std::string>& export_id) {
    ExportContext context{
        state.sources, state.assets, [&events = state.events](std::size_t done, std::size_t total) {
            events.emit("export-progress",
                        "{\"done\":" + std::to_string(done) + ",\"total\":" + std::to_string(total) + "}");
        }};
    // The callback refers to the caller's id and does not copy it, so the string must live as long
    // as the context is used.
    if (export_id)
        context.cancelled = [&cancels = state.cancels, &id = *export_id] { return cancels.requested(id); };
    return context;
}

// Forgets the export's cancel request when it ends, however it ends.
class CancelScope {
  public:
    CancelScope(CancelRequests& cancels, const std::optional<std::string>& id) : cancels_(cancels), id_(id) {}
    ~CancelScope() {
        // A request left behind would stop a later export that uses the same id.
        if (id_) cancels_.forget(*id_);
    }
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

  private:
    CancelRequests& cancels_;
    const std::optional<std::string>& id_;
};

// Reads the pages that an export turns into pictures; while a page is read, "export-progress" says so:
// {"done","total","reading"}, the page's number from 1. Several pages are read at once, each on a
// thread of the export's own.
class ExportRecognizer {
  public:
    // Wraps the context's progress callback to note the latest counts, then passes them on to the
    // old one. The context now points into this object, so it must not be used once the object is
    // gone; `pages` is the total told until the first page reports.
    ExportRecognizer(ExportContext& context, std::size_t pages) : total_(pages) {
        PageProgress told = std::move(context.on_page);
        context.on_page = [this, told = std::move(told)](std::size_t done, std::size_t total) {
            done_ = done;
            total_ = total;
            if (told) told(done, total);
        };
        context.recognizer = &reader_.call();
    }
    // The context's callback and reader_ hold this object's address, which a copy would not carry
    // over.
    ExportRecognizer(const ExportRecognizer&) = delete;
    ExportRecognizer& operator=(const ExportRecognizer&) = delete;

    // Call this before the export starts: events_ is a plain pointer that the reading threads use,
    // and while it is null no reading is told.
    void tell_to(EventChannel& events) { events_ = &events; }

  private:
    void tell_reading(std::size_t position) {
        if (events_ != nullptr)
            events_->emit("export-progress", "{\"done\":" + std::to_string(done_.load()) +
                                                 ",\"total\":" + std::to_string(total_.load()) +
                                                 ",\"reading\":" + std::to_string(position + 1) + "}");
    }

    EventChannel* events_ = nullptr;
    // Atomic because several reading threads may load the counts while page progress stores new
    // ones.
    std::atomic<std::size_t> done_ = 0, total_ = 0;
    // Declared last so that it is destroyed first, while the counts and events_ that its callback
    // uses still exist.
    PictureReader reader_{[this](std::size_t position) { tell_reading(position); }};
};

// A request's numbers say what was wrong with them, before anything is built from them.
Status check_page_side(const char* key, float value) {
    if (value >= min_page_side && value <= max_page_side) return {};  // NaN fails both
    std::ostringstream text;
    text << key << ": " << value << " is not a page side from " << min_page_side << " to " << max_page_side
         << " points";
    return fail(EngineError::invalid_input(text.str()));
}

Status check_export_path(const std::string& path) {
    if (path.empty()) return fail(EngineError::invalid_input("no file was named to export to"));
    std::error_code error;
    // The error code keeps is_directory from throwing. A path that does not exist yet answers
    // false and passes.
    if (std::filesystem::is_directory(path, error))
        return fail(EngineError::invalid_input(path + " is a folder, not a file to export to"));
    return {};
}

}  // namespace

Result<Bytes> render_document(const std::shared_ptr<SharedState>& state, const DocumentModel& doc,
                              ExportOptions options) {
    // The context holds only sources and assets, so this build tells no progress and cannot be
    // cancelled by id.
    BuiltPdf built = QV_TRY(build_document_pdf(doc, std::move(options), {state->sources, state->assets}));
    return std::move(built.bytes);
}

Result<ExportReply> export_document(const std::shared_ptr<SharedState>& state, const DocumentModel& doc,
                                    ExportOptions options, std::string path,
                                    const std::optional<std::string>& export_id) {
    // Stands before the first check so that an export refused for its path also drops its cancel
    // request.
    const CancelScope scope(state->cancels, export_id);
    QV_TRY(check_export_path(path));
    ExportContext context = context_for_export(*state, export_id);
    // The page count is read here because `options` is moved from when the export starts.
    ExportRecognizer recognizer(context, options.pages ? options.pages->size() : doc.pages.size());
    recognizer.tell_to(state->events);
    const std::string target = QV_TRY(checked_path(path));
    ExportedFile file = QV_TRY(export_document_file(doc, std::move(options), target, context));
    // The reply names the path as the caller gave it, not the checked form that was written to.
    return ExportReply{std::move(file.report), std::move(file.verify), std::move(path), file.validated};
}

void cancel_export(SharedState& state, const std::string& export_id) {
    state.cancels.request(export_id);
}

Result<JsonText> blank_source(const std::shared_ptr<SharedState>& state, float width, float height,
                              std::uint64_t pages) {
    QV_TRY(check_page_side("width", width));
    QV_TRY(check_page_side("height", height));
    // Checked before the resize below, so that an excessive count is refused without allocating
    // its pages.
    if (pages > max_document_pages)
        return fail(EngineError::invalid_input("pages: " + std::to_string(pages) + " is more than the " +
                                               std::to_string(max_document_pages) +
                                               " pages a document may hold"));
    DocumentModel document;
    document.id = document.name = "blank";
    // A request for 0 pages gives one page. The ids are the positions as text, so 3 pages get "0",
    // "1" and "2".
    document.pages.resize(std::max<std::uint64_t>(pages, 1));
    for (std::size_t k = 0; k < document.pages.size(); ++k) {
        document.pages[k].id = std::to_string(k);
        document.pages[k].source = BlankPage{width, height};
    }
    BuiltPdf built = QV_TRY(build_document_pdf(document, ExportOptions{}, {state->sources, state->assets}));
    // The finished bytes are loaded like any other source, under a fresh random id, and the reply
    // is built from the info of the registered entry.
    Source source =
        QV_TRY(load_source({new_random_id(), "new.pdf", std::nullopt, std::move(built.bytes), std::nullopt}));
    return build_source_info_reply(source_registry_insert(state->sources, std::move(source))->info);
}

}  // namespace qv
