/*
 * Carries out the window's own operations: dialogs, opening and revealing files, the title,
 * closing, restarting and updates. run_native_op picks the function, which reads its arguments
 * through Args and answers with an error before anything is shown if one is at fault. Operations
 * that wait for the user or the system return at once: the reply moves into a heap object passed
 * as callback data, and the callback takes it back into a unique_ptr, answers and frees it. Saving
 * is a loop of two dialogs sharing one SaveDialog, which changes hands until a path is settled or
 * the user gives up.
 */
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "shell/save_target.hpp"
#include "shell/shell.hpp"
#include "shell/update_ops.hpp"

namespace qv::shell {

namespace {

using nlohmann::json;

// One entry of a dialog's file type list; the extensions have no leading dot, and "*" stands for
// any file.
struct Filter {
    std::string name;
    std::vector<std::string> extensions;
};

// The question before a file is replaced, in the interface's language when it sent its texts.
// "{name}" in the heading becomes the file's name.
struct ReplaceQuestion {
    std::string title = "Replace the file?";
    std::string heading = "A file named “{name}” already exists.";
    std::string body = "Replacing it will overwrite its contents.";
    std::string replace = "_Replace";
    std::string cancel = "_Cancel";
};

// The arguments of an operation; a missing or null key reads as absent, a key of the wrong type is an
// error naming it.
class Args {
  public:
    Args(const json& args, std::string op) : args_(args), op_(std::move(op)) {}

    std::optional<std::string> text(const char* key) {
        const json* v = find(key);
        if (v == nullptr) return std::nullopt;
        if (!v->is_string()) return wrong(key, "a string");
        return v->get<std::string>();
    }
    bool flag(const char* key) {
        const json* v = find(key);
        if (v == nullptr) return false;
        // The comma records the fault and still returns a plain bool.
        if (!v->is_boolean()) return wrong(key, "a boolean"), false;
        return v->get<bool>();
    }
    std::vector<Filter> filters() {
        std::vector<Filter> out;
        const json* v = find("filters");
        if (v == nullptr) return out;
        // On a fault the list read so far comes back; callers discard it, as error() is then set.
        if (!v->is_array()) return wrong("filters", "a list"), out;
        for (const json& f : *v) {
            if (!f.is_object() || !f.contains("name") || !f["name"].is_string() ||
                !f.contains("extensions") || !f["extensions"].is_array())
                return wrong("filters", "a list of {name, extensions}"), out;
            Filter filter{f["name"].get<std::string>(), {}};
            for (const json& e : f["extensions"]) {
                if (!e.is_string()) return wrong("filters", "extensions that are strings"), out;
                filter.extensions.push_back(e.get<std::string>());
            }
            out.push_back(std::move(filter));
        }
        return out;
    }
    // {title, heading, body, replace, cancel} under "replaceQuestion"; each missing text keeps its default.
    ReplaceQuestion replace_question() {
        ReplaceQuestion question;
        const json* v = find("replaceQuestion");
        if (v == nullptr) return question;
        if (!v->is_object()) return wrong("replaceQuestion", "an object"), question;
        const std::pair<const char*, std::string*> texts[] = {{"title", &question.title},
                                                              {"heading", &question.heading},
                                                              {"body", &question.body},
                                                              {"replace", &question.replace},
                                                              {"cancel", &question.cancel}};
        // Texts are taken one by one, so sending just "replace" changes that button and leaves the
        // other four defaults.
        for (const auto& [key, text] : texts) {
            const auto it = v->find(key);
            if (it == v->end() || it->is_null()) continue;
            if (!it->is_string()) return wrong("replaceQuestion", "an object of strings"), question;
            *text = it->get<std::string>();
        }
        return question;
    }
    std::string required_text(const char* key) {
        std::optional<std::string> v = text(key);
        // A key of the wrong type has already set its own error, which must not be covered by
        // "missing". An empty string counts as given.
        if (!v && error_.empty()) error_ = "invalid args for " + op_ + ": missing " + key;
        return v.value_or(std::string());
    }
    // The first fault, or empty.
    const std::string& error() const { return error_; }

