#include "shell/web_view_settings.hpp"

#include <span>
#include <string_view>

#include "shell/config.hpp"
#include "storage/private_folder.hpp"

namespace qv::shell {

namespace {

// WebKit asks GDK for a GL context as its first view is made, and warns on every start when GDK
// refuses, which it does because open_display turned GL off: the warning reports our own choice.
// Every other message goes on to GLib's own writer.
GLogWriterOutput drop_gl_refusal(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
    if ((level & G_LOG_LEVEL_WARNING) != 0) {
        for (const GLogField& field : std::span(fields, count)) {
            if (g_strcmp0(field.key, "MESSAGE") != 0) continue;
            const auto* text = static_cast<const char*>(field.value);
            const std::string_view message =
                field.length < 0 ? std::string_view(text)
                                 : std::string_view(text, static_cast<std::size_t>(field.length));
            if (message.starts_with("Disabled hardware acceleration because GTK failed to initialize GL") &&
                message.contains("disabled via GDK_DEBUG"))
                return G_LOG_WRITER_HANDLED;
        }
    }
    return g_log_writer_default(level, fields, count, data);
}

}  // namespace

bool open_display() {
    // The window draws nothing with GL (WebKit brings its own), and GDK's probe of the GL visuals
    // loads a GL driver before the window can show. The setting is dropped again once read, so that
    // programs started from here don't inherit it.
    const bool gl_chosen = g_getenv("GDK_GL") != nullptr;
    if (!gl_chosen) {
        g_setenv("GDK_GL", "disable", TRUE);
        g_log_set_writer_func(drop_gl_refusal, nullptr, nullptr);
    }
    const bool displayed = gtk_init_check(nullptr, nullptr) != 0;
    if (!gl_chosen) g_unsetenv("GDK_GL");
    return displayed;
}

void prepare_web_process() {
    // Set where the user hasn't set them, after this process has started: they are for its children.
    for (const WebProcessSetting& setting : kWebProcessSettings) g_setenv(setting.name, setting.value, FALSE);
}

bool is_web_process_setting(const char* name, const char* value) {
    for (const WebProcessSetting& setting : kWebProcessSettings)
        if (g_strcmp0(name, setting.name) == 0) return g_strcmp0(value, setting.value) == 0;
    return false;
}

GObjectPtr<WebKitWebContext> new_web_context(const std::filesystem::path& folder) {
    GObjectPtr<WebKitWebsiteDataManager> data(
        folder.empty() ? webkit_website_data_manager_new_ephemeral()
                       : webkit_website_data_manager_new(
                             "base-data-directory", private_folder(folder, "data").c_str(),
                             "base-cache-directory", private_folder(folder, "cache").c_str(), nullptr));
    GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(data.get()));
    // No memory cache of resources, no pages kept for going back.
    webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    return context;
}

GObjectPtr<WebKitSettings> new_web_settings(bool automation) {
    GObjectPtr<WebKitSettings> settings(webkit_settings_new());
    // Pages are drawn by pdf.js into canvases on the CPU either way; compositing them on the GPU
    // doubled the memory of the web process and loaded a GL driver into both processes.
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // Under automation the page's console goes to standard output, into the journeys' log.
    webkit_settings_set_enable_developer_extras(settings.get(), automation ? TRUE : FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), automation ? TRUE : FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
    return settings;
}

}  // namespace qv::shell
