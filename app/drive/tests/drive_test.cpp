/*
 * Starts the driver program as a child process, sends it request lines, and checks its answer
 * lines, its exit status and the files it leaves behind. One class owns the child and both pipes,
 * and a fixture gives each test an empty scratch folder, which the child gets as its data home and
 * as its folder for temporary files. Answers come in the order the calls finish, so a test with
 * several calls open matches them by id and not by position. Small helpers write PDFs with qpdf
 * and count the pages of the results, so written files are judged apart from the driver's own
 * replies.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "base/files.hpp"
#include "base/json.hpp"
#include "imgcodec/encode.hpp"

// POSIX leaves the declaration of this variable to the program; the child's environment is built
// from it.
extern char** environ;

namespace qv {
namespace {

namespace fs = std::filesystem;

// The driver as a process, talked to over pipes as the acceptance checks do.
class DriverProcess {
  public:
    // Each pipe is an array of two descriptors, the read end at 0 and the write end at 1. The
    // child gets the read end of one as its standard input and the write end of the other as its
    // standard output; the parent keeps the two opposite ends.
    explicit DriverProcess(const fs::path& scratch) {
        int to_child[2];
        int from_child[2];
        EXPECT_EQ(::pipe(to_child), 0);
        EXPECT_EQ(::pipe(from_child), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
        posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
        // If the child kept the write end of its own input, closing the parent's end would not
        // reach it as the end of input, and it would wait for more requests.
        posix_spawn_file_actions_addclose(&actions, to_child[1]);
        posix_spawn_file_actions_addclose(&actions, from_child[0]);

        std::vector<std::string> environment;
        // The caller's own values of the two variables are dropped before the new ones are added,
        // so neither name appears twice and the child cannot pick up the real data folder.
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string_view text = *variable;
            if (!text.starts_with("XDG_DATA_HOME=") && !text.starts_with("TMPDIR="))
                environment.emplace_back(text);
        }
        environment.push_back("XDG_DATA_HOME=" + scratch.string());
        environment.push_back("TMPDIR=" + scratch.string());
        std::vector<char*> envp;
        // The pointers are taken only once the list of strings is complete: a later push_back
        // could move the strings and leave the pointers dangling. The list must also outlive the
        // spawn call.
        for (std::string& variable : environment) envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::string program = QV_DRIVE;
        std::string startup = "start.pdf";
        std::string flag = "--flag";
        // main skips arguments that begin with '-', so of these two only "start.pdf" becomes a
        // startup file, which the first test checks.
        char* argv[] = {program.data(), flag.data(), startup.data(), nullptr};
        EXPECT_EQ(::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(to_child[0]);
        ::close(from_child[1]);
        // The parent has closed its copy of the child's output end by now, so a read of output_
        // can meet the end of the stream once the child is gone.
        input_ = to_child[1];
        output_ = from_child[0];
    }

    // Ends a child that finish() has not reaped, without giving it time to complete its calls; one
    // test relies on this to kill a save halfway. The wait after the kill leaves no zombie, and
    // the process is surely gone when the destructor returns.
    ~DriverProcess() {
        if (input_ >= 0) ::close(input_);
        ::close(output_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // A copy would close the same descriptors and kill the same process a second time.
    DriverProcess(const DriverProcess&) = delete;
    DriverProcess& operator=(const DriverProcess&) = delete;

    // Adds the newline that ends a request. It returns void because ASSERT_EQ needs that, and it
    // does not wait for an answer, so several calls can be open at once.
    void send(std::string_view line) {
        const std::string text = std::string(line) + "\n";
        ASSERT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // The next answer line, parsed; null when none comes within that many seconds.
    json::Value next_answer(int patience = 10) {
        // Reads until a whole line is buffered, as one read may bring half a line or several. The
        // patience starts anew with each chunk: it limits the silence, not the total time.
        while (pending_.find('\n') == std::string::npos) {
            pollfd wait{output_, POLLIN, 0};
            if (::poll(&wait, 1, patience * 1000) <= 0) return nullptr;
            char chunk[4096];
            const ssize_t n = ::read(output_, chunk, sizeof chunk);
            if (n <= 0) return nullptr;
            pending_.append(chunk, static_cast<std::size_t>(n));
        }
        // What follows the newline stays in pending_ for the next call. With two answers in one
        // chunk, the first call takes the first line and the second finds its line here without
        // touching the pipe.
        const std::size_t end = pending_.find('\n');
        const std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        // A line that does not parse comes back as a string holding its text, so a failed check
        // shows what was received and it is not mistaken for the null of a timeout.
        auto value = json::parse_json_value(line);
        return value ? *value : json::Value("unparsable: " + line);
    }

    // Pairs a request with its answer only while no other call is open; otherwise the next line
    // may belong to an earlier request.
    json::Value call(std::string_view line) {
        send(line);
        return next_answer();
    }

    // Closes the input and answers the exit status, or -1 when the process does not end.
    int finish() {
        ::close(input_);
        // Keeps the destructor from closing a descriptor number that may by then belong to
        // something else.
        input_ = -1;
        // Polls 1000 times with 10 ms between, so it gives up after about 10 seconds and a hanging
        // driver cannot hang the test.
        for (int i = 0; i < 1000; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                // The process is reaped and its number may be reused, so the destructor must not
                // signal it any more.
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ::usleep(10000);
        }
        // pid_ stays set here, so the destructor still kills and reaps the child.
        return -1;
    }

    // Reads up to the end of the stream, beginning with what next_answer() had already buffered.
    // Call it after finish(): while the child runs, the read would block.
    std::string rest_of_output() {
        std::string rest = pending_;
        char chunk[4096];
        ssize_t n = 0;
        while ((n = ::read(output_, chunk, sizeof chunk)) > 0)
            rest.append(chunk, static_cast<std::size_t>(n));
        return rest;
    }

  private:
    // In these three fields -1 means that there is nothing to close, kill or reap.
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
};

// Gives each test a folder named after it, so tests do not see each other's data, autosaves or
// answer files.
class Driver : public ::testing::Test {
  protected:
    void SetUp() override {
        scratch = fs::path(QV_TEST_TMP) /
                  ("drive-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The folder is not removed after a test, so what an earlier run left must go first: an
        // old temporary file or data folder would change the results.
        fs::remove_all(scratch);
        fs::create_directories(scratch);
    }

    fs::path scratch;
};

TEST_F(Driver, AnswersEachRequestOnOneLineAndEndsWithItsInput) {
    DriverProcess driver(scratch);
    const json::Value info = driver.call(R"({"id":1,"command":"app_info","args":{}})");
    EXPECT_EQ(info["id"], 1);
    EXPECT_EQ(info["ok"]["version"], "1.2.0");
    const fs::path data_dir = scratch / "com.family.quirevale";
    EXPECT_EQ(info["ok"]["dataDir"], data_dir.string());
    struct stat data_info {};
    ASSERT_EQ(::stat(data_dir.c_str(), &data_info), 0);
    // The mask drops the file type bits and leaves the permissions: the data folder is open to its
    // owner alone.
    EXPECT_EQ(data_info.st_mode & 0777, 0700u);

    // The id may be a string as well as a number, and a request without "args" is accepted for a
    // command that needs none.
    EXPECT_EQ(driver.call(R"({"id":"two","command":"startup_files"})"),
              json::Value::parse(R"({"id":"two","ok":["start.pdf"]})"));
    EXPECT_EQ(driver.call(R"({"id":3,"command":"App_Info","args":{}})"),
              json::Value::parse(R"({"id":3,"error":"Command App_Info not found"})"));
    // There is no id to echo from such a line, so the id reads as null; the next request shows
    // that the driver carries on.
    EXPECT_EQ(driver.call("not json")["id"], nullptr);
    EXPECT_EQ(driver.call(R"({"id":4,"command":"source_bytes","args":{"id":"x"}})"),
              json::Value::parse(R"({"id":4,"error":"unknown source: x"})"));
    // The order matters: the input is closed and the exit awaited first, then the remaining output
    // is read to its end, which proves that no extra line was printed.
    EXPECT_EQ(driver.finish(), 0);
    EXPECT_EQ(driver.rest_of_output(), "");
}

// Every temporary file under `folder`, however deep.
std::vector<fs::path> temporary_files(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    // Takes an error code instead of throwing because files can vanish while the driver works in
    // the folder. An error ends the walk with what was found so far, and the polling caller simply
    // looks again.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().filename().string().ends_with(".tmp-qvale")) found.push_back(it->path());
    return found;
}

// A killed save left a temporary file of full size beside its target, or in the versions, that no
// later run listed or removed.
TEST_F(Driver, TheStartAfterAKilledSaveLeavesNoTemporaryFile) {
    const fs::path project = scratch / "brief.qvale";
    {
        // Large enough that the copy into the versions takes a while, and sparse, so it costs no disk.
        std::ofstream(project).close();
        // 4 << 30 is 4294967296 bytes, 4 GiB, too much for a 32-bit int, hence the wide type.
        fs::resize_file(project, std::uintmax_t{4} << 30);
        DriverProcess driver(scratch);
        // An answered call shows that the driver is up before the save is sent. The empty list
        // also confirms that it works in the fresh data folder.
        ASSERT_EQ(driver.call(R"({"id":1,"command":"list_autosaves"})")["ok"], json::Value::array());
        // Sent without waiting for its answer, since the process is to die before the save ends.
        driver.send(json::Value{{"id", 2},
                                {"command", "save_project"},
                                {"args",
                                 {{"path", project.string()},
                                  {"manifest", nullptr},
                                  {"sourceIds", json::Value::array()},
                                  {"assetIds", json::Value::array()}}}}
                        .dump());
        bool seen = false;
        // Up to 20000 looks with 500 µs between them, so at least 10 seconds in all. The short
        // pause makes it likely that the copy is caught while it still runs.
        for (int i = 0; i < 20000 && !seen; ++i) {
            seen = !temporary_files(scratch).empty();
            if (!seen) ::usleep(500);
        }
        ASSERT_TRUE(seen) << "the save made no temporary file";
    }  // killed with SIGKILL, mid-copy
    // Without a leftover at this point, the check after the next start would prove nothing.
    ASSERT_FALSE(temporary_files(scratch).empty());
    const std::string user_file = "notes.0123456789ab.tmp-qvale";  // a temporary's name, but no file of ours
    std::ofstream(scratch / user_file) << "the user's";

    DriverProcess next(scratch);
    ASSERT_EQ(next.call(R"({"id":1,"command":"list_autosaves"})")["ok"], json::Value::array());
    // Both sides of the cleanup are checked at once: the leftovers of the killed save are gone,
    // while the user's file with the same ending is still there.
    EXPECT_EQ(temporary_files(scratch), std::vector<fs::path>{scratch / user_file});
    EXPECT_EQ(fs::file_size(project), std::uintmax_t{4} << 30) << "the project stays as it was";
    EXPECT_EQ(next.finish(), 0);
}

TEST_F(Driver, TakesBodiesFromFilesWithHeaders) {
    DriverProcess driver(scratch);
    const fs::path body = scratch / "body.bin";
    std::ofstream(body) << "raw bytes";
    const fs::path target = scratch / "out file.bin";
    // The target path travels in a header and is percent-encoded: "out%20file.bin" has to arrive
    // as "out file.bin", the name read back below.
    json::Value request = {{"id", 1},
                           {"command", "write_bytes"},
                           {"bodyFile", body.string()},
                           {"headers", {{"x-path", scratch.string() + "/out%20file.bin"}}}};
    EXPECT_EQ(driver.call(json::to_json(request)), json::Value::parse(R"({"id":1,"ok":null})"));
    auto written = read_whole_file(target);
    ASSERT_TRUE(written);
    EXPECT_EQ(as_chars(*written), "raw bytes");

    // Only the body file changes. The failure to read it is answered under the same request form,
    // with the system's text as the error.
    request["bodyFile"] = (scratch / "missing").string();
    EXPECT_EQ(driver.call(json::to_json(request))["error"], "No such file or directory (os error 2)");
    EXPECT_EQ(driver.finish(), 0);
}

// A one-page PDF written by qpdf.
fs::path write_pdf(const fs::path& path) {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle page =
        pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 100] >>"));
    // The second argument tells whether the page goes first; false appends it.
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    QPDFWriter writer(pdf, path.c_str());
    writer.write();
    return path;
}

TEST_F(Driver, RunsLongCallsSideBySideAndAnswersBytesInFiles) {
    DriverProcess driver(scratch);
    const fs::path pdf = write_pdf(scratch / "one.pdf");
    // All six requests go out before any answer is read, so the calls can overlap.
    for (int id = 1; id <= 6; ++id)
        driver.send(json::to_json(
            json::Value{{"id", id}, {"command", "open_paths"}, {"args", {{"paths", {pdf.string()}}}}}));
    // A set, because the answers may arrive in any order; comparing it with 1 to 6 shows that no
    // id is missing or answered twice in place of another.
    std::set<int> answered;
    std::string source_id;
    for (int i = 0; i < 6; ++i) {
        const json::Value answer = driver.next_answer();
        ASSERT_TRUE(answer.contains("ok")) << answer.dump();
        answered.insert(answer["id"].get<int>());
        const json::Value& entry = answer["ok"][0];
        EXPECT_EQ(entry["path"], pdf.string());
        EXPECT_EQ(entry["error"], nullptr);
        EXPECT_EQ(entry["source"]["pageCount"], 1);
        // Whichever answer comes last decides the id used below. That does no harm, as all six
        // opened the same file.
        source_id = entry["source"]["id"];
    }
    EXPECT_EQ(answered, (std::set<int>{1, 2, 3, 4, 5, 6}));

    const json::Value bytes = driver.call(
        json::to_json(json::Value{{"id", 7}, {"command", "source_bytes"}, {"args", {{"id", source_id}}}}));
    ASSERT_TRUE(bytes.contains("bytesFile")) << bytes.dump();
    const fs::path file = bytes["bytesFile"].get<std::string>();
    // The child's TMPDIR is the scratch folder, so the file with the raw answer must lie directly
    // in it.
    EXPECT_EQ(file.parent_path(), scratch);
    EXPECT_EQ(read_whole_file(file).value(), read_whole_file(pdf).value());

    // A path that cannot be opened fails in its own entry: the call itself still answers "ok",
    // with a null source and the error beside it.
    const json::Value missing =
        driver.call(R"({"id":8,"command":"open_paths","args":{"paths":["/no/such.pdf"]}})");
    EXPECT_EQ(missing["ok"][0]["source"], nullptr);
    EXPECT_EQ(missing["ok"][0]["error"], "No such file or directory (os error 2)");
    EXPECT_EQ(missing["ok"][0]["needsPassword"], false);
    // The arguments hold only a password of the wrong type, yet the error names the missing
    // "paths".
    EXPECT_EQ(driver.call(R"({"id":9,"command":"open_paths","args":{"password":1}})")["error"],
              "invalid args `paths` for command `open_paths`: command open_paths missing required key paths");
    EXPECT_EQ(driver.finish(), 0);
}

TEST_F(Driver, AddsAnAssetFromABodyFile) {
    DriverProcess driver(scratch);
    Image image;
    image.width = 3;
    image.height = 2;
    // 3 × 2 pixels with 3 bytes each make 18 bytes, all mid-grey.
    image.pixels.assign(18, 128);
    const fs::path png = scratch / "a.png";
    const Bytes encoded = encode_png(image).value();
    std::ofstream(png, std::ios::binary)
        .write(reinterpret_cast<const char*>(encoded.data()), static_cast<std::streamsize>(encoded.size()));
    const json::Value added = driver.call(json::to_json(json::Value{{"id", 1},
                                                                    {"command", "add_asset"},
                                                                    {"bodyFile", png.string()},
                                                                    {"headers", {{"x-remove-bg", "0"}}}}));
    ASSERT_TRUE(added.contains("ok")) << added.dump();
    const json::Value fetched =
        driver.call(json::to_json(json::Value{{"id", 2},
                                              {"command", "add_asset_from_path"},
                                              {"args", {{"path", png.string()}, {"removeBg", false}}}}));
    EXPECT_EQ(fetched["ok"]["width"], 3);
    EXPECT_EQ(fetched["ok"]["height"], 2);
    // The appended "x" makes the name "a.pngx", which does not exist. This request carries no
    // headers either, and the error is still the one about the file.
    const json::Value broken = driver.call(json::to_json(
        json::Value{{"id", 3}, {"command", "add_asset"}, {"bodyFile", (scratch / "a.png").string() + "x"}}));
    EXPECT_EQ(broken["error"], "No such file or directory (os error 2)");
    EXPECT_EQ(driver.finish(), 0);
}

// A PDF of `pages` pages of that width, each with a little text, written by qpdf.
fs::path write_pages_pdf(const fs::path& path, int pages, int width) {
    QPDF pdf;
    pdf.emptyPDF();
    for (int i = 0; i < pages; ++i) {
        QPDFObjectHandle page = pdf.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + std::to_string(width) +
                                    " 300] /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 "
                                    "/BaseFont /Helvetica >> >> >> >>"));
        // The page number in the text gives each page different content.
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "BT /F1 12 Tf 20 200 Td (page " +
                                                                           std::to_string(i) + ") Tj ET"));
        QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    }
    QPDFWriter writer(pdf, path.c_str());
    writer.write();
    return path;
}

// The page count of a PDF as qpdf reads it; -1 when it does not open.
int qpdf_page_count(const fs::path& path) {
    try {
        QPDF pdf;
        pdf.processFile(path.c_str());
        // getAllPages walks the page tree, so a damaged tree fails here and counts as a file that
        // does not open.
        return static_cast<int>(QPDFPageDocumentHelper(pdf).getAllPages().size());
    } catch (const std::exception&) {
        return -1;
    }
}

// One source, opened once, then exports, renders and short calls on its id all at once while reloads
// swap its file between two versions: every answer must be whole and belong to one version or the
// other, and every written file must be a complete PDF.
TEST_F(Driver, CallsSideBySideOnOneSourceEachAnswerOneWholeVersion) {
    DriverProcess driver(scratch);
    // The two versions differ in page count and in page width, so an answer that mixes them shows
    // up: 40 pages must be 200 wide and 7 pages 500 wide.
    const fs::path first = write_pages_pdf(scratch / "first.pdf", 40, 200);
    const fs::path second = write_pages_pdf(scratch / "second.pdf", 7, 500);
    const json::Value opened = driver.call(json::to_json(
        json::Value{{"id", 0}, {"command", "open_paths"}, {"args", {{"paths", {first.string()}}}}}));
    ASSERT_TRUE(opened.contains("ok")) << opened.dump();
    const std::string source = opened["ok"][0]["source"]["id"];

    // Page count and width of each version, and its bytes.
    const std::map<int, int> widths = {{40, 200}, {7, 500}};
    const std::set<Bytes> versions = {read_whole_file(first).value(), read_whole_file(second).value()};
    json::Value pages = json::Value::array();
    // The indexes must exist in both versions. The shorter one has 7 pages, so 6 is the last
    // usable index; with a higher one, an export could fail just because of the version it met.
    for (int i : {0, 3, 6})
        pages.push_back({{"id", "p" + std::to_string(i)},
                         {"source", {{"kind", "pdf"}, {"sourceId", source}, {"pageIndex", i}}}});
    const json::Value doc = {{"id", "d"}, {"name", "d"}, {"pages", pages}};
    const std::vector<std::string> commands = {"reload_source", "export_document", "source_info",
                                               "render_document", "source_bytes"};
    // Remembers the command behind each id, since an answer carries only the id.
    std::map<int, std::string> sent;
    for (int id = 1; id <= 30; ++id) {
        // Ids 1 to 30 over five commands give six calls of each. A remainder of 0 means a reload:
        // ids 5, 10, 15, 20, 25 and 30.
        const std::string& command = sent[id] = commands[std::size_t(id) % commands.size()];
        json::Value args = {{"id", source}};
        // Even ids load the first version and odd ones the second, so the reloads alternate: 5
        // brings 7 pages, 10 brings 40, 15 brings 7 again.
        if (command == "reload_source") args["path"] = (id % 2 == 0 ? first : second).string();
        if (command == "export_document" || command == "render_document")
            args = {{"doc", doc}, {"options", json::Value::object()}};
        // Each export has a target of its own, so no two calls write the same file.
        if (command == "export_document")
            args["path"] = (scratch / ("out" + std::to_string(id) + ".pdf")).string();
        driver.send(json::to_json(json::Value{{"id", id}, {"command", command}, {"args", args}}));
    }
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // The wait is longer than usual because thirty calls compete for the machine.
        const json::Value answer = driver.next_answer(120);
        ASSERT_TRUE(answer.is_object() && answer.contains("id")) << answer.dump();
        const int id = answer["id"];
        SCOPED_TRACE(sent[id] + " " + std::to_string(id));
        // These two commands answer with a file instead of "ok". Source bytes must equal one
        // version exactly; a rendered document must open and have the three pages asked for.
        if (sent[id] == "source_bytes" || sent[id] == "render_document") {
            ASSERT_TRUE(answer.contains("bytesFile")) << answer.dump();
            const fs::path file = answer["bytesFile"].get<std::string>();
            if (sent[id] == "source_bytes")
                EXPECT_TRUE(versions.contains(read_whole_file(file).value()));
            else
                EXPECT_EQ(qpdf_page_count(file), 3);
            continue;
        }
        ASSERT_TRUE(answer.contains("ok")) << answer.dump();
        const json::Value& reply = answer["ok"];
        if (sent[id] == "export_document") {
            EXPECT_EQ(reply["report"]["pageCount"], 3);
            EXPECT_EQ(qpdf_page_count(reply["path"].get<std::string>()), 3);
            continue;
        }
        // Only reload_source and source_info come this far; both describe the source in the same
        // form.
        EXPECT_EQ(reply["id"], source);
        const int count = reply["pageCount"];
        ASSERT_TRUE(widths.contains(count)) << count;
        // A reload must report the file it was given, even when another reload has replaced it in
        // the meantime: id 10 says 40 pages, id 15 says 7.
        if (sent[id] == "reload_source") {
            EXPECT_EQ(count, id % 2 == 0 ? 40 : 7);
        }
        ASSERT_EQ(reply["pages"].size(), static_cast<std::size_t>(count));
        // The count chooses the width each page must have, so one page of the other version is
        // enough to fail.
        for (const json::Value& page : reply["pages"]) EXPECT_EQ(page["width"], widths.at(count));
    }
    EXPECT_EQ(driver.finish(), 0);
}

// Linux file names are bytes: one with a Latin-1 "é" is opened, exported beside itself, written
// to and saved as a project that opens again, every reply naming it so that it can be sent back.
TEST_F(Driver, AFileNameThatIsNotUtf8IsOpenedExportedAndSavedUnderItsOwnBytes) {
    DriverProcess driver(scratch);
    const std::string folder = scratch.string() + "/";
    const fs::path pdf = write_pages_pdf(folder + "caf\xe9.pdf", 2, 300);
    const std::string as_text = folder + "caf\xf4\x8f\xbf\xa9";  // the name's text: "é" as U+10FFE9
    // Paths in these requests use the text form, as JSON cannot carry the lone byte E9. The checks
    // on disk use the raw byte, so they pass only if the driver turns the text back into the real
    // name.
    const auto call = [&](int id, const char* command, json::Value args) {
        return driver.call(json::to_json(json::Value{{"id", id}, {"command", command}, {"args", args}}));
    };

    const json::Value opened = call(1, "open_paths", {{"paths", {as_text + ".pdf"}}});
    ASSERT_TRUE(opened.contains("ok")) << opened.dump();
    const json::Value& entry = opened["ok"][0];
    ASSERT_EQ(entry["error"], nullptr) << entry.dump();
    EXPECT_EQ(entry["path"], as_text + ".pdf");
    EXPECT_EQ(entry["source"]["path"], as_text + ".pdf");
    // EF BF BD is U+FFFD, the replacement character. The display name loses the original byte, so
    // the path and not the name has to be sent back.
    EXPECT_EQ(entry["source"]["name"], "caf\xef\xbf\xbd.pdf") << "a readable name for the tab";
    EXPECT_EQ(entry["source"]["pageCount"], 2);
    const std::string source = entry["source"]["id"];

    json::Value pages = json::Value::array();
    for (int i : {0, 1})
        pages.push_back({{"id", "p" + std::to_string(i)},
                         {"source", {{"kind", "pdf"}, {"sourceId", source}, {"pageIndex", i}}}});
    const json::Value doc = {{"id", "d"}, {"name", "d"}, {"pages", pages}};
    const json::Value exported =
        call(2, "export_document",
             {{"doc", doc}, {"options", json::Value::object()}, {"path", as_text + "-1.pdf"}});
    ASSERT_TRUE(exported.contains("ok")) << exported.dump();
    EXPECT_EQ(exported["ok"]["path"], as_text + "-1.pdf");
    EXPECT_EQ(qpdf_page_count(folder + "caf\xe9-1.pdf"), 2);

    EXPECT_EQ(call(3, "write_text", {{"path", as_text + ".txt"}, {"text", "notes"}}),
              json::Value::parse(R"({"id":3,"ok":null})"));
    EXPECT_EQ(as_chars(read_whole_file(folder + "caf\xe9.txt").value()), "notes");
    // The text form is tried in two more places: as the body file's path, and percent-encoded byte
    // by byte in the header.
    const json::Value written =
        driver.call(json::to_json(json::Value{{"id", 4},
                                              {"command", "write_bytes"},
                                              {"bodyFile", as_text + ".txt"},
                                              {"headers", {{"x-path", folder + "caf%F4%8F%BF%A9.bin"}}}}));
    EXPECT_EQ(written, json::Value::parse(R"({"id":4,"ok":null})"));
    EXPECT_EQ(as_chars(read_whole_file(folder + "caf\xe9.bin").value()), "notes");

    const json::Value save = {{"path", as_text + ".qvale"},
                              {"manifest", {{"title", "x"}}},
                              {"sourceIds", {source}},
                              {"assetIds", json::Value::array()}};
    ASSERT_EQ(call(5, "save_project", save), json::Value::parse(R"({"id":5,"ok":null})"));
    // The second save finds the project of the first and keeps it as a version, so the list below
    // has one entry.
    ASSERT_EQ(call(6, "save_project", save), json::Value::parse(R"({"id":6,"ok":null})"));
    ASSERT_TRUE(fs::is_regular_file(folder + "caf\xe9.qvale"));
    const json::Value versions = call(7, "list_versions", {{"projectPath", as_text + ".qvale"}});
    ASSERT_EQ(versions["ok"].size(), 1U) << versions.dump();
    // The kept version is loaded by the path exactly as it was listed, which shows that listed
    // paths can be sent back.
    const json::Value loaded = call(8, "load_project", {{"path", versions["ok"][0]["path"]}});
    ASSERT_TRUE(loaded.contains("ok")) << loaded.dump();
    ASSERT_EQ(loaded["ok"]["sources"].size(), 1U);
    EXPECT_EQ(loaded["ok"]["sources"][0]["path"], as_text + ".pdf") << "the source still names its file";
    const json::Value reopened = call(9, "load_project", {{"path", as_text + ".qvale"}});
    ASSERT_TRUE(reopened.contains("ok")) << reopened.dump();
    EXPECT_EQ(reopened["ok"]["sources"][0]["path"], as_text + ".pdf");
    // Closes the circle: the source path read from the saved project goes back to the driver
    // unchanged and must still lead to the two-page file.
    const json::Value reloaded =
        call(10, "reload_source", {{"id", source}, {"path", reopened["ok"]["sources"][0]["path"]}});
    EXPECT_EQ(reloaded["ok"]["pageCount"], 2) << reloaded.dump();
    EXPECT_EQ(driver.finish(), 0);
}

}  // namespace
}  // namespace qv