  private:
    const json* find(const char* key) const {
        // Arguments that are no object at all read as having no keys, so optional values take
        // their defaults and required ones are reported missing.
        if (!args_.is_object()) return nullptr;
        const auto it = args_.find(key);
        return it == args_.end() || it->is_null() ? nullptr : &*it;
    }
    std::nullopt_t wrong(const char* key, const char* expected) {
        // The first fault stays; later ones don't replace it.
        if (error_.empty()) error_ = "invalid args for " + op_ + ": " + key + " must be " + expected;
        return std::nullopt;
    }

    const json& args_;
    std::string op_;
    std::string error_;
};

// "*.[pP][dD][fF]": GTK's patterns match case, and files called A.PDF are common.
std::string pattern_for(const std::string& ext) {
    if (ext == "*") return "*";
    std::string pattern = "*.";
    for (char c : ext) {
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        // Characters without case stand as they are, so "7z" gives "*.7[zZ]". The pattern's own
        // special characters are put in brackets to match literally: "*" inside an extension
        // becomes "[*]".
        if (lower == upper) {
            if (c == '[' || c == ']' || c == '*' || c == '?') pattern += '[';
            pattern += c;
            if (c == '[' || c == ']' || c == '*' || c == '?') pattern += ']';
        } else {
            pattern += {'[', lower, upper, ']'};
        }
    }
    return pattern;
}

// GTK matches patterns against the name it shows, and shows a name that isn't UTF-8 with
// " (invalid encoding)" after it: such files are matched on their own bytes as well.
gboolean file_has_extension(const GtkFileFilterInfo* info, gpointer raw) {
    // There is no file name for something that isn't a local file.
    if (info->filename == nullptr) return FALSE;
    const std::string_view name = info->filename;
    for (const std::string& ext : *static_cast<const std::vector<std::string>*>(raw)) {
        if (ext == "*") return TRUE;
        // The byte before the extension must be a dot. For "/a.pdf" and "pdf" that is index 6 - 3
        // - 1 = 2; "/apdf" fails here. The length test comes first and keeps the index from going
        // below zero.
        if (name.size() <= ext.size() || name[name.size() - ext.size() - 1] != '.') continue;
        const auto same = [](char a, char b) { return g_ascii_tolower(a) == g_ascii_tolower(b); };
        if (std::ranges::equal(name.substr(name.size() - ext.size()), ext, same)) return TRUE;
    }
    return FALSE;
}

// The returned filters stand in the order of `filters`, so an index fits both lists. The pointers
// are borrowed from the chooser and end with it.
std::vector<GtkFileFilter*> add_filters(GtkFileChooser* chooser, const std::vector<Filter>& filters) {
    std::vector<GtkFileFilter*> added;
    for (const Filter& f : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const std::string& ext : f.extensions)
            gtk_file_filter_add_pattern(filter, pattern_for(ext).c_str());
        // The filter gets its own copy of the extensions, freed with it: in dialog_open the list
        // is a local that is gone long before the user answers.
        gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_FILENAME, file_has_extension,
                                   new std::vector<std::string>(f.extensions),
                                   [](gpointer raw) { delete static_cast<std::vector<std::string>*>(raw); });
        gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
        added.push_back(filter);
    }
    return added;
}

// Takes over a string that GLib allocated and frees it after copying; null becomes an empty
// string.
std::string take_string(gchar* text) {
    g_autofree gchar* owned = text;
    return owned != nullptr ? owned : "";
}

// What an open dialog needs until it is answered. GTK doesn't own a native dialog, so the
// reference here keeps it alive; deleting the state lets it go.
struct OpenDialog {
    GObjectPtr<GtkFileChooserNative> dialog;
    bool multiple;
    ReplyFn reply;
};

