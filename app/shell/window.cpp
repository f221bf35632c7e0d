/*
 * Builds the GTK window around one WebKit view and carries events from the program to the page
 * inside it. The constructor restores the window's size, connects the signal handlers and starts
 * the page load, which waits for a request filter to be found or compiled. Events become scripts
 * that wait in pending_scripts_ until a finished load sets page_ready_. Closing takes two steps:
 * the page is asked first, and close_for_real then lets the window go. Callbacks that may run
 * after the Shell is gone hold alive_, whose pointer the destructor clears.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "base/utf8.hpp"
#include "commands/error_text.hpp"
#include "shell/shell.hpp"
#include "shell/web_view_settings.hpp"

namespace qv::shell {

std::string compact_json(const nlohmann::json& value) {
    // Bytes that are not valid UTF-8 become the replacement character; with the default handler,
    // dump would throw on them.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

// The work area of the monitor the window opens on: the primary one, else the first.
WorkArea opening_work_area() {
    GdkDisplay* display = gdk_display_get_default();
    // An empty result, 0 by 0, means that the area is unknown: least_size and opening_size then
    // leave the sizes as they are.
    if (display == nullptr) return {};
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) return {};
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    return {area.width, area.height};
}

}  // namespace

// size_ is filled before the handlers that compare against it are connected, and the load comes
// last, once the scheme, the view and its policy handler are in place.
Shell::Shell(GtkApplication* app, AppContext context, CommandHandler commands, AssetLookup assets,
             const std::filesystem::path& data_dir)
    : context_(std::move(context)),
      commands_(std::move(commands)),
      assets_(std::move(assets)),
      window_state_(data_dir / "window.json"),
      web_folder_(data_dir / "web"),
      alive_(std::make_shared<Shell*>(this)) {
    web_context_ = new_web_context(web_folder_);
    WebKitWebContext* web_context = web_context_.get();
    webkit_web_context_register_uri_scheme(web_context, kScheme, &Shell::on_scheme_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
    // Automation needs this permission and also the view's is-controlled-by-automation, which
    // WebKit accepts only while the view is constructed.
    if (context_.automation) {
        webkit_web_context_set_automation_allowed(web_context, TRUE);
        g_signal_connect(web_context, "automation-started", G_CALLBACK(&Shell::on_automation_started), this);
    }

    const WindowSettings& w = context_.window;
    window_ = GTK_WINDOW(gtk_application_window_new(app));
    gtk_window_set_title(window_, w.title.c_str());
    const WorkArea area = opening_work_area();
    size_ = opening_size(read_window_size(window_state_), w, area);
    gtk_window_set_default_size(window_, size_.width, size_.height);
    const WorkArea least = least_size(w, area);
    GdkGeometry limits{};
    limits.min_width = least.width;
    limits.min_height = least.height;
    gtk_window_set_geometry_hints(window_, nullptr, &limits, GDK_HINT_MIN_SIZE);
    if (w.centred) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    // size_.maximized is already true at this point, so on_configure does not record the maximized
    // dimensions over the size to go back to.
    if (size_.maximized) gtk_window_maximize(window_);
    g_signal_connect(window_, "configure-event", G_CALLBACK(&Shell::on_configure), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(&Shell::on_window_state), this);
    g_autoptr(GdkPixbuf) icon =
        gdk_pixbuf_new_from_resource("/com/family/quirevale/quirevale-256.png", nullptr);
    if (icon != nullptr) gtk_window_set_icon(window_, icon);

    const GObjectPtr<WebKitSettings> settings = new_web_settings(context_.automation);
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "settings",
                                         settings.get(), "is-controlled-by-automation",
                                         context_.automation ? TRUE : FALSE, nullptr));

    g_signal_connect(view_, "decide-policy", G_CALLBACK(&Shell::on_decide_policy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(&Shell::on_load_changed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&Shell::on_web_process_terminated), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(&Shell::on_delete), this);
    // The four handlers follow one drag: motion announces it, leave withdraws it, drop asks for
    // the data and data delivers the paths. They run before WebKit's own handlers and so decide
    // what WebKit sees of the drag.
    if (w.report_file_drops) {
        g_signal_connect(view_, "drag-motion", G_CALLBACK(&Shell::on_drag_motion), this);
        g_signal_connect(view_, "drag-leave", G_CALLBACK(&Shell::on_drag_leave), this);
        g_signal_connect(view_, "drag-drop", G_CALLBACK(&Shell::on_drag_drop), this);
        g_signal_connect(view_, "drag-data-received", G_CALLBACK(&Shell::on_drag_data), this);
    }

    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    filter_requests_then_load();
    gtk_widget_show_all(GTK_WIDGET(window_));
}

namespace {

// Carried through the asynchronous load and, if there is one, the save; the last callback to run
// frees it. The shared pointer tells that callback whether the Shell still exists.
struct FilterSaving {
    std::shared_ptr<Shell*> shell;
    GObjectPtr<WebKitUserContentFilterStore> store;
    std::string name;
};

// The stored filter is named by its rules, so a start finds the one it would compile, and a build
// with other rules compiles its own.
std::string filter_name() {
    std::uint64_t hash = 14695981039346656037ULL;  // 64-bit FNV-1a
    // The cast keeps bytes above 127 from being sign-extended, which would disturb the upper bits
    // of the hash.
    for (const char* c = kRequestFilterRules; *c != 0; ++c)
        hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ULL;
    char text[32];
    std::snprintf(text, sizeof text, "network-%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace

// The filter is in place before the page loads, so that no request of the page comes before it: the
// one compiled at an earlier start is loaded, and only when there is none is it compiled (a few
// milliseconds). Should both fail, the page still loads, under its policy alone.
void Shell::filter_requests_then_load() {
    // The common end of both paths: with or without a filter it goes on to load_page, unless the
    // Shell has been destroyed in the meantime and its view must not be touched.
    static constexpr auto use = [](FilterSaving& with, WebKitUserContentFilter* filter, const GError* error) {
        Shell* shell = *with.shell;
        if (shell == nullptr) return;
        if (filter != nullptr)
            webkit_user_content_manager_add_filter(webkit_web_view_get_user_content_manager(shell->view_),
                                                   filter);
        else
            std::fprintf(stderr, "quirevale: the request filter could not be made: %s\n",
                         error != nullptr ? error->message : "unknown error");
        shell->load_page();
    };
    static constexpr GAsyncReadyCallback saved = [](GObject* store, GAsyncResult* result, gpointer raw) {
        const std::unique_ptr<FilterSaving> with(static_cast<FilterSaving*>(raw));
        g_autoptr(GError) error = nullptr;
        g_autoptr(WebKitUserContentFilter) filter = webkit_user_content_filter_store_save_finish(
            WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error);
        use(*with, filter, error);
    };
    static constexpr GAsyncReadyCallback loaded = [](GObject* store, GAsyncResult* result, gpointer raw) {
        // Owns the struct until the release below, so the early return with a found filter frees
        // it too. A load that fails for whatever reason leads to the compile, and its error is not
        // reported.
        std::unique_ptr<FilterSaving> with(static_cast<FilterSaving*>(raw));
        g_autoptr(GError) missing = nullptr;
        g_autoptr(WebKitUserContentFilter) found = webkit_user_content_filter_store_load_finish(
            WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &missing);
        if (found != nullptr) return use(*with, found, nullptr);
        // The bytes are not copied, so the rules must stay in memory until the save has finished.
        g_autoptr(GBytes) rules = g_bytes_new_static(kRequestFilterRules, std::strlen(kRequestFilterRules));
        FilterSaving* handed = with.release();  // the save's callback owns it now
        webkit_user_content_filter_store_save(handed->store.get(), handed->name.c_str(), rules, nullptr,
                                              saved, handed);
    };
    const std::filesystem::path folder = web_folder_ / "cache" / "request-filter";
    auto* saving = new FilterSaving{
        alive_,
        GObjectPtr<WebKitUserContentFilterStore>(webkit_user_content_filter_store_new(folder.c_str())),
        filter_name()};
    webkit_user_content_filter_store_load(saving->store.get(), saving->name.c_str(), nullptr, loaded, saving);
}

void Shell::load_page() {
    const std::string page = std::string(kPageRoot) + context_.window.page;
    webkit_web_view_load_uri(view_, page.c_str());
}

// The window and its view are gone with the application by now; the web context outlives them.
Shell::~Shell() {
    *alive_ = nullptr;
    // The timer holds a bare pointer to this object and must not fire after it is gone. The write
    // it would have made is done by store_size instead, except for a size that is not positive,
    // which read_window_size would refuse anyway.
    if (size_timer_ != 0) g_source_remove(size_timer_);
    if (size_.width > 0 && size_.height > 0) store_size();
}

// Losing the size only costs the next start its size; it is said, not shown.
void Shell::store_size() const {
    if (Status stored = write_window_size(window_state_, size_); !stored)
        std::fprintf(stderr, "quirevale: the window's size is not remembered: %s\n",
                     error_text(stored.error()).c_str());
}

// Written once the size has settled, so that a drag does not write the file at every step, and
// before the program ends in any way its window does not see.
void Shell::remember_size_soon() {
    // Each call starts the wait again: changes at 0, 200 and 400 ms give one write at about 900
    // ms.
    if (size_timer_ != 0) g_source_remove(size_timer_);
    size_timer_ = g_timeout_add(
        500,
        [](gpointer raw) -> gboolean {
            auto* self = static_cast<Shell*>(raw);
            // The source ends with this call; a stale id would make the next remember_size_soon,
            // or the destructor, remove a source that no longer exists.
            self->size_timer_ = 0;
            self->store_size();
            return G_SOURCE_REMOVE;
        },
        this);
}

gboolean Shell::on_configure(GtkWidget*, GdkEventConfigure*, gpointer raw) {
    auto* self = static_cast<Shell*>(raw);
    // A maximised window keeps the size it will go back to.
    if (self->size_.maximized) return FALSE;
    // Starting from the old value keeps maximized as it is, so only width and height are compared.
    // Configure events also come when the window merely moves, and those stop at the comparison.
    WindowSize now = self->size_;
    gtk_window_get_size(self->window_, &now.width, &now.height);
    if (now == self->size_) return FALSE;
    self->size_ = now;
    self->remember_size_soon();
    return FALSE;
}

gboolean Shell::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer raw) {
    auto* self = static_cast<Shell*>(raw);
    const bool maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    // The event reports other states too, such as focus; only a change of the maximized bit is
    // recorded.
    if (maximized == self->size_.maximized) return FALSE;
    self->size_.maximized = maximized;
    self->remember_size_soon();
    return FALSE;
}

namespace {

struct QueuedEvent {
    std::shared_ptr<Shell*> shell;
    std::string name;
    std::string payload_json;
};

gboolean deliver_queued_event(gpointer raw) {
    const std::unique_ptr<QueuedEvent> event(static_cast<QueuedEvent*>(raw));
    if (Shell* shell = *event->shell) shell->emit_json(event->name, event->payload_json);
    return G_SOURCE_REMOVE;
}

}  // namespace

// g_main_context_invoke runs the delivery in the default main context: at once if the caller
// already owns it, otherwise from the main loop. The name is copied because its view may not last
// that long, and a sink that outlives the Shell finds a null pointer and drops the event.
EventSink Shell::event_sink() const {
    return [alive = alive_](std::string_view name, std::string payload_json) {
        auto* event = new QueuedEvent{alive, std::string(name), std::move(payload_json)};
        g_main_context_invoke(nullptr, deliver_queued_event, event);
    };
}

void Shell::emit(std::string_view name, const nlohmann::json& payload) {
    emit_json(name, compact_json(payload));
}

void Shell::emit_json(std::string_view name, std::string_view payload_json) {
    // The interface may not have set its receiver yet when the page has loaded: it then finds the
    // events in __quirevalePending.
    std::string script =
        "(function(n,p){var f=window.__quirevaleEvent;if(typeof f==='function')f(n,p);"
        "else(window.__quirevalePending=window.__quirevalePending||[]).push([n,p]);})(";
    // The name becomes a quoted string, while the payload goes in as it stands and must already be
    // valid JSON. For emit("close-requested", nullptr) the arguments read "close-requested",null.
    script += compact_json(std::string(name));
    script += ',';
    script += payload_json;
    script += ");";
    pending_scripts_.push_back(std::move(script));
    // A script joins the queue even when the page is ready, so events leave in the order they were
    // emitted.
    if (page_ready_) flush_events();
}

void Shell::flush_events() {
    for (const std::string& script : pending_scripts_)
        webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                            nullptr, nullptr, nullptr, nullptr, nullptr);
    pending_scripts_.clear();
}

void Shell::present() {
    gtk_window_deiconify(window_);
    gtk_window_present(window_);
}

void Shell::set_title(const std::string& title) {
    gtk_window_set_title(window_, title.c_str());
}

// may_close_ must be set before the close: gtk_window_close leads to on_delete again, which would
// otherwise ask the page once more and keep the window open.
void Shell::close_for_real() {
    may_close_ = true;
    gtk_window_close(window_);
}

void Shell::request_restart() {
    restart_ = true;
    close_for_real();
}

gboolean Shell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer) {
    // A response decision is not a navigation decision, so it has to leave before the cast below;
    // FALSE hands it to WebKit's default handling.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string_view target = uri != nullptr ? uri : "";
    // The window only ever shows the embedded interface; new windows are never opened.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        (target.starts_with(kPageRoot) || target == "about:blank"))
        return FALSE;
    std::fprintf(stderr, "quirevale: refused to open %.*s in the window\n", static_cast<int>(target.size()),
                 target.data());
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void Shell::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer raw) {
    auto* self = static_cast<Shell*>(raw);
    // A new load replaces the page, so events wait again until it has finished. Only an address
    // under kPageRoot counts: after about:blank, which on_decide_policy also lets through, the
    // queue stays as it is.
    if (event == WEBKIT_LOAD_STARTED) self->page_ready_ = false;
    if (event != WEBKIT_LOAD_FINISHED) return;
    const char* uri = webkit_web_view_get_uri(view);
    if (uri == nullptr || !std::string_view(uri).starts_with(kPageRoot)) return;
    self->page_ready_ = true;
    self->flush_events();
}

gboolean Shell::on_delete(GtkWidget*, GdkEvent*, gpointer raw) {
    auto* self = static_cast<Shell*>(raw);
    // Without a loaded interface nobody could agree, and the window must still close.
    if (self->may_close_ || !self->page_ready_) return FALSE;
    // The TRUE that follows stops GTK from destroying the window while the page decides.
    self->emit("close-requested", nullptr);
    return TRUE;
}

void Shell::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                      gpointer raw) {
    auto* self = static_cast<Shell*>(raw);
    // Cleared before the reload, so that events queue up instead of going to a process that has
    // ended, and on_delete does not wait for an answer that cannot come.
    self->page_ready_ = false;
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    std::fprintf(stderr, "quirevale: the interface's web process ended; loading it again\n");
    webkit_web_view_reload(view);
}

namespace {
WebKitWebView* view_for_session(WebKitAutomationSession*, gpointer raw) {
    return static_cast<Shell*>(raw)->view();
}
}  // namespace

void Shell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer raw) {
    g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
    webkit_application_info_set_name(info, kDisplayName);
    webkit_application_info_set_version(info, 1, 2, 0);
    webkit_automation_session_set_application_info(session, info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(view_for_session), raw);
}

namespace {

bool offers_uri_list(GdkDragContext* drag) {
    if (gtk_drag_get_source_widget(drag) != nullptr) return false;  // a drag inside the page
    const GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
    for (GList* t = gdk_drag_context_list_targets(drag); t != nullptr; t = t->next)
        if (GDK_POINTER_TO_ATOM(t->data) == uri_list) return true;
    return false;
}

}  // namespace

// TRUE makes the view a drop target for this drag. Motion is signalled again at each movement, so
// file_drag_ holds back further file-drag-enter events until a leave or a drop clears it.
gboolean Shell::on_drag_motion(GtkWidget*, GdkDragContext* drag, gint, gint, guint time, gpointer raw) {
    auto* self = static_cast<Shell*>(raw);
    if (!offers_uri_list(drag)) return FALSE;
    gdk_drag_status(drag, GDK_ACTION_COPY, time);
    if (!self->file_drag_) {
        self->file_drag_ = true;
        self->emit("file-drag-enter", nullptr);
    }
    return TRUE;
}

void Shell::on_drag_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer raw) {
    auto* self = static_cast<Shell*>(raw);
    if (!self->file_drag_) return;
    self->file_drag_ = false;
    self->emit("file-drag-leave", nullptr);
    // This signal has no return value that could end its emission, so it is stopped by name;
    // otherwise WebKit would see the end of a drag that on_drag_motion kept from it.
    g_signal_stop_emission_by_name(widget, "drag-leave");
}

gboolean Shell::on_drag_drop(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, guint time,
                             gpointer raw) {
    auto* self = static_cast<Shell*>(raw);
    if (!offers_uri_list(drag)) return FALSE;
    // The data arrives later through drag-data-received. drop_pending_ marks that delivery as the
    // answer to this request, and the position is kept for the event sent then.
    self->drop_pending_ = true;
    self->drop_x_ = x;
    self->drop_y_ = y;
    gtk_drag_get_data(widget, drag, gdk_atom_intern_static_string("text/uri-list"), time);
    return TRUE;
}

void Shell::on_drag_data(GtkWidget* widget, GdkDragContext* drag, gint, gint, GtkSelectionData* data, guint,
                         guint time, gpointer raw) {
    auto* self = static_cast<Shell*>(raw);
    if (!self->drop_pending_) return;
    self->drop_pending_ = false;
    self->file_drag_ = false;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    nlohmann::json paths = nlohmann::json::array();
    g_auto(GStrv) uris = gtk_selection_data_get_uris(data);
    for (gchar** uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
        // Escapes are decoded, so "a%20b" becomes "a b". A URI that is not a local file gives null
        // and is skipped.
        g_autofree gchar* path = g_filename_from_uri(*uri, nullptr, nullptr);
        if (path != nullptr) paths.push_back(path_text(path));
    }
    // This has to come before paths is moved away below. An empty list reports the drop as failed,
    // and the FALSE for deletion leaves the source's files in place.
    gtk_drag_finish(drag, !paths.empty(), FALSE, time);
    if (paths.empty()) return;
    self->emit("file-drop", {{"paths", std::move(paths)}, {"x", self->drop_x_}, {"y", self->drop_y_}});
}

}  // namespace qv::shell
