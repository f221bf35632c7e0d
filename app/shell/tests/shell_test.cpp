/*
 * Checks the shell's parts that need no window: command lines, the hand-over from a later start to
 * the first, the environment and data folder, asset lookup, the bridge's grants and bodies, save
 * names and window sizes. Tests that write files each work in a folder of their own under
 * QV_TEST_TMP, emptied first, so nothing left by an earlier run decides a result. In the hand-over
 * tests the later start claims the socket on a second thread while the test's own thread turns the
 * default GLib context.
 */
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "commands/state.hpp"
#include "shell/assets.hpp"
#include "shell/bridge.hpp"
#include "shell/config.hpp"
#include "shell/instance.hpp"
#include "shell/save_target.hpp"
#include "shell/startup.hpp"
#include "shell/web_view_settings.hpp"
#include "shell/window_size.hpp"

namespace qv::shell {
namespace {

namespace fs = std::filesystem;

// Deletes the folder with all it holds before making it again, so each test needs a name of its
// own: a second call with the same name wipes the first one's files.
fs::path fresh_dir(const std::string& name) {
    const fs::path dir = fs::path(QV_TEST_TMP) / "shell" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(StartupFiles, KeepsFilesInOrderAndDropsSwitches) {
    // The program path begins with "/" like a file and is left out by its position alone. A lone
    // "-" counts as a switch, while the empty argument at the end is kept.
    const std::vector<std::string> argv{"/usr/bin/quirevale", "--flag", "/a.pdf", "-x", "/b.pdf", "-", ""};
    EXPECT_EQ(startup_file_args(argv, "/home/u"), (std::vector<std::string>{"/a.pdf", "/b.pdf", ""}));
    EXPECT_TRUE(startup_file_args(std::vector<std::string>{"quirevale"}, "/").empty());
}

TEST(StartupFiles, RelativePathsAreReadInTheStartingFolder) {
    // A second start from another folder must open that folder's a.pdf, not the first start's.
    const std::vector<std::string> argv{"quirevale", "a.pdf", "sub/b.pdf", "/abs/c.pdf"};
    // Nothing here has to exist: the folder is only put in front of the two relative paths, and
    // the absolute one passes through unchanged.
    EXPECT_EQ(startup_file_args(argv, "/home/u/cases"),
              (std::vector<std::string>{"/home/u/cases/a.pdf", "/home/u/cases/sub/b.pdf", "/abs/c.pdf"}));
}

TEST(CommandLine, UsageAndVersionAreAnsweredAndEverythingElseOpensTheWindow) {
    using Args = std::vector<std::string>;
    const std::string version = std::string(kDisplayName) + " " + kVersion + "\n";
    EXPECT_EQ(command_line_answer(Args{"quirevale", "--version"}), version);
    EXPECT_EQ(command_line_answer(Args{"quirevale", "a.pdf", "-V"}), version);
    // In the last of these the version is asked for first and the usage still wins, because all
    // arguments are read before an answer is chosen.
    for (const Args& usage : {Args{"quirevale", "--help"}, Args{"quirevale", "-h", "a.pdf"},
                              Args{"quirevale", "--version", "--help"}}) {
        const std::optional<std::string> answer = command_line_answer(usage);
        // Has to stop the test when there is no answer, since the next line reads through the
        // optional.
        ASSERT_TRUE(answer) << usage[1];
        EXPECT_TRUE(answer->starts_with("Usage: quirevale [FILE...]\n")) << *answer;
    }
    // The program path is no option, and "--helpful.pdf" is a file as the start sees it, dropped.
    for (const Args& window : {Args{"quirevale"}, Args{"--help"}, Args{"quirevale", "a.pdf", "--new"},
                               Args{"quirevale", "--helpful.pdf"}, Args{}})
        EXPECT_FALSE(command_line_answer(window)) << window.size();
}

// A later start, on a thread of its own, while this one runs the main loop that the first listens on.
InstanceClaim start_later(const fs::path& socket, const StartRequest& start) {
    InstanceClaim claim;
    bool done = false;
    std::thread later([&] {
        claim = claim_instance(socket, start, nullptr);
        done = true;
    });
    while (!done) g_main_context_iteration(nullptr, FALSE);
    // `claim` is returned only after the join, when the thread that assigned it has ended.
    later.join();
    // Each call returns at once and tells whether it dispatched anything, so this runs until
    // nothing is ready. A request still waiting in the context thus reaches the first start's
    // callback before the caller looks at what arrived.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return claim;
}

TEST(InstanceHandOver, LaterStartsReachTheFirstWithTheirFilesAndFolder) {
    const fs::path socket = fresh_dir("instance") / "instance";
    // Declared before `first`, whose callback holds a reference to it: locals are destroyed in
    // reverse order, so the listener goes before the vector it writes to.
    std::vector<StartRequest> arrived;
    InstanceClaim first =
        claim_instance(socket, {{"quirevale"}, "/"}, [&](const StartRequest& r) { arrived.push_back(r); });
    ASSERT_TRUE(first.listening);
    ASSERT_FALSE(first.handed_over);

    // Paths are bytes: a Latin-1 byte, a blank, a switch and an empty argument all arrive as they were.
    const StartRequest project{{"/usr/bin/quirevale", "--x", "caf\xe9.qvale", "a b.pdf", ""},
                               "/home/u/cases"};
    const StartRequest pdf{{"quirevale", "/abs/c.pdf"}, "/tmp"};
    for (const StartRequest& start : {project, pdf}) {
        InstanceClaim later = start_later(socket, start);
        EXPECT_TRUE(later.handed_over);
        EXPECT_FALSE(later.listening) << "a later start listens too";
    }
    // Each later start is joined before the next begins, which fixes the order. The defaulted `==`
    // compares the folder and every argument byte for byte, the program path included.
    EXPECT_EQ(arrived, (std::vector<StartRequest>{project, pdf}));

    // Letting go of `listening` stands for the end of the first start. The path must then be free
    // again, or the claim below would find a file in its way.
    first.listening.reset();
    EXPECT_FALSE(fs::exists(socket)) << "the first start's socket stays behind";
    InstanceClaim next = claim_instance(socket, {{"quirevale"}, "/"}, nullptr);
    EXPECT_TRUE(next.listening) << "a start after the first has ended is a first start";
}

TEST(InstanceHandOver, ASocketLeftByAKilledRunIsTakenOver) {
    const fs::path socket = fresh_dir("instance-left") / "instance";
    {
        // What a killed run leaves: the socket's file, with no one listening.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Zeroed, so that the bytes behind the copied path are NUL when the whole structure goes
        // to `bind`.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socket.c_str());
        // `bind` creates the file and closing the descriptor doesn't remove it. As `listen` was
        // never called, a connection to this path is refused, which is different from finding no
        // file at all.
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    }
    std::vector<StartRequest> arrived;
    InstanceClaim first =
        claim_instance(socket, {{"quirevale"}, "/"}, [&](const StartRequest& r) { arrived.push_back(r); });
    ASSERT_TRUE(first.listening);
    // Listening alone would not prove the takeover; a later start must also get through on the
    // same path.
    EXPECT_TRUE(start_later(socket, {{"quirevale", "a.pdf"}, "/"}).handed_over);
    EXPECT_EQ(arrived.size(), 1U);
}

TEST(InstanceHandOver, WithoutAUsableSocketAStartGoesOnAlone) {
    const fs::path dir = fresh_dir("instance-none");
    // On Linux `sun_path` holds 108 bytes, so a last part of 120 characters can't fit, however
    // short the folder before it is.
    const fs::path long_path = dir / std::string(120, 'x');
    // The unnamed stream is closed at the end of this statement, so the text is in the file before
    // the first claim.
    std::ofstream(dir / "file") << "not a socket";
    // Three separate obstacles: a path too long for a socket address, a name taken by an ordinary
    // file, and a folder that doesn't exist. In each case both flags stay false, which tells a
    // start to go on without the hand-over.
    for (const fs::path& socket : {long_path, dir / "file", dir / "missing" / "instance"}) {
        SCOPED_TRACE(socket.string());
        const InstanceClaim claim = claim_instance(socket, {{"quirevale"}, "/"}, nullptr);
        EXPECT_FALSE(claim.handed_over);
        EXPECT_FALSE(claim.listening);
    }
    // The first byte of "not a socket" still being there shows that the file was neither removed
    // nor emptied, unlike the stale socket in the test above.
    EXPECT_EQ(std::ifstream(dir / "file").get(), 'n') << "a file of that name is left alone";
}

TEST(WebProcessSettings, AreSetWhereUnsetAndToldApartFromTheUsersOwn) {
    // The two table entries play different parts: [1] is set beforehand as if by the user, [0] is
    // unset and has to be filled in.
    const char* name = kWebProcessSettings[1].name;
    const char* ours = kWebProcessSettings[1].value;
    const char* before = g_getenv(name);
    // Copied into a string, because the pointer from `g_getenv` may no longer be valid once the
    // environment is changed.
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    g_setenv(name, "glibc.malloc.arena_max=2", TRUE);
    g_unsetenv(kWebProcessSettings[0].name);
    prepare_web_process();
    EXPECT_STREQ(g_getenv(name), "glibc.malloc.arena_max=2");  // the user's own stays
    EXPECT_STREQ(g_getenv(kWebProcessSettings[0].name), kWebProcessSettings[0].value);
    // Name and value must both match: here the name is in the table but the value is the user's,
    // and further down "HOME" carries a matching value under a foreign name. A null value compares
    // as different.
    EXPECT_FALSE(is_web_process_setting(name, g_getenv(name)));
    EXPECT_TRUE(is_web_process_setting(name, ours));
    EXPECT_FALSE(is_web_process_setting(name, nullptr));
    EXPECT_FALSE(is_web_process_setting("HOME", ours));
    if (saved)
        g_setenv(name, saved->c_str(), TRUE);
    else
        g_unsetenv(name);
}

TEST(DataDirectory, FollowsXdgDataHomeAndIsPrivate) {
    const fs::path root = fresh_dir("xdg");
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied before the first `setenv`, which may invalidate the pointer; from then on `old` only
    // tells whether the variable was set at all, so that it can be unset again if not.
    const std::string saved = old != nullptr ? old : "";
    ::setenv("XDG_DATA_HOME", (root / "share").c_str(), 1);
    const fs::path dir = default_data_dir();
    EXPECT_EQ(dir, root / "share" / "com.family.quirevale");
    ASSERT_TRUE(create_data_dir(dir));
    struct stat info {};
    ASSERT_EQ(::stat(dir.c_str(), &info), 0);
    // The mask drops the file type from `st_mode` and leaves the permission bits; 0700 gives the
    // owner everything and others nothing.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // One made earlier with a wider mode is narrowed.
    ::chmod(dir.c_str(), 0755);
    ASSERT_TRUE(create_data_dir(dir));
    ASSERT_EQ(::stat(dir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ::setenv("XDG_DATA_HOME", "relative/share", 1);
    // A relative XDG_DATA_HOME is passed over in favour of the folder under the home directory.
    // Searching for the ending leaves open which home that is.
    EXPECT_NE(default_data_dir().string().find("/.local/share/com.family.quirevale"), std::string::npos);
    if (old != nullptr)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

TEST(Assets, PathsThatNameNoFileGetTheEntryDocument) {
    // The last entry states its length of 3, because its first byte is NUL and a string built from
    // the bare literal would end there and be empty.
    const std::map<std::string, std::string> files{
        {"/index.html", "<html>"},
        {"/assets/index-Ab_3-xyz.js", "js"},
        {"/docs.html", "docs"},
        {"/guide/index.html", "guide"},
        {"/paginor/cmaps/Adobe-GB1-UCS2.bcmap", std::string("\x00\x01\xff", 3)},
    };
    std::vector<std::string> asked;
    // Notes each key before looking it up, misses included, so the order of the attempts can be
    // checked below.
    const AssetLookup lookup = [&](const std::string& key) -> std::optional<Bytes> {
        asked.push_back(key);
        const auto it = files.find(key);
        if (it == files.end()) return std::nullopt;
        return to_bytes(it->second);
    };
    struct Case {
        const char* path;
        const char* key;
    };
    // The query and fragment are cut off, "%2F" is decoded and a backslash counts as a slash.
    // "/docs" is found by adding ".html", "/guide/" by its index. The path with ".." gets the
    // entry document although "/docs.html" exists, so it is not resolved.
    for (const Case& c :
         {Case{"/", "/index.html"}, Case{"", "/index.html"}, Case{"/index.html?x=1#top", "/index.html"},
          Case{"/assets/index-Ab_3-xyz.js", "/assets/index-Ab_3-xyz.js"}, Case{"/docs", "/docs.html"},
          Case{"/guide/", "/guide/index.html"}, Case{"/nothing/here", "/index.html"},
          Case{"/assets/../docs.html", "/index.html"},
          Case{"/assets%2Findex-Ab_3-xyz.js", "/assets/index-Ab_3-xyz.js"},
          Case{"\\docs.html", "/docs.html"}}) {
        const std::optional<Asset> asset = find_asset(c.path, lookup);
        ASSERT_TRUE(asset) << c.path;
        EXPECT_EQ(asset->key, c.key) << c.path;
    }
    // Drops the keys of the cases above, leaving just those of the next call. As "/nothing" misses
    // at every step, all four attempts show up, from the exact path to the entry document.
    asked.clear();
    (void)find_asset("/nothing", lookup);
    EXPECT_EQ(asked,
              (std::vector<std::string>{"/nothing", "/nothing.html", "/nothing/index.html", "/index.html"}));

    const std::optional<Asset> map = find_asset("/paginor/cmaps/Adobe-GB1-UCS2.bcmap", lookup);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->bytes, (Bytes{0x00, 0x01, 0xff}));
}

TEST(Assets, ScriptsAndWasmHaveTheTypesModulesNeed) {
    EXPECT_EQ(content_type_for("/assets/index-x.js"), "text/javascript");
    EXPECT_EQ(content_type_for("/assets/pdf.worker-x.mjs"), "text/javascript");
    EXPECT_EQ(content_type_for("/assets/index-x.css"), "text/css");
    EXPECT_EQ(content_type_for("/index.html"), "text/html");
    EXPECT_EQ(content_type_for("/paginor/wasm/openjpeg.wasm"), "application/wasm");
    EXPECT_EQ(content_type_for("/paginor/standard_fonts/FoxitSans.pfb"), "application/x-font-type1");
    EXPECT_EQ(content_type_for("/paginor/cmaps/LICENSE"), "text/plain");
    // The extension is compared without regard to case. A name without one, such as LICENSE, is
    // plain text, and an extension that isn't known falls back to plain bytes.
    EXPECT_EQ(content_type_for("/x.JS"), "text/javascript");
    EXPECT_EQ(content_type_for("/paginor/cmaps/H.bcmap"), "application/octet-stream");
}

TEST(Grant, OnlyTheGrantedOperationsExist) {
    for (const char* name : {"dialog:open", "dialog:save", "dialog:message", "opener:open-path",
                             "opener:open-url", "opener:reveal", "window:set-title", "window:close",
                             "process:restart", "updater:source", "updater:check", "updater:install"})
        EXPECT_TRUE(native_op_named(name)) << name;
    // Names are matched whole and exactly: a blank at the end, a bare prefix and a capital letter
    // are each enough to be refused.
    for (const char* name : {"process:exit", "window:maximize", "window:create", "window:set-size",
                             "dialog:open ", "opener:", "Dialog:open"})
        EXPECT_FALSE(native_op_named(name)) << name;
}

TEST(Grant, OpenerOpensOnlyWebMailAndPhoneUrls) {
    for (const char* url : {"https://example.org/x", "http://example.org", "mailto:a@b.c", "tel:+972-3-555"})
        EXPECT_TRUE(url_in_opener_scope(url)) << url;
    // The scheme must stand at the very start, so a leading blank is refused, and for the web it
    // needs both slashes: "https:/x" fails.
    for (const char* url : {"file:///etc/passwd", "ftp://example.org", "javascript:alert(1)", "", "https:/x",
                            "smb://host/share", " https://example.org"})
        EXPECT_FALSE(url_in_opener_scope(url)) << url;
}

TEST(CallBody, JsonIsParsedBytesStayBytes) {
    auto json = read_call_body("application/json; charset=UTF-8", to_bytes(R"({"paths":["a.pdf"]})"));
    ASSERT_TRUE(json);
    EXPECT_EQ(std::get<nlohmann::json>(*json)["paths"][0], "a.pdf");

    // A JSON call with no body reads as an empty object rather than as a parse error, so a call
    // without arguments needs no body.
    auto empty = read_call_body("application/json", {});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(std::get<nlohmann::json>(*empty).is_object());

    auto raw = read_call_body("Application/Octet-Stream", Bytes{0x89, 'P', 'N', 'G'});
    ASSERT_TRUE(raw);
    EXPECT_EQ(std::get<Bytes>(*raw), (Bytes{0x89, 'P', 'N', 'G'}));

    // Two different refusals: JSON that breaks off, and a content type that is neither of the two
    // accepted, even though its body would parse.
    EXPECT_FALSE(read_call_body("application/json", to_bytes("{\"a\":")));
    EXPECT_FALSE(read_call_body("text/plain", to_bytes("{}")));
}

TEST(CallBody, RepliesCarryStatusTypeAndBody) {
    const HttpAnswer ok = http_answer(JsonReply{R"({"a":1})"});
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.content_type, "application/json");
    const HttpAnswer bytes = http_answer(BytesReply{{1, 2, 3}});
    EXPECT_EQ(bytes.content_type, "application/octet-stream");
    EXPECT_EQ(bytes.body, (Bytes{1, 2, 3}));
    const HttpAnswer error = http_answer(ErrorReply{"unknown source: \"x\"\n"});
    EXPECT_GE(error.status, 400);
    // The message becomes one JSON string, so its quotes and its newline come out escaped.
    EXPECT_EQ(as_chars(error.body), R"("unknown source: \"x\"\n")");
    // A path that is not UTF-8 in an error must still give valid JSON.
    const HttpAnswer odd = http_answer(ErrorReply{"no such file: /tmp/\xff.pdf"});
    // With exceptions turned off, `parse` reports bad input as a discarded value. A raw 0xff
    // copied into the body would give just that, as it is not valid UTF-8.
    EXPECT_FALSE(nlohmann::json::parse(odd.body.begin(), odd.body.end(), nullptr, false).is_discarded());
}

TEST(SaveTarget, SuggestedNamesNeverHoldASeparator) {
    const fs::path dir = fresh_dir("suggest");
    struct Case {
        std::string given;
        fs::path folder;
        std::string name;
    };
    // The folder is the leading part that exists, and slashes in the rest become "_". `dir` exists
    // but "Contract 1" in it doesn't, so "Contract 1/2.pdf" turns into the name "Contract
    // 1_2.pdf"; for "/no-such-folder-here/x.pdf" only "/" is left. A path that is itself a folder
    // suggests no name.
    for (const Case& c :
         {Case{"report.pdf", {}, "report.pdf"}, Case{"Contract 1/2.pdf", {}, "Contract 1_2.pdf"},
          Case{(dir / "report.pdf").string(), dir, "report.pdf"},
          Case{(dir / "Contract 1/2.pdf").string(), dir, "Contract 1_2.pdf"}, Case{dir.string(), dir, ""},
          Case{"/no-such-folder-here/x.pdf", "/", "no-such-folder-here_x.pdf"}, Case{"", {}, ""}}) {
        const SuggestedTarget target = split_default_path(c.given);
        EXPECT_EQ(target.folder, c.folder) << c.given;
        EXPECT_EQ(target.name, c.name) << c.given;
        EXPECT_EQ(target.name.find('/'), std::string::npos) << c.given;
    }
}

TEST(SaveTarget, TheChosenFiltersExtensionIsAdded) {
    const std::vector<std::string> pdf{"pdf"}, images{"png", "jpg", "jpeg"}, any{"*"};
    struct Case {
        const char* chosen;
        const std::vector<std::string>* exts;
        const char* answer;
    };
    // Any extension of the filter is accepted in either case, and the first is added when none
    // fits: "page" becomes "page.png", but "page.jpeg" stays. The ".2" of "v1.2" is no match, and
    // ".pdf" alone counts as a name without an extension. The filter "*" adds nothing.
    for (const Case& c :
         {Case{"/d/report", &pdf, "/d/report.pdf"}, Case{"/d/report.pdf", &pdf, "/d/report.pdf"},
          Case{"/d/REPORT.PDF", &pdf, "/d/REPORT.PDF"}, Case{"/d/report.txt", &pdf, "/d/report.txt.pdf"},
          Case{"/d/v1.2", &pdf, "/d/v1.2.pdf"}, Case{"/d/.pdf", &pdf, "/d/.pdf.pdf"},
          Case{"/d/page.jpeg", &images, "/d/page.jpeg"}, Case{"/d/page", &images, "/d/page.png"},
          Case{"/d/notes", &any, "/d/notes"}})
        EXPECT_EQ(with_filter_extension(c.chosen, *c.exts), c.answer) << c.chosen;
}

TEST(WindowSize, OpensWithinTheWorkAreaOfASmallScreen) {
    const WindowSettings settings;  // 1400 × 900, at least 900 × 600
    struct Case {
        std::optional<WindowSize> remembered;
        WorkArea area;
        WindowSize opened;
    };
    // Each side is raised to the least size and then held to the work area, in that order. A
    // remembered 300 × 200 opens as 900 × 600, and 2400 × 1500 on 1280 × 770 as 1280 × 770; on 800
    // × 560 the area wins over the least size.
    const Case cases[] = {
        {std::nullopt, {1920, 1050}, {1400, 900, false}},
        {std::nullopt, {1280, 770}, {1280, 770, false}},
        {std::nullopt, {900, 600}, {900, 600, false}},
        // A screen smaller than the least size: the window still fits on it.
        {std::nullopt, {800, 560}, {800, 560, false}},
        {WindowSize{1000, 700, true}, {1920, 1050}, {1000, 700, true}},
        {WindowSize{2400, 1500, false}, {1280, 770}, {1280, 770, false}},
        {WindowSize{300, 200, false}, {1280, 770}, {900, 600, false}},
        // No monitor known: the remembered or configured size as it is.
        {std::nullopt, {0, 0}, {1400, 900, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(opening_size(c.remembered, settings, c.area), c.opened)
            << c.area.width << "x" << c.area.height;
    }
    // The least size shrinks with the area too, from 900 to 800 here; otherwise it would force the
    // window wider than the screen.
    EXPECT_EQ(least_size(settings, {800, 560}).width, 800);
}

TEST(WindowSize, IsRememberedAcrossStartsAndIgnoredWhenDamaged) {
    const fs::path dir = fresh_dir("window-size");
    const fs::path file = dir / "window.json";
    EXPECT_FALSE(read_window_size(file));
    write_window_size(file, {1111, 777, true});
    EXPECT_EQ(read_window_size(file), (WindowSize{1111, 777, true}));
    // Five kinds of damage: no text, JSON that isn't an object, a width given as a string, a width
    // of 0, and an object that breaks off. Each reads as nothing remembered.
    for (const char* text : {"", "[]", R"({"width":"1"})", R"({"width":0,"height":5})", "{\"width\":1"}) {
        // The unnamed stream closes with this statement, so the text is written out before the
        // file is read.
        std::ofstream(file, std::ios::trunc) << text;
        EXPECT_FALSE(read_window_size(file)) << text;
    }
}

}  // namespace
}  // namespace qv::shell
