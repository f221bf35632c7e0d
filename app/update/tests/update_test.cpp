// The updater against a real HTTPS server on 127.0.0.1 with a certificate made for the test, and
// packages signed by the minisign program; the installer is a stand-in on the PATH that notes how it
// was called.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "testing/files.hpp"
#include "testing/programs.hpp"
#include "update/minisign.hpp"
#include "update/updater.hpp"
#include "update/version.hpp"

// POSIX leaves this declaration to the program. start_server hands it to the child, which so gets
// the PATH of the test run.
extern char** environ;

namespace qv::update {
namespace {

namespace fs = std::filesystem;
using test::quoted;
using test::run_command;

// A file that can't be opened reads as an empty string, not as an error. start_server counts on
// this while the port file does not exist yet.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary that is closed at the end of the statement, so the text is on disk
// before the next command or request reads it. An existing file is replaced.
void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Standard input is /dev/null, so a tool that asks a question gets end of input instead of holding
// up the run. ASSERT_EQ returns from this function only: the test is marked as failed, but the
// caller goes on with its next line.
void must(const std::string& command) {
    ASSERT_EQ(run_command(command + " </dev/null >/dev/null 2>&1").status, 0) << command;
}

// Everything the tests share: the folder the server serves, its certificate, two key pairs, the
// stand-in installer and the server itself.
struct World {
    // Holds everything the run creates except the download folder, which options() takes from
    // test::scratch. Secret keys and signatures lie directly in it, outside `served`.
    fs::path root;
    fs::path served;
    fs::path ca;        // the server's own certificate
    fs::path other_ca;  // a certificate the server does not have
    std::string key;    // the key file's text the program trusts
    std::string other_key;
    fs::path bin;  // holds the stand-in pkexec
    fs::path install_log;
    // Stays -1 until the spawn succeeds. TearDownTestSuite signals only a value above 0, because
    // kill with -1 would reach every process the user may signal.
    pid_t server = -1;
    // 0 means not known yet, and the waiting loop in start_server runs on that. Addresses from
    // url() are of use only after it is set.
    int port = 0;

    std::string url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port) + "/" + path;
    }
};

// Lives from SetUpTestSuite to TearDownTestSuite. The static helpers of the fixture reach the
// server's port and the folders through it, so none of them may be called outside that span.
World* world = nullptr;

// The certificate is self-signed, so the same .crt file serves as the server's certificate and as
// the authority a client is told to trust. The subjectAltName entry is needed because the tests
// connect by IP address, which is matched against that entry. With -nodes the key is stored
// without a passphrase, so the server can load it unattended.
void make_certificate(const fs::path& folder, const std::string& name) {
    must(
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "
        "/CN=127.0.0.1"
        " -addext subjectAltName=IP:127.0.0.1 -keyout " +
        quoted(folder / (name + ".key")) + " -out " + quoted(folder / (name + ".crt")));
}