void on_open_response(GtkNativeDialog* native, gint response, gpointer raw) {
    std::unique_ptr<OpenDialog> state(static_cast<OpenDialog*>(raw));
    // Cancelling answers null, with or without `multiple`. Accepting gives a list if `multiple`
    // was set, even for one file, and otherwise a single string.
    json answer = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
        // The autoptr frees the list's nodes alone; take_string frees the names in it.
        g_autoptr(GSList) files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(native));
        json paths = json::array();
        for (GSList* f = files; f != nullptr; f = f->next)
            paths.push_back(path_text(take_string(static_cast<gchar*>(f->data))));
        if (state->multiple)
            answer = std::move(paths);
        else if (!paths.empty())
            answer = paths.front();
    }
    state->reply(JsonReply(compact_json(answer)));
}

// Shows the dialog and returns; the answer comes from on_open_response.
void dialog_open(Shell& shell, const json& raw, ReplyFn reply) {
    Args args(raw, "dialog:open");
    const std::optional<std::string> title = args.text("title");
    const bool multiple = args.flag("multiple");
    const bool directory = args.flag("directory");
    const std::vector<Filter> filters = args.filters();
    const std::optional<std::string> default_path = args.text("defaultPath");
    const std::optional<std::string> accept = args.text("accept");
    const std::optional<std::string> cancel = args.text("cancel");
    if (!args.error().empty()) return reply(ErrorReply(args.error()));

    // Without the interface's words for the buttons GTK uses its own, in the process's language.
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title.value_or(directory ? "Choose a folder" : "Open").c_str(), shell.window(),
        directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
        accept ? accept->c_str() : nullptr, cancel ? cancel->c_str() : nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, multiple ? TRUE : FALSE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    if (!directory) add_filters(chooser, filters);
    if (default_path && !default_path->empty()) {
        // An open dialog has no field for a name, so just the folder of the suggested path is
        // used.
        const SuggestedTarget target = split_default_path(path_from_text(*default_path));
        if (!target.folder.empty()) gtk_file_chooser_set_current_folder(chooser, target.folder.c_str());
    }
    // Owned by the signal handler from here on; nothing in this function may use `reply` any more.
    auto* state = new OpenDialog{GObjectPtr<GtkFileChooserNative>(dialog), multiple, std::move(reply)};
    g_signal_connect(dialog, "response", G_CALLBACK(on_open_response), state);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// State of one save operation across its rounds. It has one owner at a time: a function's
// unique_ptr, or the signal handler of the dialog now showing. The filter and the target are kept
// so that a dialog shown again looks as it was left.
struct SaveDialog {
    Shell* shell;
    GObjectPtr<GtkFileChooserNative> dialog;
    std::string title;
    std::optional<std::string> accept;
    std::optional<std::string> cancel;
    ReplaceQuestion question;
    std::vector<Filter> filters;
    // Belongs to `dialog` and lines up with `filters`; it must be emptied when the dialog goes.
    std::vector<GtkFileFilter*> gtk_filters;
    SuggestedTarget target;
    std::size_t filter_index = 0;
    std::string chosen;
    ReplyFn reply;
};

void show_save_dialog(std::unique_ptr<SaveDialog> state);

void on_replace_answer(GtkDialog* ask, gint response, gpointer raw) {
    std::unique_ptr<SaveDialog> state(static_cast<SaveDialog*>(raw));
    gtk_widget_destroy(GTK_WIDGET(ask));
    // Closing the question by its window button counts as cancel, as any response but accept does.
    if (response == GTK_RESPONSE_ACCEPT)
        return state->reply(JsonReply(compact_json(path_text(state->chosen))));
    // Back to the dialog, where the user left it, to choose another name.
    const std::filesystem::path chosen(state->chosen);
    // "/d/report.pdf" comes back as the folder "/d" and the name "report.pdf".
    state->target = {chosen.parent_path(), chosen.filename().string()};
    show_save_dialog(std::move(state));
}

// Replaces the first "{name}", six characters long; a text without it stays unchanged. The
// inserted name is not searched again.
std::string with_name(std::string text, const std::string& name) {
    if (const std::size_t at = text.find("{name}"); at != std::string::npos) text.replace(at, 6, name);
    return text;
}

// Takes the state over from on_save_response, whose dialog is already gone, and hands it on to
// on_replace_answer.
void ask_before_replacing(std::unique_ptr<SaveDialog> state) {
    const std::string name = std::filesystem::path(state->chosen).filename().string();
    const ReplaceQuestion& q = state->question;
    GtkWidget* ask = gtk_dialog_new_with_buttons(
        q.title.c_str(), state->shell->window(),
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), q.cancel.c_str(),
        GTK_RESPONSE_CANCEL, q.replace.c_str(), GTK_RESPONSE_ACCEPT, nullptr);
    const std::string heading = with_name(q.heading, name);
    // Escaped, as a file called "a<b>.pdf" would otherwise be read as markup.
    g_autofree gchar* text = g_markup_printf_escaped("<b>%s</b>\n%s", heading.c_str(), q.body.c_str());
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(label), text);
    g_object_set(label, "margin", 18, nullptr);
    gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(ask))), label);
    // Pressing Enter without a choice keeps the existing file.
    gtk_dialog_set_default_response(GTK_DIALOG(ask), GTK_RESPONSE_CANCEL);
    g_signal_connect(ask, "response", G_CALLBACK(on_replace_answer), state.release());
    gtk_widget_show_all(ask);
}

