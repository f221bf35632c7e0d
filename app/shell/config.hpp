#pragma once
// Everything about the program that is fixed when it is built: its identity, its one window and what
// the interface may ask of the window shell. Nothing here is read from a file at run time.

#include <optional>
#include <string>
#include <string_view>

namespace qv::shell {

inline constexpr const char* kDisplayName = "Quirevale";
inline constexpr const char* kVersion = "1.2.0";
inline constexpr const char* kAppIdentifier = "com.family.quirevale";
inline constexpr const char* kScheme = "quirevale";
inline constexpr std::string_view kOrigin = "quirevale://app";
inline constexpr std::string_view kPageRoot = "quirevale://app/";
// Sent with every answer of the scheme. The page and its workers may load from the program's own
// scheme alone, and from blob: and data: where pdf.js needs them (its fonts, images and worker);
// WebAssembly is pdf.js's JBIG2 and JPEG 2000 decoders. Nothing else: no other address of any kind,
// no frames, plugins, forms or base address.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; "
    "script-src 'self' quirevale: 'wasm-unsafe-eval'; "
    "worker-src 'self' quirevale: blob:; "
    "connect-src 'self' quirevale: blob: data:; "
    "img-src 'self' quirevale: blob: data:; "
    "font-src 'self' quirevale: blob: data:; "
    "style-src 'self' quirevale: 'unsafe-inline'; "
    "media-src 'none'; object-src 'none'; frame-src 'none'; child-src 'self' quirevale: blob:; "
    "base-uri 'none'; form-action 'none'";
// The web view's own filter of requests, under the policy: every address is blocked but those of the
// program's scheme, blob: and data:, whatever the page asks for and however (the filter's rules
// take no alternatives, hence one rule for each scheme let through).
inline constexpr const char* kRequestFilterRules = R"([
  {"trigger": {"url-filter": ".*"}, "action": {"type": "block"}},
  {"trigger": {"url-filter": "^quirevale:"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^blob:"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^data:"}, "action": {"type": "ignore-previous-rules"}}
])";
// What the web view's processes read from the environment they are started with. Programs opened
// from the window don't get them.
struct WebProcessSetting {
    const char* name;
    const char* value;
};
inline constexpr WebProcessSetting kWebProcessSettings[] = {
    // JavaScriptCore sizes its heaps as if the machine had 256 MiB: it lets that much garbage pile up
    // between collections, and the page's scripts need little. Reading a long document went from 175
    // MB to about 490 MB in the web process before collections caught up.
    {"JSC_forceRAMSize", "268435456"},
    // The C library maps blocks of 128 KiB and more apart and gives them back as they are freed. By
    // default it raises that bound to the largest block freed so far, and the pixels of every page
    // drawn since then stay in its heap once their canvases are gone.
    {"GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=131072"},
};

struct WindowSettings {
    std::string label = "main";
    std::string page = "index.html";
    std::string title = kDisplayName;
    int width = 1400;
    int height = 900;
    int min_width = 900;
    int min_height = 600;
    bool centred = true;
    bool report_file_drops = true;
};

// The operations of the window shell itself that the interface may call, beside the application's
// commands. Every other name is refused.
enum class NativeOp {
    DialogOpen,
    DialogSave,
    DialogMessage,
    OpenPath,
    OpenUrl,
    Reveal,
    SetTitle,
    CloseWindow,
    Restart,
    UpdaterSource,
    UpdaterCheck,
    UpdaterInstall,
};

std::optional<NativeOp> native_op_named(std::string_view name);

// The opener opens only URLs of these schemes ("mailto:*", "tel:*", "http://*", "https://*"); any path
// may be opened.
bool url_in_opener_scope(std::string_view url);

struct AppContext {
    WindowSettings window;
    // Whether a WebDriver session may drive the window; only when started for the journeys.
    bool automation = false;
};

// Builds the context on a thread of its own with an 8 MiB stack and waits for it. A failure there
// ends the process with exit code 101, as nothing can run without the context.
AppContext generated_context(bool automation);

}  // namespace qv::shell