// Starts the server as a child process and learns its port from what it prints: standard output
// goes to a file, which is polled here. The certificate pair "server" and the served folder must
// exist before the call.
void start_server(World& w) {
    const fs::path port_file = w.root / "port";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, port_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // These strings are named variables because argv below holds bare pointers into them, which
    // must stay valid until the spawn has returned.
    const std::string script = QV_TEST_SERVER;
    const std::string served = w.served.string();
    const std::string cert = (w.root / "server.crt").string();
    const std::string key = (w.root / "server.key").string();
    std::vector<char*> argv{const_cast<char*>("python3"),      const_cast<char*>(script.c_str()),
                            const_cast<char*>(served.c_str()), const_cast<char*>(cert.c_str()),
                            const_cast<char*>(key.c_str()),    nullptr};
    // posix_spawnp returns the error number itself and does not set errno, so 0 is the one good
    // answer. The child's process id is kept in w.server for the teardown.
    ASSERT_EQ(posix_spawnp(&w.server, "python3", &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Waits for at most 100 rounds of 50 ms, about five seconds, and leaves as soon as a port has
    // been read.
    for (int i = 0; i < 100 && w.port == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::string text = read_text(port_file);
        // The closing newline shows that the whole number has been written. Without this test a
        // read in the middle of a write could take "43" from "43817" as the port.
        if (!text.empty() && text.back() == '\n') w.port = std::stoi(text);
    }
    ASSERT_NE(w.port, 0) << "the test server did not start";
}

class UpdaterTest : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite, as keys, signatures and the server are costly
    // to make and no test alters them. The order matters: certificates and keys come first, then
    // the files to sign, their signatures, and last the server that uses them.
    static void SetUpTestSuite() {
        world = new World;
        World& w = *world;
        // The process id keeps runs at the same time apart. A folder left by an earlier process
        // with the same id is cleared first.
        w.root = fs::path(QV_TEST_TMP) / ("updater-" + std::to_string(::getpid()));
        fs::remove_all(w.root);
        w.served = w.root / "served";
        w.bin = w.root / "bin";
        fs::create_directories(w.served);
        fs::create_directories(w.bin);
        make_certificate(w.root, "server");
        make_certificate(w.root, "other");
        w.ca = w.root / "server.crt";
        w.other_ca = w.root / "other.crt";
        // With -W the secret keys have no password, so the signing commands below run without a
        // prompt, which could not be answered from /dev/null.
        for (const char* name : {"ours", "theirs"})
            must("minisign -G -W -p " + quoted(w.root / (std::string(name) + ".pub")) + " -s " +
                 quoted(w.root / (std::string(name) + ".sec")));
        w.key = read_text(w.root / "ours.pub");
        w.other_key = read_text(w.root / "theirs.pub");

        // The package, a copy with one byte changed, and their signatures.
        std::string package(300000, '\0');
        // Gives bytes that vary with their position. Byte 1, for example, is 7919 >> 3 = 989, cut
        // to its low eight bits: 0xDD.
        for (size_t i = 0; i < package.size(); ++i) package[i] = static_cast<char>((i * 7919) >> 3);
        write_text(w.served / "good.deb", package);
        // The signatures name the package's file, which the release signs under its own name; an
        // older release's, of the same bytes, and a pre-release's too.
        const fs::path named = w.root / "quirevale_1.3.0_amd64.deb";
        const fs::path older = w.root / "quirevale_1.2.5_amd64.deb";
        const fs::path other_file = w.root / "good.deb";
        // All three files hold the same bytes and differ in name only. A refusal of the older or
        // the unnamed signature must therefore come from the name in the trusted comment, not from
        // the contents.
        for (const fs::path& path : {named, older, other_file}) write_text(path, package);
        package[package.size() / 2] ^= 1;
        // One bit differs, at byte 150000, and the length is the same, so neither size nor
        // progress can give the change away. Only the signature check can.
        write_text(w.served / "changed.deb", package);
        // -x puts the signature in a path of the test's choosing. No trusted comment is given, so
        // minisign writes its default one, which holds the time and the signed file's name.
        must("minisign -S -s " + quoted(w.root / "ours.sec") + " -m " + quoted(named) + " -x " +
             quoted(w.root / "good.sig"));
        // -l asks for the older form, which signs the file's bytes and not their hash. Both forms
        // must be accepted.
        must("minisign -S -l -s " + quoted(w.root / "ours.sec") + " -m " + quoted(named) + " -x " +
             quoted(w.root / "legacy.sig"));
        // A valid signature of the right file and name, made with a key the updater is not given.
        must("minisign -S -s " + quoted(w.root / "theirs.sec") + " -m " + quoted(named) + " -x " +
             quoted(w.root / "theirs.sig"));
        must("minisign -S -s " + quoted(w.root / "ours.sec") + " -m " + quoted(older) + " -x " +
             quoted(w.root / "older.sig"));
        must("minisign -S -s " + quoted(w.root / "ours.sec") + " -m " + quoted(other_file) + " -x " +
             quoted(w.root / "unnamed.sig"));

        w.install_log = w.root / "installed";
        // Writes its arguments one per line, then copies the fourth, the package path after
        // "apt-get", "install" and "-y". The copy is needed because install() deletes its folder
        // before it returns. The script ends with the status of cp, so a missing package would
        // show as a failed installer.
        write_text(w.bin / "pkexec", "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + quoted(w.install_log) +
                                         "\ncp \"$4\" " + quoted(w.root / "installed.deb") + "\n");
        fs::permissions(w.bin / "pkexec", fs::perms::owner_all);
        start_server(w);
    }

    static void TearDownTestSuite() {
        // The server is told to end and then waited for, so no process outlives the suite. Without
        // a started server both steps are skipped.
        if (world->server > 0) {
            ::kill(world->server, SIGTERM);
            ::waitpid(world->server, nullptr, 0);
        }
        delete world;
        world = nullptr;
    }

    void SetUp() override {
        std::error_code ignored;
        fs::remove(world->install_log, ignored);
        fs::remove(world->root / "installed.deb", ignored);
    }

    // A manifest of `version` for a package at `path` with the signature file's text.
    static std::string manifest(const std::string& version, const std::string& package_url,
                                const std::optional<std::string>& signature) {
        // Without a signature the key is left out of the object altogether, which is how the
        // unsigned case is made.
        nlohmann::json package{{"url", package_url}};
        if (signature) package["signature"] = *signature;
        return nlohmann::json{{"version", version},
                              {"date", "2026-12-01"},
                              {"notes", "Fixes"},
                              {"packages", {{"amd64", package}}}}
            .dump();
    }

    // A second call with the same name replaces the text at the same address. That is how a test
    // changes what an existing updater finds at its next check.
    static std::string publish(const std::string& name, const std::string& text) {
        write_text(world->served / name, text);
        return world->url(name);
    }

    // The base every test starts from: version 1.2.0 on amd64, so a manifest with 1.3.0 is an
    // update. Tests call this again just to learn the download folder, so test::scratch has to
    // give the same path for the same name.
    static UpdaterOptions options(const std::string& manifest_url) {
        UpdaterOptions o;
        o.manifest_url = manifest_url;
        o.public_key = world->key;
        o.current_version = "1.2.0";
        o.architecture = "amd64";
        o.download_folder = test::scratch("downloads");
        o.installer = (world->bin / "pkexec").string();
        o.ca_file = world->ca.string();
        // 1048576 bytes, well above the 300000 of the package. The case of an endless download
        // looks for this very number in the message. The byte limit of the manifest is left at its
        // default.
        o.package_limits.max_bytes = 1 << 20;
        o.package_limits.total_seconds = 10;
        o.manifest_limits.total_seconds = 10;
        return o;
    }

    static bool installer_ran() { return fs::exists(world->install_log); }
};

TEST_F(UpdaterTest, GoodUpdateIsDownloadedVerifiedAndHandedToTheInstaller) {
    for (const char* form : {"good.sig", "legacy.sig"}) {
        SCOPED_TRACE(form);
        // Called by hand because gtest runs it once per test, not once per round. Otherwise the
        // log of the first form could stand in for a missing second install.
        SetUp();
        Updater updater(options(publish(
            "latest.json", manifest("1.3.0", world->url("good.deb"), read_text(world->root / form)))));
        auto found = updater.check();
        // The answer has two layers: the outer one says whether the check worked, the inner one
        // whether there is an update.
        ASSERT_TRUE(found.has_value()) << found.error();
        ASSERT_TRUE(found->has_value());
        EXPECT_EQ((*found)->version, "1.3.0");
        EXPECT_EQ((*found)->notes, "Fixes");

        std::vector<DownloadProgress> seen;
        auto installed = updater.install([&](const DownloadProgress& p) { seen.push_back(p); });
        ASSERT_TRUE(installed.has_value()) << installed.error();
        // The installer is given the copy checked in a folder of its own, named as the signature says.
        const std::string log = read_text(world->install_log);
        const std::string folder = options("").download_folder.string() + "/checked-";
        // rfind with position 0 can match only at the start, so this tests for a prefix. The six
        // random characters that follow "checked-" are left out of both comparisons.
        EXPECT_EQ(log.rfind("apt-get\ninstall\n-y\n" + folder, 0), 0u) << log;
        EXPECT_TRUE(log.ends_with("/quirevale_1.3.0_amd64.deb\n")) << log;
        EXPECT_EQ(read_text(world->root / "installed.deb"), read_text(world->served / "good.deb"));
        EXPECT_TRUE(fs::is_empty(options("").download_folder)) << "the package is removed once installed";
        // At least one report during the transfer and the closing one with `finished` set.
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(seen.front().total, 300000u);
        EXPECT_TRUE(seen.back().finished);
        EXPECT_EQ(seen.back().received, 300000u);
        // Equal neighbours are allowed, since the closing report repeats the last count.
        for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].received, seen[i - 1].received);
    }
}