void on_save_response(GtkNativeDialog* native, gint response, gpointer raw) {
    std::unique_ptr<SaveDialog> state(static_cast<SaveDialog*>(raw));
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    // An empty path stands for a cancelled dialog as well as for a choice without a local file
    // name; both are answered with null.
    std::string path =
        response == GTK_RESPONSE_ACCEPT ? take_string(gtk_file_chooser_get_filename(chooser)) : "";
    if (!path.empty()) {
        // With several filters the chosen one gives the extension; with none nothing is added.
        GtkFileFilter* chosen = gtk_file_chooser_get_filter(chooser);
        // Finds the position of the chosen filter by its pointer. That has to happen before the
        // dialog is released below, since the filters go with it. If none matches, the index of
        // the round before stays.
        for (std::size_t i = 0; i < state->gtk_filters.size(); ++i)
            if (state->gtk_filters[i] == chosen) state->filter_index = i;
        if (!state->filters.empty())
            path = with_filter_extension(std::move(path), state->filters[state->filter_index].extensions);
    }
    state->dialog.reset();
    state->gtk_filters.clear();
    if (path.empty()) return state->reply(JsonReply("null"));
    state->chosen = std::move(path);
    std::error_code ec;
    // With the error code a failed lookup doesn't throw through GTK's C code; it counts as no file
    // there, and the path is answered without a question.
    if (std::filesystem::exists(state->chosen, ec)) return ask_before_replacing(std::move(state));
    state->reply(JsonReply(compact_json(path_text(state->chosen))));
}

