#pragma once
// How the window's web view is made: the settings of its web process, its context and its view.
// Kept apart from the window so that the bench's bare window is made the same way.

#include <gtk/gtk.h>

#include <webkit2/webkit2.h>
#include <filesystem>

#include "shell/owned.hpp"

namespace qv::shell {

// gtk_init without GDK's probe of the GL visuals; false when there is no display.
bool open_display();

// Before the first web context, and before any thread of the program starts: what the web view's
// processes read from their environment as they start (kWebProcessSettings).
void prepare_web_process();

// Whether an environment variable is one of those, with the value set for them (a user's own value
// of the same name is theirs).
bool is_web_process_setting(const char* name, const char* value);

// A web context for one local page that never navigates. What the web view keeps (its storage and
// its caches) goes into `folder`, made private, so that nothing of the page lands beside the data
// directory under the program's name; an empty folder keeps nothing on disk.
GObjectPtr<WebKitWebContext> new_web_context(const std::filesystem::path& folder);

// The view's settings; `automation` lets the page's console reach standard output.
GObjectPtr<WebKitSettings> new_web_settings(bool automation);

}  // namespace qv::shell