TEST_F(UpdaterTest, DownloadOfUnknownSizeReportsTheBytesReceived) {
    Updater updater(options(publish("unsized.json", manifest("1.3.0", world->url("unsized/good.deb"),
                                                             read_text(world->root / "good.sig")))));
    ASSERT_TRUE(updater.check().has_value());
    std::vector<DownloadProgress> seen;
    auto installed = updater.install([&](const DownloadProgress& p) { seen.push_back(p); });
    ASSERT_TRUE(installed.has_value()) << installed.error();
    // Two reports or more must come before the closing one, so the count is seen to move though no
    // total is known.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_FALSE(seen.front().total.has_value());
    EXPECT_LT(seen.front().received, 300000u);
    EXPECT_EQ(seen.back().received, 300000u);
    EXPECT_TRUE(installer_ran());
}

// Each row gives a manifest and a part of the message it must lead to. Some rows fail in check(),
// such as a missing signature or an address that is not HTTPS, others only in install(). The
// message tells which rule did the refusing, so a row can't pass for the wrong reason.
TEST_F(UpdaterTest, EachBadUpdateIsRefusedAndNothingRuns) {
    const std::string good_sig = read_text(world->root / "good.sig");
    std::string changed_comment = good_sig;
    // Replaces the ten characters of "timestamp:" by the same with a 9 behind them, so
    // timestamp:17 would read timestamp:917. The signature over the file still holds; only the one
    // over the trusted comment breaks.
    changed_comment.replace(changed_comment.find("timestamp:"), 10, "timestamp:9");
    struct Case {
        const char* name;
        std::string manifest;
        std::string expected;
        // A default that the row for the bad certificate alone overrides. That row fails at the
        // manifest, the first thing fetched.
        std::string ca = world->ca.string();
    };
    // The oversized manifest is 70002 bytes against a limit of 65536, and is valid JSON, so the
    // size alone must stop it. The rows with an older package and another name carry true
    // signatures of the served bytes.
    const std::vector<Case> cases = {
        {"changed byte", manifest("1.3.0", world->url("changed.deb"), good_sig),
         "does not match the downloaded file"},
        {"another key", manifest("1.3.0", world->url("good.deb"), read_text(world->root / "theirs.sig")),
         "signed with another key"},
        {"missing signature", manifest("1.3.0", world->url("good.deb"), std::nullopt), "not signed"},
        {"malformed signature", manifest("1.3.0", world->url("good.deb"), "untrusted comment: x\nAAAA\n"),
         "not a signature file"},
        {"changed trusted comment", manifest("1.3.0", world->url("good.deb"), changed_comment),
         "trusted comment has been changed"},
        {"bad certificate", manifest("1.3.0", world->url("good.deb"), good_sig), "could not be trusted",
         world->other_ca.string()},
        {"broken download", manifest("1.3.0", world->url("broken/good.deb"), good_sig), "broke off after"},
        {"endless download", manifest("1.3.0", world->url("endless"), good_sig),
         "more than the 1048576 bytes"},
        {"announced as huge", manifest("1.3.0", world->url("huge"), good_sig), "announced more than"},
        {"redirect to plain HTTP", manifest("1.3.0", world->url("to-http/good.deb"), good_sig),
         "redirect to http://127.0.0.1"},
        {"endless redirects", manifest("1.3.0", world->url("loop"), good_sig),
         "redirected more than 5 times"},
        {"package address not HTTPS", manifest("1.3.0", "http://127.0.0.1/good.deb", good_sig), "not HTTPS"},
        {"manifest not JSON", "<html>", "not JSON"},
        {"manifest too large", std::string(70000, ' ') + "{}", "more than the 65536 bytes"},
        {"version not a version", manifest("1.3", world->url("good.deb"), good_sig), "is not a version"},
        {"an older package offered as newer",
         manifest("1.3.0", world->url("good.deb"), read_text(world->root / "older.sig")),
         "signature is for version 1.2.5, not the version 1.3.0 offered"},
        {"a package of another name",
         manifest("1.3.0", world->url("good.deb"), read_text(world->root / "unnamed.sig")),
         "signature is for another file: good.deb"},
        {"no package for us", R"({"version":"1.3.0","packages":{"arm64":{}}})", "no package for amd64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdaterOptions o = options(publish("case.json", c.manifest));
        o.ca_file = c.ca;
        Updater updater(o);
        // Stays empty if check and install both succeed. No expected text is found in an empty
        // string, so an accepted bad update fails the test.
        std::string failure;
        if (auto found = updater.check(); !found)
            failure = found.error();
        else if (!found->has_value())
            failure = "no update found";
        else if (auto installed = updater.install({}); !installed)
            failure = installed.error();
        EXPECT_NE(failure.find(c.expected), std::string::npos) << failure;
        EXPECT_FALSE(installer_ran());
        EXPECT_TRUE(fs::is_empty(o.download_folder) || !fs::exists(o.download_folder))
            << "nothing is left behind";
    }
}

// The interface's next check offered the installed update again, and it was installed again.
TEST_F(UpdaterTest, AnInstalledUpdateIsNotOfferedOrInstalledAgainButANewerOneIs) {
    // One updater is used throughout, because the record of what was installed is kept in the
    // object and not on disk.
    Updater updater(options(publish(
        "latest.json", manifest("1.3.0", world->url("good.deb"), read_text(world->root / "good.sig")))));
    ASSERT_TRUE(updater.check().value().has_value());
    ASSERT_TRUE(updater.install({}).has_value());
    // Removed so that a second run of the installer would show up in installer_ran() below.
    fs::remove(world->install_log);
    EXPECT_EQ(updater.install({}).error(), "no update has been found to install");
    auto again = updater.check();
    ASSERT_TRUE(again.has_value()) << again.error();
    // The manifest still says 1.3.0 and current_version still 1.2.0, so only the remembered
    // install can make this empty.
    EXPECT_FALSE(again->has_value());
    EXPECT_EQ(updater.install({}).error(), "no update has been found to install");
    EXPECT_FALSE(installer_ran());

    // The signature still names 1.3.0. check() does not look inside it, so 1.4.0 is offered all
    // the same; install(), which is not called here, would refuse it.
    publish("latest.json", manifest("1.4.0", world->url("good.deb"), read_text(world->root / "good.sig")));
    auto newer = updater.check();
    ASSERT_TRUE(newer.has_value()) << newer.error();
    ASSERT_TRUE(newer->has_value());
    EXPECT_EQ((*newer)->version, "1.4.0");
}

TEST_F(UpdaterTest, ARedirectWithinHttpsIsFollowed) {
    Updater updater(options(world->url("to-https/latest.json")));
    // Published after the updater is built but before check(), which does the fetching. The
    // package address goes through a redirect too, so both downloads are covered.
    publish("latest.json",
            manifest("1.3.0", world->url("to-https/good.deb"), read_text(world->root / "good.sig")));
    ASSERT_TRUE(updater.check().value().has_value());
    auto installed = updater.install({});
    EXPECT_TRUE(installed.has_value()) << installed.error();
}

TEST_F(UpdaterTest, AVersionThatIsNotNewerIsNoUpdate) {
    // A pre-release is no update for a release, however new.
    for (const char* version : {"1.2.0", "1.1.9", "1.2.0-rc.1", "1.3.0-rc.1"}) {
        SCOPED_TRACE(version);
        Updater updater(options(publish(
            "same.json", manifest(version, world->url("good.deb"), read_text(world->root / "good.sig")))));
        auto found = updater.check();
        ASSERT_TRUE(found.has_value()) << found.error();
        EXPECT_FALSE(found->has_value());
        // A check without a result also leaves nothing for install() to take up.
        EXPECT_EQ(updater.install({}).error(), "no update has been found to install");
        EXPECT_FALSE(installer_ran());
    }
}

// An empty manifest address or an empty key each count as no source. The second half has an
// address but no key, since an update could not be verified then.
TEST_F(UpdaterTest, WithoutASourceNoCheckGoesOut) {
    UpdaterOptions o = options("");
    Updater updater(o);
    EXPECT_EQ(updater.check().error(), kNoSource);
    EXPECT_EQ(updater.install({}).error(), kNoSource);
    o = options(world->url("latest.json"));
    o.public_key.clear();
    EXPECT_EQ(Updater(o).check().error(), kNoSource);
}

// The program "false" ends with status 1 whatever its arguments. It is not named pkexec, so the
// plain message with the status is expected.
TEST_F(UpdaterTest, AFailingInstallerIsReported) {
    UpdaterOptions o = options(publish(
        "latest.json", manifest("1.3.0", world->url("good.deb"), read_text(world->root / "good.sig"))));
    o.installer = "false";
    Updater updater(o);
    ASSERT_TRUE(updater.check().has_value());
    EXPECT_EQ(updater.install({}).error(), "the installer ended with status 1");
}

// Tab and space both end a field. Architecture and version must match exactly, the version may not
// be empty, and a path in front of the name is refused because the name must begin with the
// prefix.
TEST(SignedPackage, TheTrustedCommentNamesThePackageOfTheVersionOffered) {
    const std::pair<std::string, std::string> cases[] = {
        {"timestamp:1\tfile:quirevale_1.3.0_amd64.deb\thashed", "quirevale_1.3.0_amd64.deb"},
        {"timestamp:1 file:quirevale_1.3.0_amd64.deb", "quirevale_1.3.0_amd64.deb"},
        {"timestamp:1\tfile:quirevale_1.3.0_arm64.deb", "error"},
        {"timestamp:1\tfile:quirevale_1.3.1_amd64.deb", "error"},
        {"timestamp:1\tfile:quirevale__amd64.deb", "error"},
        {"timestamp:1\tfile:../quirevale_1.3.0_amd64.deb", "error"},
        {"timestamp:1", "error"},
    };
    for (const auto& [comment, expected] : cases) {
        const auto name = signed_package_name(comment, "1.3.0", "amd64");
        // Any refusal is mapped to the word "error", so one column can hold both outcomes.
        EXPECT_EQ(name ? *name : "error", expected) << comment;
    }
    // A pre-release's package names its pre-release.
    EXPECT_TRUE(signed_package_name("file:quirevale_1.4.0-rc.1_amd64.deb", "1.4.0-rc.1", "amd64"));
    // 1.4.0-rc.1 and 1.4.0 are different versions, so a signed pre-release can't be passed off as
    // the release.
    EXPECT_FALSE(signed_package_name("file:quirevale_1.4.0-rc.1_amd64.deb", "1.4.0", "amd64"));
}

TEST(PublicKey, IsReadInEachFormTheToolWrites) {
    const std::string file =
        "untrusted comment: minisign public key "
        "2B1D016BF51EB738\nRWQ4tx71awEdKy8DnrXWP8TpsJBRvIl1Ut635Qb9icFp/x8LReus867g\n";
    const std::string line = "RWQ4tx71awEdKy8DnrXWP8TpsJBRvIl1Ut635Qb9icFp/x8LReus867g";
    const fs::path key_file = test::scratch("key.pub");
    write_text(key_file, file);
    const std::string wrapped = run_command("base64 -w0 < " + test::quoted(key_file)).out;
    // The key file has 113 bytes, which make 38 groups of four Base64 characters: 152. The check
    // shows that -w0 added no line breaks.
    ASSERT_EQ(wrapped.size(), 152u);
    for (const std::string& text : {file, line, wrapped}) {
        auto key = read_public_key(text);
        ASSERT_TRUE(key.has_value()) << key.error();
        EXPECT_EQ(key->key_id[0], 0x38);  // the id is stored little-endian
        EXPECT_EQ(key->key_id[7], 0x2B);
    }
    // Empty, too short, a comment without its key line, and text outside the Base64 alphabet.
    for (const char* bad : {"", "RWQ", "untrusted comment: x\n", "not base64 at all!"})
        EXPECT_FALSE(read_public_key(bad).has_value()) << bad;
}

// Numbers compare by value, so 1.2.9 is below 1.10.0 and rc.9 below rc.10. A pre-release is below
// its release, a numeric part below a word, and a shorter list of parts below a longer one that
// begins the same.
TEST(Version, ComparesAsReleasesDo) {
    const std::vector<std::pair<const char*, const char*>> ascending = {
        {"1.2.0", "1.2.1"},         {"1.2.9", "1.10.0"},      {"1.99.99", "2.0.0"},
        {"1.3.0-rc.1", "1.3.0"},    {"1.3.0-2", "1.3.0-10"},  {"1.3.0-rc.9", "1.3.0-rc.10"},
        {"1.3.0-9", "1.3.0-alpha"}, {"1.3.0-a", "1.3.0-a.1"},
    };
    for (const auto& [low, high] : ascending) {
        // Tested in both directions, so an ordering that answers true whichever way it is asked
        // would fail.
        EXPECT_LT(parse_version(low).value(), parse_version(high).value()) << low << " < " << high;
        EXPECT_GT(parse_version(high).value(), parse_version(low).value()) << high << " > " << low;
    }
    EXPECT_EQ(parse_version("1.2.0").value(), parse_version("1.2.0").value());
    // Exactly three numbers are required, without leading zeros, spaces or a "v". Build data after
    // "+" is refused as well, and so is a number too large to hold.
    for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.3-", "1.2.3+build", "v1.2.3",
                            "1.2.99999999999", "1.2.3-a..b", " 1.2.3"})
        EXPECT_FALSE(parse_version(bad).has_value()) << bad;
}

}  // namespace
}  // namespace qv::update
