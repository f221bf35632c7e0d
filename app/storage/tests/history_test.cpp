/*
 * Checks the two histories kept in the data directory: the copies made of a project before a save
 * replaces it, and the autosaves filed by key. Each test works in a fresh folder, puts files there
 * by hand or through the code under test, and compares what the listing functions answer with what
 * is on disk. Foreign names, leftover temporary files and keys full of separators are mixed in, as
 * the listings must tell them from their own files.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <ctime>
#include <map>

#include "base/hash.hpp"
#include "storage/autosaves.hpp"
#include "storage/tests/support.hpp"
#include "storage/versions.hpp"

namespace qv {
namespace {

using namespace storage_test;

// Answers 0 for a path that cannot be read, so a missing folder fails a comparison with 0700.
unsigned mode_of(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

TEST(Versions, ASaveOverAFileKeepsItsOldContentAndTwoSavesInOneSecondKeepBoth) {
    const fs::path folder = fresh_folder();
    const fs::path data = folder / "data";
    const std::string project = (folder / "Brief.qvale").string();

    keep_version(data, project);
    EXPECT_FALSE(fs::exists(data / "versions")) << "nothing to keep before the first save";

    // Each turn copies the content just put, so the third copy holds "third" and not the content
    // before it.
    for (const char* content : {"first", "second", "third"}) {
        put(project, content);
        keep_version(data, project);
    }
    const fs::path history = versions_dir(data, project);
    // The folder is named by the first 16 hex digits of the hash of the project's path, so
    // projects of the same file name in different folders keep separate histories.
    EXPECT_EQ(history.filename(), sha256_hex(to_bytes(project)).substr(0, 16));
    EXPECT_EQ(mode_of(data / "versions"), 0700u);
    EXPECT_EQ(mode_of(history), 0700u);

    const std::vector<VersionEntry> versions = find_versions(data, project);
    ASSERT_EQ(versions.size(), 3u) << "saves within a second each keep their copy";
    // Newest first, whether or not the seconds changed between the saves.
    std::vector<std::string> contents;
    for (const VersionEntry& version : versions) contents.push_back(text_of(version.path));
    EXPECT_EQ(contents, (std::vector<std::string>{"third", "second", "first"}));
    EXPECT_EQ(fs::path(versions[2].path).parent_path(), history);
    // 19 characters are a bare date and time, so the oldest copy has no number added to tell it
    // from others of its second.
    EXPECT_EQ(versions[2].label.size(), 19u) << versions[2].label;  // "2024-03-07 14-05-09"
    EXPECT_EQ(versions[2].label.find('_'), std::string::npos);

    // The path is hashed as it is: another case is another file on this system.
    EXPECT_TRUE(find_versions(data, (folder / "brief.qvale").string()).empty());
}

TEST(Versions, AVersionIsNamedByWhenItsContentWasSaved) {
    const fs::path folder = fresh_folder();
    const fs::path data = folder / "data";
    const std::string project = (folder / "brief.qvale").string();
    put(project, "saved in the spring");
    std::tm spring{};
    // `tm_year` counts from 1900 and `tm_mon` from 0, so 4 is May, the "05" of the expected label.
    spring.tm_year = 2020 - 1900;
    spring.tm_mon = 4;
    spring.tm_mday = 4;
    spring.tm_hour = 3;
    spring.tm_min = 2;
    spring.tm_sec = 1;
    // Lets `mktime` find out whether summer time applies; 0 would claim standard time and could
    // move the label by an hour.
    spring.tm_isdst = -1;
    // The second of the two times is the modification time, which the label must show in local
    // time instead of the moment of the copy.
    const std::array<timespec, 2> times{timespec{std::mktime(&spring), 0}, timespec{std::mktime(&spring), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, project.c_str(), times.data(), 0), 0);

    keep_version(data, project);
    const std::vector<VersionEntry> versions = find_versions(data, project);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].label, "2020-05-04 03-02-01");
}

TEST(Versions, TheHistoryKeepsTheTwentyNewestByName) {
    const fs::path folder = fresh_folder();
    const fs::path data = folder / "data";
    const std::string project = (folder / "brief.qvale").string();
    const fs::path history = versions_dir(data, project);
    // The foreign file and the 19 old versions make 20 that count, and the temporary file below
    // does not, so the next copy is one too many.
    put(history / "0-foreign.txt", "sorts first");
    for (int i = 0; i < 19; ++i)
        put(history / ("2001-01-01_00-00-" + std::to_string(10 + i) + ".qvale"), "old");
    put(history / "2001-01-01_00-00-09.abcdef.tmp-qvale", "left by a killed save");
    put(project, "current");

    keep_version(data, project);
    std::vector<std::string> names = names_in(history);
    // 22 files less the one removed: 20 versions and the temporary file, which is neither counted
    // nor deleted.
    EXPECT_EQ(names.size(), 21u);
    EXPECT_EQ(names.front(), "2001-01-01_00-00-09.abcdef.tmp-qvale");
    EXPECT_EQ(names[1], "2001-01-01_00-00-10.qvale") << "the foreign file went first";
    // The project has not changed, yet it is copied again, which pushes out the version ending in
    // 10.
    keep_version(data, project);
    names = names_in(history);
    EXPECT_EQ(names[1], "2001-01-01_00-00-11.qvale");
    EXPECT_EQ(find_versions(data, project).size(), kept_versions);
    EXPECT_EQ(text_of(find_versions(data, project).front().path), "current");
}

TEST(Versions, LabelsAndOrder) {
    const fs::path folder = fresh_folder();
    const fs::path data = folder / "data";
    const fs::path history = versions_dir(data, "p");
    for (const char* name :
         {"a_b.c.qvale", "2024-03-07_14-05-09.qvale", "2024-03-07_14-05-09_02.qvale", ".hidden"})
        put(history / name, "");
    std::vector<std::string> labels;
    for (const VersionEntry& version : find_versions(data, "p")) labels.push_back(version.label);
    // Only the last extension is dropped and underscores become spaces. The order is descending by
    // file name: "a" sorts above "2", and "2" above "."; "_02" comes before the bare second
    // because "_" sorts above the "." of the extension.
    EXPECT_EQ(labels, (std::vector<std::string>{"a b.c", "2024-03-07 14-05-09 02", "2024-03-07 14-05-09",
                                                ".hidden"}));
    EXPECT_TRUE(find_versions(data, "never saved").empty());
}

// Keys that cleaned to the same name, or to none, overwrote one another's autosave.
TEST(Autosaves, DistinctKeysGetDistinctSafeFileNames) {
    // A byte that may not stand in a name becomes "~" and two lowercase hex digits, so "/" gives
    // "~2f". The "~" itself is escaped too, or the key "~2f" would share a file with "/". A lone
    // "~" is free for the empty key, as an escape has two digits after it.
    const std::pair<std::string, std::string> cases[] = {
        {"0123456789abcdef", "0123456789abcdef"},
        {"a/b\\c d.e", "a~2fb~5cc~20d~2ee"},
        {"abcde", "abcde"},
        {"../../etc/passwd", "~2e~2e~2f~2e~2e~2fetc~2fpasswd"},
        {"~2f", "~7e2f"},
        {"שלום-é_1", "~d7~a9~d7~9c~d7~95~d7~9d-~c3~a9_1"},
        {"", "~"},
        {"~", "~7e"},
        {std::string(200, 'k'), std::string(200, 'k')},
    };
    for (const auto& [key, file] : cases) {
        EXPECT_EQ(file_key(key), file) << key;
        EXPECT_EQ(key_of_file_name(file), key) << file;
    }
    EXPECT_EQ(file_key(std::string(201, 'k')), std::nullopt) << "too long for a file name";
    // The limit holds for the escaped name: 67 slashes take 3 characters each, 201 in all, one
    // more than the 200 allowed.
    EXPECT_EQ(file_key(std::string(67, '/')), std::nullopt);
    // Only the exact spelling `file_key` writes is read back: "~2F" has an uppercase digit and
    // "~41" escapes an "A" that needs none. Otherwise two files could answer to one key.
    for (const char* stranger : {"~2F", "~41", "~zz", "a~2", "~~", "a b", "~0"})
        EXPECT_EQ(key_of_file_name(stranger), std::nullopt) << stranger << " is no key's name";
}

TEST(Autosaves, TheListHoldsOnlyProjectFiles) {
    const fs::path folder = fresh_folder();
    const fs::path data = folder / "data";
    EXPECT_TRUE(find_autosaves(data).empty());
    EXPECT_EQ(mode_of(autosave_dir(data)), 0700u);
    put(autosave_path(data, "doc-1").value(), "12345");
    for (const char* name : {"x.QVALE", "x.qvale.bak", "x.4f2a.tmp-qvale", "a b.qvale", ".qvale"})
        put(autosave_dir(data) / name, "");

    const std::vector<AutosaveEntry> entries = find_autosaves(data);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].key, "doc-1");
    EXPECT_EQ(entries[0].path, (autosave_dir(data) / "doc-1.qvale").string());
    EXPECT_EQ(entries[0].size, 5u);
    EXPECT_EQ(entries[0].modified.size(), 16u) << entries[0].modified;  // "07/03/2024 14:05"
    EXPECT_EQ(json::to_json(entries[0]), R"({"key":"doc-1","path":)" + json::to_json(entries[0].path) +
                                             R"(,"modified":")" + entries[0].modified +
                                             R"(","size":5,"names":[]})");

    // Removing "a b" looks for the escaped name "a~20b.qvale", so the stranger "a b.qvale" stays.
    remove_autosave(data, entries[0].key);
    remove_autosave(data, "never saved");
    remove_autosave(data, "a b");
    EXPECT_EQ(
        names_in(autosave_dir(data)),
        (std::vector<std::string>{".qvale", "a b.qvale", "x.4f2a.tmp-qvale", "x.QVALE", "x.qvale.bak"}));

    // Keys that only differ outside letters and digits, or hold none of them, each keep their own.
    for (const char* key : {"a/b", "a:b", "ab", "", "!!"}) put(autosave_path(data, key).value(), key);
    // Each file holds its own key as its content, so two keys sharing a file would show up as a
    // missing entry or a wrong text.
    std::map<std::string, std::string> kept;
    for (const AutosaveEntry& entry : find_autosaves(data)) kept[entry.key] = text_of(entry.path);
    EXPECT_EQ(kept, (std::map<std::string, std::string>{
                        {"", ""}, {"!!", "!!"}, {"a/b", "a/b"}, {"a:b", "a:b"}, {"ab", "ab"}}));
    remove_autosave(data, "");
    remove_autosave(data, "a/b");
    // Five less two: removing the empty key must not take the others along, nor "a/b" take "a:b"
    // or "ab".
    EXPECT_EQ(find_autosaves(data).size(), 3u);
}

// The recovery offer names the work, so the list reads each file's manifest.
TEST(Autosaves, TheListNamesTheWorkEachFileHolds) {
    const fs::path data = fresh_folder() / "data";
    // An annex is named by its own name and not by its document "row"; a name that is a number
    // counts as none.
    const std::pair<std::string, std::string> manifests[] = {
        {"doc", R"({"kind":"editor","docs":{"d1":{"name":"חוזה 2024"}}})"},
        {"annex", R"({"kind":"annex","docs":{"d1":{"name":"row"}},"annex":{"name":"Exhibits"}})"},
        {"unnamed", R"({"kind":"editor","docs":{"d1":{"name":7}}})"},
    };
    for (const auto& [key, manifest] : manifests)
        ASSERT_EQ(python(autosave_path(data, key).value(),
                         "zipfile.ZipFile(path, 'w').writestr('manifest.json', r\"\"\"" + manifest +
                             "\"\"\")\nprint('ok')"),
                  "ok\n");
    put(autosave_path(data, "broken").value(), "not a zip");

    std::map<std::string, std::vector<std::string>> names;
    for (const AutosaveEntry& entry : find_autosaves(data)) names[entry.key] = entry.names;
    // The file that is no archive is still listed, with no names, so damaged work does not vanish
    // from the offer.
    EXPECT_EQ(names, (std::map<std::string, std::vector<std::string>>{
                         {"annex", {"Exhibits"}}, {"broken", {}}, {"doc", {"חוזה 2024"}}, {"unnamed", {}}}));
}

}  // namespace
}  // namespace qv
