/*
 * Runs the project commands through the JSON entry point the application answers and checks the
 * replies, with the file system as second witness. Each test gets a folder named after itself,
 * wiped before it starts, with the data directory inside it. A typical path opens a PDF, saves a
 * project that refers to it by source id, releases the source, and loads the project again, so
 * that what comes back has to come from the project file. Autosaves, kept versions, special files
 * and error texts are covered the same way.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <iostream>
#include <optional>

#include "base/files.hpp"
#include "base/test_disk.hpp"
#include "commands/tests/test_support.hpp"
#include "source/tests/fixtures.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

class ProjectCommands : public ::testing::Test {
  protected:
    // Members are constructed before SetUp runs, so `state` already holds the data directory's
    // path when the folder is wiped and made anew here.
    void SetUp() override {
        fs::remove_all(folder);
        fs::create_directories(folder);
        create_data_dir(data_dir);
    }

    // Folds both kinds of reply into one JSON value, so that a test can compare either with
    // EXPECT_EQ: a JSON reply is parsed, an error becomes the string "error: ..." . A reply of any
    // other kind makes std::get throw, which is why `source_bytes` is asked through
    // show(answer(...)) instead.
    json::Value call(const std::string& name, const json::Value& arguments) {
        const Reply reply = answer(state, json_call(name, arguments.dump()));
        const auto* ok = std::get_if<JsonReply>(&reply);
        if (ok == nullptr) return "error: " + std::get<ErrorReply>(reply).text;
        return json::parse_json_value(ok->text).value();
    }

    // Opens one PDF that needs no password and gives the id under which later calls name it. The
    // reply is an array with an entry per path, hence the index 0.
    std::string open(const fs::path& pdf) {
        const json::Value opened = call("open_paths", {{"paths", {pdf.string()}}});
        return opened[0]["source"]["id"];
    }

    // Success is answered with JSON null, which the tests compare with nullptr; a failure is the
    // "error: ..." string from `call`.
    json::Value save(const std::string& path, const json::Value& manifest,
                     const std::vector<std::string>& sources) {
        return call("save_project", {{"path", path},
                                     {"manifest", manifest},
                                     {"sourceIds", sources},
                                     {"assetIds", json::Value::array()}});
    }

    // The three members depend on one another in this order: `data_dir` is built from `folder`,
    // and `state` from `data_dir`. Reordering the declarations would read a path before it is
    // constructed.
    fs::path folder =
        test::tmp_dir() /
        ("projects-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::path data_dir = folder / "data";
    AppState state{data_dir, {}};
};

// The password given when the PDF was opened does not travel into the project in a way that opens
// it later: the load asks again, and its error ends in the source id so that the caller knows
// which source to supply a password for.
TEST_F(ProjectCommands, AProtectedSourceAsksForItsPasswordWhenTheProjectOpens) {
    const fs::path pdf = folder / "sealed.pdf";
    {
        const Bytes bytes = test::encrypted(test::one_page_pdf(), "user", "owner", false).value();
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before `open_paths` reads it.
        std::ofstream(pdf, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const json::Value opened = call("open_paths", {{"paths", {pdf.string()}}, {"password", "user"}});
    const std::string id = opened[0]["source"]["id"];
    const std::string project = (folder / "sealed.qvale").string();
    ASSERT_EQ(save(project, json::Value::object(), {id}), nullptr);
    // Releasing the source first makes the load start without the copy that was opened with the
    // password.
    call("release_sources", {{"ids", {id}}});
    EXPECT_EQ(call("load_project", {{"path", project}}), "error: the document is password protected: " + id);
    // `passwords` maps a source id to its password, so one load can carry several. A wrong one has
    // its own text, distinct from a missing one.
    EXPECT_EQ(call("load_project", {{"path", project}, {"passwords", {{id, "guess"}}}}),
              "error: wrong password: " + id);
    const json::Value loaded = call("load_project", {{"path", project}, {"passwords", {{id, "user"}}}});
    ASSERT_TRUE(loaded.is_object()) << loaded;
    EXPECT_EQ(loaded["sources"][0]["id"], id);
    EXPECT_EQ(loaded["sources"][0]["wasEncrypted"], true);
}

TEST_F(ProjectCommands, AProjectReopensWithItsHistoryAfterItsSourceFileIsGone) {
    const fs::path pdf = folder / "exhibit.pdf";
    {
        const Bytes bytes = test::one_page_pdf();
        std::ofstream(pdf, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string id = open(pdf);
    const std::string project = (folder / "case.qvale").string();
    const json::Value manifest = {{"docs", {{{"undo", {1, 2, 3}}, {"title", "תיק"}}}}};
    ASSERT_EQ(save(project, manifest, {id}), nullptr);
    // The first save found nothing at the path, so there is no earlier state to keep.
    EXPECT_EQ(call("list_versions", {{"projectPath", project}}), json::Value::array());

    call("release_sources", {{"ids", {id}}});
    // With the source released and its file deleted, the bytes checked below can come only from
    // the project file. The old path is still reported, as a record of where the source was.
    fs::remove(pdf);
    const json::Value loaded = call("load_project", {{"path", project}});
    ASSERT_TRUE(loaded.is_object()) << loaded;
    EXPECT_EQ(loaded["manifest"], manifest);
    EXPECT_EQ(loaded["sources"][0]["id"], id);
    EXPECT_EQ(loaded["sources"][0]["path"], pdf.string());
    EXPECT_EQ(loaded["sources"][0]["pageCount"], 1);
    EXPECT_EQ(loaded["assetIds"], json::Value::array());
    // Twelve characters are compared: the seven of "bytes: " and the five of "%PDF-".
    EXPECT_EQ(show(answer(state, json_call("source_bytes", json::Value{{"id", id}}.dump()))).substr(0, 12),
              "bytes: %PDF-");

    // The next save keeps the first as a version, which opens like any project.
    ASSERT_EQ(save(project, {{"docs", json::Value::array()}}, {id}), nullptr);
    const json::Value versions = call("list_versions", {{"projectPath", project}});
    ASSERT_EQ(versions.size(), 1u) << versions;
    // The version holds the first manifest while the project path, checked next, holds the second.
    // Swapping the two would lose the user's latest work.
    EXPECT_EQ(call("load_project", {{"path", versions[0]["path"]}})["manifest"], manifest);
    EXPECT_EQ(call("load_project", {{"path", project}})["manifest"]["docs"], json::Value::array());
}

TEST_F(ProjectCommands, AnAutosaveIsListedUntilItIsDiscarded) {
    EXPECT_EQ(call("list_autosaves", json::Value::object()), json::Value::array());
    // The key, not a path, identifies an autosave. A null manifest is a value like any other and
    // has to come back as null.
    const json::Value arguments = {{"key", "d0c5"},
                                   {"manifest", nullptr},
                                   {"sourceIds", json::Value::array()},
                                   {"assetIds", json::Value::array()}};
    ASSERT_EQ(call("autosave", arguments), nullptr);
    const json::Value listed = call("list_autosaves", json::Value::object());
    ASSERT_EQ(listed.size(), 1u) << listed;
    EXPECT_EQ(listed[0]["key"], "d0c5");
    // The listed path opens through the ordinary `load_project`, so an autosave is itself a
    // project file.
    EXPECT_EQ(call("load_project", {{"path", listed[0]["path"]}})["manifest"], nullptr);
    EXPECT_EQ(call("list_versions", {{"projectPath", listed[0]["path"]}}), json::Value::array())
        << "an autosave keeps no versions";

    json::Value closed = arguments;
    // Source "closed" was not opened, so this autosave under the same key fails. The failure must
    // not cost the autosave already stored under that key.
    closed["sourceIds"] = {"closed"};
    EXPECT_EQ(call("autosave", closed), "error: unknown source: closed");
    EXPECT_EQ(call("list_autosaves", json::Value::object()).size(), 1u) << "the earlier autosave stays";

    EXPECT_EQ(call("discard_autosave", {{"key", "d0c5"}}), nullptr);
    // Discarding a key that has no autosave is answered like a success, so the caller need not
    // check first.
    EXPECT_EQ(call("discard_autosave", {{"key", "never"}}), nullptr);
    EXPECT_EQ(call("list_autosaves", json::Value::object()), json::Value::array());
}

// The version copy of what stood at the path used to wait for a pipe's writer for ever, and to read a
// device until the data directory's disk was full.
TEST_F(ProjectCommands, SavingOntoAPipeOrADeviceAnswersAndCopiesNothing) {
    const fs::path fifo = folder / "pipe.qvale";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<fs::path> targets = {fifo};
    // A failing run must not fill the real disk: the data directory then lies on a small one.
    const SmallDisk disk(folder / "small", 1 << 20);
    // Declared after `disk`, so it is destroyed before it: the state does not outlive the disk its
    // data directory lies on.
    std::optional<AppState> on_disk;
    if (disk.mounted()) {
        const fs::path device = folder / "zero.qvale";
        // Making a device node needs privileges, so it is tried only where the small disk could be
        // mounted.
        ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0600, ::makedev(1, 5)), 0);
        targets.push_back(device);
        create_data_dir(disk.folder() / "data");
        on_disk.emplace(disk.folder() / "data", std::vector<std::string>{});
    } else {
        std::cout << "only the pipe: " << disk.why_not() << "\n";
    }
    AppState& app = on_disk ? *on_disk : state;
    for (const fs::path& target : targets) {
        const json::Value arguments = {{"path", target.string()},
                                       {"manifest", nullptr},
                                       {"sourceIds", json::Value::array()},
                                       {"assetIds", json::Value::array()}};
        EXPECT_EQ(show(answer(app, json_call("save_project", arguments.dump()))),
                  "error: invalid input: " + target.string() + " is not a regular file");
        // An empty list shows that no version copy of the target was made.
        EXPECT_EQ(show(answer(app, json_call("list_versions", json::Value{{"projectPath", target}}.dump()))),
                  "[]");
        // A save that wrote a new file and renamed it over the target would leave a regular file
        // here; the pipe or device must still stand.
        EXPECT_NE(fs::status(target).type(), fs::file_type::regular);
    }
}

TEST_F(ProjectCommands, FailuresAnswerTheirText) {
    // An existing file with the right extension but a PDF's content: the load judges by content.
    const fs::path pdf = test::write_file("not-a-project.qvale", test::one_page_pdf());
    EXPECT_EQ(call("load_project", {{"path", pdf.string()}}),
              "error: project file error: invalid Zip archive: Not a zip archive");
    EXPECT_EQ(call("load_project", {{"path", (folder / "gone.qvale").string()}}),
              "error: I/O error: No such file or directory (os error 2)");
    // Leaving `manifest` out is an error, whereas a null manifest is accepted as a value. The
    // check below shows that the refusal leaves no file behind.
    EXPECT_EQ(
        call("save_project", {{"path", (folder / "x.qvale").string()},
                              {"sourceIds", json::Value::array()},
                              {"assetIds", json::Value::array()}}),
        "error: invalid args `manifest` for command `save_project`: command save_project missing required "
        "key manifest");
    EXPECT_FALSE(fs::exists(folder / "x.qvale"));
    // The parent folder does not exist, and the save reports that instead of creating it.
    const std::string nowhere = (folder / "missing" / "x.qvale").string();
    EXPECT_EQ(save(nowhere, nullptr, {}),
              "error: I/O error: cannot write " + nowhere + ": No such file or directory (os error 2)");
}

}  // namespace
}  // namespace qv
