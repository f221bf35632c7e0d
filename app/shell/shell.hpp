#pragma once
// The program's window: a GTK window holding the web view that shows the embedded interface, the
// custom scheme that serves it and carries its calls, and the events sent back to it.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/assets.hpp"
#include "shell/bridge.hpp"
#include "shell/config.hpp"

namespace qv::shell {

class Shell {
  public:
    Shell(GtkApplication* app, AppContext context, CommandHandler commands, AssetLookup assets);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Calls window.__quirevaleEvent(name, payload) once the page has loaded; queued until then.
    void emit(std::string_view name, const nlohmann::json& payload);
    void present();
    void set_title(const std::string& title);
    // Closes the window without asking the interface again: it has agreed already.
    void close_for_real();
    void request_restart();
    bool restart_requested() const { return restart_; }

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

    void serve(WebKitURISchemeRequest* request);
    void serve_asset(WebKitURISchemeRequest* request, std::string_view path);
    void serve_call(WebKitURISchemeRequest* request, std::string_view path);
    bool call_is_from_our_page(WebKitURISchemeRequest* request) const;
    void flush_events();

    AppContext context_;
    CommandHandler commands_;
    AssetLookup assets_;
    WebKitWebContext* web_context_ = nullptr;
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
