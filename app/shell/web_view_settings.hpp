#pragma once
// How the window's web view is made: the settings of its web process, its context and its view.
// Kept apart from the window so that the bench's bare window is made the same way.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/owned.hpp"

namespace qv::shell {

// gtk_init without GDK's probe of the GL visuals; false when there is no display.
bool open_display();

// Before the first web context: what the web process reads from its environment as it starts.
void prepare_web_process();

// A web context for one local page that never navigates.
GObjectPtr<WebKitWebContext> new_web_context();

// The view's settings; `automation` lets the page's console reach standard output.
GObjectPtr<WebKitSettings> new_web_settings(bool automation);

}  // namespace qv::shell