// Builds a new dialog for each round, from dialog_save the first time and from on_replace_answer
// after that.
void show_save_dialog(std::unique_ptr<SaveDialog> state) {
    state->dialog.reset(gtk_file_chooser_native_new(
        state->title.c_str(), state->shell->window(), GTK_FILE_CHOOSER_ACTION_SAVE,
        state->accept ? state->accept->c_str() : nullptr, state->cancel ? state->cancel->c_str() : nullptr));
    GtkFileChooserNative* dialog = state->dialog.get();
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    // Asked after the extension is added, so that the question concerns the file really written.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
    state->gtk_filters = add_filters(chooser, state->filters);
    // The index is in range: it starts at 0 and is set only to positions in this same list, which
    // is rebuilt from the same filters every round.
    if (!state->gtk_filters.empty())
        gtk_file_chooser_set_filter(chooser, state->gtk_filters[state->filter_index]);
    if (!state->target.folder.empty())
        gtk_file_chooser_set_current_folder(chooser, state->target.folder.c_str());
    if (!state->target.name.empty()) gtk_file_chooser_set_current_name(chooser, state->target.name.c_str());
    // The handler owns the state from here. `dialog` stays usable below, because the state that
    // holds it isn't freed before the response.
    g_signal_connect(dialog, "response", G_CALLBACK(on_save_response), state.release());
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void dialog_save(Shell& shell, const json& raw, ReplyFn reply) {
    Args args(raw, "dialog:save");
    auto state = std::make_unique<SaveDialog>();
    state->shell = &shell;
    state->title = args.text("title").value_or("Save");
    state->accept = args.text("accept");
    state->cancel = args.text("cancel");
    state->question = args.replace_question();
    state->filters = args.filters();
    state->target = split_default_path(path_from_text(args.text("defaultPath").value_or("")));
    // No dialog exists yet, so the state can simply be dropped.
    if (!args.error().empty()) return reply(ErrorReply(args.error()));
    state->reply = std::move(reply);
    show_save_dialog(std::move(state));
}

void on_message_response(GtkDialog* dialog, gint response, gpointer raw) {
    std::unique_ptr<ReplyFn> reply(static_cast<ReplyFn*>(raw));
    gtk_widget_destroy(GTK_WIDGET(dialog));
    // Cancel, No and closing the window all answer false, even when OK was the one button shown.
    const bool yes = response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES;
    (*reply)(JsonReply(yes ? "true" : "false"));
}

void dialog_message(Shell& shell, const json& raw, ReplyFn reply) {
    Args args(raw, "dialog:message");
    const std::string message = args.required_text("message");
    const std::optional<std::string> title = args.text("title");
    const std::string kind = args.text("kind").value_or("info");
    const std::string buttons = args.text("buttons").value_or("ok");
    if (!args.error().empty()) return reply(ErrorReply(args.error()));
    // An unknown kind or set of buttons is no error: it shows as an information message with a
    // single OK.
    const GtkMessageType type = kind == "error"     ? GTK_MESSAGE_ERROR
                                : kind == "warning" ? GTK_MESSAGE_WARNING
                                                    : GTK_MESSAGE_INFO;
    const GtkButtonsType shown = buttons == "okCancel" ? GTK_BUTTONS_OK_CANCEL
                                 : buttons == "yesNo"  ? GTK_BUTTONS_YES_NO
                                                       : GTK_BUTTONS_OK;
    GtkWidget* dialog =
        gtk_message_dialog_new(shell.window(), GTK_DIALOG_MODAL, type, shown, "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.value_or(kDisplayName).c_str());
    g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), new ReplyFn(std::move(reply)));
    gtk_widget_show_all(dialog);
}

void on_launched(GObject*, GAsyncResult* result, gpointer raw) {
    std::unique_ptr<ReplyFn> reply(static_cast<ReplyFn*>(raw));
    g_autoptr(GError) error = nullptr;
    if (g_app_info_launch_default_for_uri_finish(result, &error) == 0)
        return (*reply)(ErrorReply(error != nullptr ? error->message : "could not open it"));
    (*reply)(JsonReply("null"));
}

// Hands a URI to the system's default program and answers from on_launched, once the system
// reports how it went.
void launch(const std::string& uri, ReplyFn reply) {
    g_autoptr(GAppLaunchContext) context = g_app_launch_context_new();
    // A variable is removed only if it has exactly the value meant for the web processes; one the
    // user set to something else is passed on.
    for (const WebProcessSetting& setting : kWebProcessSettings)
        if (g_strcmp0(g_getenv(setting.name), setting.value) == 0)
            g_app_launch_context_unsetenv(context, setting.name);
    g_app_info_launch_default_for_uri_async(uri.c_str(), context, nullptr, on_launched,
                                            new ReplyFn(std::move(reply)));
}

std::optional<std::string> file_uri(const std::string& path) {
    if (!check_path_bytes(path)) return std::nullopt;  // the system would read a NUL as its end
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri == nullptr) return std::nullopt;
    return take_string(uri);
}

