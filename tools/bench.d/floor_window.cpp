// The bench's floor: a window with one web view, made as the program makes its own, that shows one
// line of text and nothing else. What it costs to start and to keep is what any interface drawn in
// that web view costs before it does anything of its own.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

#include "shell/config.hpp"
#include "shell/owned.hpp"
#include "shell/web_view_settings.hpp"

namespace {

constexpr const char* kPage =
    "<!doctype html><html><body style=\"margin:0;background:#fff\">"
    "<p style=\"font:bold 48px sans-serif;color:#000;margin:80px\">One line of text.</p></body></html>";

void on_destroy(GtkWidget*, gpointer) {
    gtk_main_quit();
}

}  // namespace

int main() {
    if (!qv::shell::open_display()) {
        std::fprintf(stderr, "quirevale-floor: no display\n");
        return 1;
    }
    qv::shell::prepare_web_process();
    const qv::shell::GObjectPtr<WebKitWebContext> context = qv::shell::new_web_context({});
    const qv::shell::GObjectPtr<WebKitSettings> settings = qv::shell::new_web_settings(false);
    const qv::shell::WindowSettings window_settings;

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "floor");
    gtk_window_set_default_size(GTK_WINDOW(window), window_settings.width, window_settings.height);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), nullptr);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "settings",
                                              settings.get(), nullptr));
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
