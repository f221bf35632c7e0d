#pragma once
// The program's window: a GTK window holding the web view that shows the embedded interface, the
// custom scheme that serves it and carries its calls, and the events sent back to it.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/state.hpp"
#include "shell/assets.hpp"
#include "shell/bridge.hpp"
#include "shell/config.hpp"
#include "shell/owned.hpp"
#include "shell/window_size.hpp"
#include "update/updater.hpp"

namespace qv::shell {

class Shell {
  public:
    // The window's size is remembered in `window_state` (a file in the data directory).
    // The window's size is kept in the data directory, and everything the web view keeps in its
    // private "web" folder.
    Shell(GtkApplication* app, AppContext context, CommandHandler commands, AssetLookup assets,
          const std::filesystem::path& data_dir);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Calls window.__quirevaleEvent(name, payload) once the page has loaded; queued until then.
    void emit(std::string_view name, const nlohmann::json& payload);
    // The same with a payload that is compact JSON text already.
    void emit_json(std::string_view name, std::string_view payload_json);
    // A sink for the commands' events: callable from any thread, it hands each event to the main
    // loop, which passes it on while this window exists and drops it afterwards.
    EventSink event_sink() const;
    void present();
    void set_title(const std::string& title);
    // Closes the window without asking the interface again: it has agreed already.
    void close_for_real();
    void request_restart();
    bool restart_requested() const { return restart_; }
    void set_updater(std::shared_ptr<update::Updater> updater) { updater_ = std::move(updater); }
    std::shared_ptr<update::Updater> updater() const { return updater_; }

    GtkWindow* window() const { return window_; }
    WebKitWebView* view() const { return view_; }

  private:
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                     gpointer);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession*, gpointer self);
    static gboolean on_drag_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
    static void on_drag_leave(GtkWidget*, GdkDragContext*, guint time, gpointer self);
    static gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
    static void on_drag_data(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData*, guint info,
                             guint time, gpointer self);
    static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
    static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
    void filter_requests_then_load();
    void load_page();
    void remember_size_soon();
    void store_size() const;

    void serve(WebKitURISchemeRequest* request);
    void serve_asset(WebKitURISchemeRequest* request, std::string_view path);
    void serve_call(WebKitURISchemeRequest* request, std::string_view path);
    bool call_is_from_our_page(WebKitURISchemeRequest* request) const;
    void flush_events();

    AppContext context_;
    std::shared_ptr<update::Updater> updater_;
    CommandHandler commands_;
    AssetLookup assets_;
    std::filesystem::path window_state_;
    std::filesystem::path web_folder_;
    WindowSize size_;
    guint size_timer_ = 0;
    // Read and cleared on the main thread only: events queued there find out whether the window is gone.
    std::shared_ptr<Shell*> alive_;
    GObjectPtr<WebKitWebContext> web_context_;
    GtkWindow* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    bool page_ready_ = false;
    bool may_close_ = false;
    bool restart_ = false;
    bool file_drag_ = false;
    bool drop_pending_ = false;
    int drop_x_ = 0, drop_y_ = 0;
    std::vector<std::string> pending_scripts_;
};

// The operations of the window itself ("dialog:open", "opener:reveal", ...), answered through reply.
void run_native_op(Shell& shell, NativeOp op, const nlohmann::json& args, ReplyFn reply);

// Answers a scheme request from the main thread, whichever thread the reply comes from.
void finish_request(WebKitURISchemeRequest* request, HttpAnswer answer);

// JSON text that never throws on text that is not UTF-8 (paths may not be).
std::string compact_json(const nlohmann::json& value);

}  // namespace qv::shell