void open_path(const json& raw, ReplyFn reply) {
    Args args(raw, "opener:open-path");
    const std::string text = args.required_text("path");
    const std::string path = path_from_text(text);
    if (!args.error().empty()) return reply(ErrorReply(args.error()));
    // A relative path would be read against wherever the program happened to start.
    if (path.empty() || path.front() != '/') return reply(ErrorReply("not an absolute path: " + text));
    const std::optional<std::string> uri = file_uri(path);
    if (!uri) return reply(ErrorReply("not a usable path: " + text));
    launch(*uri, std::move(reply));
}

void open_url(const json& raw, ReplyFn reply) {
    Args args(raw, "opener:open-url");
    const std::string url = args.required_text("url");
    if (!args.error().empty()) return reply(ErrorReply(args.error()));
    // Checked before launch, which would pass a URI of any scheme to the system.
    if (!url_in_opener_scope(url))
        return reply(ErrorReply("opening " + url + " is not allowed: only http, https, mailto and tel"));
    launch(url, std::move(reply));
}

// Keeps the folder ready for on_shown, which opens it when the file manager's call fails.
struct Reveal {
    std::string folder_uri;
    ReplyFn reply;
};

void on_shown(GObject* bus, GAsyncResult* result, gpointer raw) {
    std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(raw));
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    // Success is judged by the call having returned, not by what the answer contains. A timeout
    // after the 5000 ms set in reveal_file takes the way below as well.
    if (answer != nullptr) return reveal->reply(JsonReply("null"));
    // No file manager offers the interface: show the folder at least.
    launch(reveal->folder_uri, std::move(reveal->reply));
}

void reveal_file(const json& raw, ReplyFn reply) {
    Args args(raw, "opener:reveal");
    const std::string text = args.required_text("path");
    const std::string path = path_from_text(text);
    if (!args.error().empty()) return reply(ErrorReply(args.error()));
    if (path.empty() || path.front() != '/') return reply(ErrorReply("not an absolute path: " + text));
    const std::optional<std::string> uri = file_uri(path);
    const std::optional<std::string> folder = file_uri(std::filesystem::path(path).parent_path().string());
    if (!uri || !folder) return reply(ErrorReply("not a usable path: " + text));
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // Without a session bus there is no file manager to ask, so the folder is opened at once.
    if (bus == nullptr) return launch(*folder, std::move(reply));
    // The "^as" format reads the array up to a null pointer, hence the last entry.
    const char* items[] = {uri->c_str(), nullptr};
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", items, ""),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, on_shown,
                           new Reveal{*folder, std::move(reply)});
}

}  // namespace

// Called with `args` valid for this call alone; operations that answer later copy what they need
// out of it. The switch has no default, so a compiler that checks enum switches can point out an
// operation left unhandled.
void run_native_op(Shell& shell, NativeOp op, const json& args, ReplyFn reply) {
    switch (op) {
    case NativeOp::DialogOpen: return dialog_open(shell, args, std::move(reply));
    case NativeOp::DialogSave: return dialog_save(shell, args, std::move(reply));
    case NativeOp::DialogMessage: return dialog_message(shell, args, std::move(reply));
    case NativeOp::OpenPath: return open_path(args, std::move(reply));
    case NativeOp::OpenUrl: return open_url(args, std::move(reply));
    case NativeOp::Reveal: return reveal_file(args, std::move(reply));
    case NativeOp::SetTitle: {
        Args a(args, "window:set-title");
        const std::string title = a.required_text("title");
        if (!a.error().empty()) return reply(ErrorReply(a.error()));
        shell.set_title(title);
        return reply(JsonReply("null"));
    }
    // The reply goes first: once the window is closing there may be no page left to take it.
    // Restarting keeps the same order.
    case NativeOp::CloseWindow: reply(JsonReply("null")); return shell.close_for_real();
    case NativeOp::Restart: reply(JsonReply("null")); return shell.request_restart();
    case NativeOp::UpdaterSource: return update_source(shell, reply);
    case NativeOp::UpdaterCheck: return check_for_update(shell, std::move(reply));
    case NativeOp::UpdaterInstall: return install_update(shell, std::move(reply));
    }
}

}  // namespace qv::shell
