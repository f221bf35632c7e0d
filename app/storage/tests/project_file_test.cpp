/*
 * Saves projects to disk and loads them back, checking the archive from both sides: Python's
 * zipfile reads what a save wrote, and writes archives for the loader to take or refuse. The tests
 * open sources and assets in a registry and a store, pass both to a save, and load the result. The
 * main round trip uses a second, empty pair, so that what it finds there came from the file. The
 * refusal tests also look at what must not change: the old project on disk, the files beside it,
 * and the sources already open. A last test reads the source list as plain text, without an
 * archive around it.
 */
#include <gtest/gtest.h>

#include "base/hash.hpp"
#include "base/test_disk.hpp"
#include "storage/project_file.hpp"
#include "storage/source_meta.hpp"
#include "storage/tests/support.hpp"

namespace qv {
namespace {

using namespace storage_test;

// Registers a source under `id` and gives back its handle, which tests keep to compare with what
// the registry answers later. The name is derived from the id, so "s1" is listed as "s1.pdf". A
// source opened without a path is listed with a null one.
SourceHandle open_source(SourceRegistry& registry, const std::string& id, Bytes bytes,
                         std::optional<std::string> path = std::nullopt,
                         std::optional<std::string> password = std::nullopt) {
    Source source =
        load_source({id, id + ".pdf", std::move(path), std::move(bytes), std::move(password)}).value();
    return source_registry_insert(registry, std::move(source));
}

// Takes ids, not contents: the bytes of sources and assets come from the registry and the store at
// the time of the save. An id that neither holds is therefore a case of its own, and the two kinds
// differ: a missing asset is left out, a missing source refuses the save.
Status save(const fs::path& target, const json::Value& manifest, const std::vector<std::string>& sources,
            const std::vector<std::string>& assets, const SourceRegistry& registry, const AssetStore& store) {
    return save_project_file(target, {manifest, sources, assets}, registry, store);
}

// For the tests where the manifest plays no part in the result.
const json::Value empty_manifest = json::Value::object();

// One project goes the whole way round: saved, read by Python, refused without the right password,
// then loaded. The later steps depend on the file the first one wrote.
TEST(ProjectFile, ASavedProjectLoadsBackWithItsManifestSourcesAndAssets) {
    const fs::path folder = fresh_folder();
    SourceRegistry registry;
    AssetStore store;
    const Bytes plain = test::one_page_pdf();
    const Bytes locked = test::encrypted(plain, "user", "owner", true).value();
    open_source(registry, "s1", plain, "/cases/a.pdf");
    const SourceHandle secret = open_source(registry, "s2", locked, std::nullopt, "user");
    asset_store_insert(store, "a1", to_bytes("PNG bytes"));
    // The keys are out of order and one number has an exponent on purpose. The saved text must
    // have "b" before "docs" and "a" before "z", and must turn 1e2 into 100.0 while the integer 1
    // stays 1.
    const json::Value manifest = json::parse_json_value(R"({"docs":[{"z":1,"a":1e2}],"b":null})").value();

    const fs::path project = folder / "brief.qvale";
    // The store has no asset "gone". The save still succeeds, and the archive listing below has no
    // entry for it.
    ASSERT_TRUE(save(project, manifest, {"s1", "s2"}, {"a1", "gone"}, registry, store));
    // This has to come before the first call of python(), which writes its script as
    // brief.qvale.py into the same folder.
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"brief.qvale"});

    // Another reader sees the layout: names in order, how each is compressed, the fixed date, no extras.
    EXPECT_EQ(python(project, R"(
for i in zipfile.ZipFile(path).infolist():
    print(i.filename, i.compress_type, i.date_time, len(i.extra), len(i.comment))
)"),
              "manifest.json 8 (1980, 1, 1, 0, 0, 0) 0 0\n"
              "sources/s1.pdf 0 (1980, 1, 1, 0, 0, 0) 0 0\n"
              "sources/s2.pdf 0 (1980, 1, 1, 0, 0, 0) 0 0\n"
              "sources.json 8 (1980, 1, 1, 0, 0, 0) 0 0\n"
              "assets/a1 0 (1980, 1, 1, 0, 0, 0) 0 0\n");
    // Written with sys.stdout.write, since print would add a newline and hide whether the entry
    // itself ends with one.
    EXPECT_EQ(python(project, "sys.stdout.write(zipfile.ZipFile(path).read('manifest.json').decode())"),
              "{\n  \"b\": null,\n  \"docs\": [\n    {\n      \"a\": 100.0,\n      \"z\": 1\n    }\n  ]\n}");
    // Unlike the manifest, the fields here are not in alphabetical order. Hash and size are those
    // of the bytes the source was opened from, so for s2 they describe the encrypted file.
    EXPECT_EQ(python(project, "sys.stdout.write(zipfile.ZipFile(path).read('sources.json').decode())"),
              "[\n  {\n    \"id\": \"s1\",\n    \"name\": \"s1.pdf\",\n    \"path\": \"/cases/a.pdf\",\n"
              "    \"sha256\": \"" +
                  sha256_hex(plain) + "\",\n    \"fileSize\": " + std::to_string(plain.size()) +
                  ",\n    \"wasEncrypted\": false,\n    \"editingRestricted\": false,\n"
                  "    \"fromImage\": false\n  },\n  {\n    \"id\": \"s2\",\n    \"name\": \"s2.pdf\",\n"
                  "    \"path\": null,\n    \"sha256\": \"" +
                  sha256_hex(locked) + "\",\n    \"fileSize\": " + std::to_string(locked.size()) +
                  ",\n    \"wasEncrypted\": true,\n    \"editingRestricted\": true,\n"
                  "    \"fromImage\": false\n  }\n]");

    // The protected source is stored as the user's file was, still protected: never decrypted.
    EXPECT_EQ(python(project,
                     "import hashlib; print(hashlib.sha256(zipfile.ZipFile(path).read('sources/s2.pdf'))"
                     ".hexdigest())"),
              sha256_hex(locked) + "\n");

    // Both start empty and serve the two refused loads as well as the good one, so anything a
    // refused load left behind would still be here for the next.
    SourceRegistry reopened;
    AssetStore restored;
    // Opened again, it asks for its password by the source's id, and registers nothing meanwhile.
    for (const auto& [passwords, kind] :
         {std::pair{SourcePasswords{}, ErrorKind::PasswordProtected},
          std::pair{SourcePasswords{{"s2", "guess"}}, ErrorKind::WrongPassword}}) {
        // s1 comes first in the list and needs no password, yet it must not be registered when s2
        // is refused: a load registers all of its sources or none.
        const auto refused = load_project_file(project, reopened, restored, passwords);
        ASSERT_FALSE(refused);
        // The error carries the id "s2", the same key under which the password is then handed in.
        EXPECT_EQ(refused.error(), (EngineError{kind, "s2", {}}));
        EXPECT_FALSE(source_registry_get(reopened, "s1"));
    }
    const LoadedProject loaded = load_project_file(project, reopened, restored, {{"s2", "user"}}).value();
    // Compared as parsed values, because the loaded text is compact while the saved entry is
    // indented.
    EXPECT_EQ(json::parse_json_value(loaded.manifest.text).value(), manifest);
    ASSERT_EQ(loaded.sources.size(), 2u);
    EXPECT_EQ(loaded.sources[0].path, "/cases/a.pdf");
    EXPECT_EQ(loaded.sources[0].pages.size(), 1u);
    // With its password it opens as it did and still says what the user's file was.
    EXPECT_EQ(loaded.sources[1].path, std::nullopt);
    // Taken from the encrypted bytes: a hash of the decrypted document would no longer match the
    // user's file.
    EXPECT_EQ(loaded.sources[1].sha256, sha256_hex(locked));
    EXPECT_EQ(loaded.sources[1].file_size, locked.size());
    EXPECT_TRUE(loaded.sources[1].was_encrypted);
    EXPECT_TRUE(loaded.sources[1].editing_restricted);
    // Decrypted again: the same pages under the same objects, whatever new file id the saving gave.
    const SourceHandle again = source_registry_get(reopened, "s2").value();
    ASSERT_EQ(again->pages.size(), secret->pages.size());
    EXPECT_EQ(again->pages[0].object, secret->pages[0].object);
    // The registered source keeps the encrypted bytes beside its decrypted pages, byte for byte as
    // they were opened.
    EXPECT_EQ(*again->protected_bytes, locked);
    EXPECT_EQ(source_registry_get(reopened, "s2").value()->info.sha256, sha256_hex(locked));
    EXPECT_EQ(loaded.asset_ids, std::vector<std::string>{"a1"});
    EXPECT_EQ(*asset_store_get(restored, "a1").value(), to_bytes("PNG bytes"));
    // In the reply the manifest is nested as JSON, not quoted as a string, and keeps its sorted
    // keys and the 100.0.
    const std::string reply = json::to_json(loaded);
    EXPECT_TRUE(
        reply.starts_with(R"({"manifest":{"b":null,"docs":[{"a":100.0,"z":1}]},"sources":[{"id":"s1")"))
        << reply;
    EXPECT_TRUE(reply.ends_with(R"(],"assetIds":["a1"]})")) << reply;
}

// The smallest project: a manifest that is a bare number, no sources, and an asset id the store
// does not know.
TEST(ProjectFile, WithoutSourcesTheProjectHoldsTheManifestAndAnEmptyList) {
    const fs::path folder = fresh_folder();
    SourceRegistry registry;
    AssetStore store;
    const fs::path project = folder / "brief";  // no extension: written beside it all the same
    ASSERT_TRUE(save(project, json::Value(7), {}, {"unknown"}, registry, store));
    // The source list is written even when empty, as "[]". The None at the end is testzip finding
    // no entry with a bad checksum.
    EXPECT_EQ(python(project, R"(
z = zipfile.ZipFile(path)
print(z.namelist(), z.read('sources.json').decode(), z.read('manifest.json').decode(), z.testzip())
)"),
              "['manifest.json', 'sources.json'] [] 7 None\n");
    // brief.py is the script python() has just written; apart from it the save left the project
    // alone in the folder.
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"brief", "brief.py"}));
    const LoadedProject loaded = load_project_file(project, registry, store).value();
    EXPECT_EQ(loaded.manifest.text, "7");
    EXPECT_TRUE(loaded.sources.empty());
    EXPECT_TRUE(loaded.asset_ids.empty());
}

// Three saves are refused in turn over the same file, which is looked at once, after the last of
// them.
TEST(ProjectFile, ASaveThatCannotBeMadeLeavesTheOldProjectAndNoTemporaryFile) {
    const fs::path folder = fresh_folder();
    SourceRegistry registry;
    AssetStore store;
    open_source(registry, "s1", test::one_page_pdf());
    const fs::path project = folder / "brief.qvale";
    // No archive at all, just text that is easy to recognise: a save has no need to read what it
    // replaces.
    put(project, "the old project");

    // The good id comes first, so the save must fail as a whole and not write the sources it did
    // find.
    EXPECT_EQ(save(project, empty_manifest, {"s1", "closed"}, {}, registry, store).error(),
              EngineError::unknown_source("closed"));
    // Both would become the entry sources/s1.pdf. The refusal comes from the archive layer, so
    // just the start of its text is compared.
    const Status twice = save(project, empty_manifest, {"s1", "s1"}, {}, registry, store);
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().kind, ErrorKind::Project);
    EXPECT_TRUE(twice.error().detail.starts_with("invalid Zip archive: ")) << twice.error().detail;
    // The store accepts this id; it is the save that refuses it, once the id has become part of
    // the entry name "assets/../x".
    asset_store_insert(store, "../x", to_bytes("climbs out"));
    EXPECT_EQ(save(project, empty_manifest, {"s1"}, {"../x"}, registry, store).error(),
              EngineError::project("unsafe entry name: assets/../x"));

    EXPECT_EQ(text_of(project), "the old project");
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"brief.qvale"});
}

// A write that fails part of the way through, at a file-size limit, as on a full disk.
TEST(ProjectFile, ASaveThatFailsPartWayLeavesTheOldProjectWhole) {
    const fs::path folder = fresh_folder();
    SourceRegistry registry;
    AssetStore store;
    open_source(registry, "s1", test::one_page_pdf());
    // One MiB, four times the limit set below. Assets are stored uncompressed, so these equal
    // bytes cannot shrink to fit under it.
    asset_store_insert(store, "big", Bytes(1 << 20, 7));
    const fs::path project = folder / "brief.qvale";
    // Made without the big asset and outside the limit, so that there is a complete project to
    // lose.
    ASSERT_TRUE(save(project, empty_manifest, {"s1"}, {}, registry, store));
    const Bytes old = read_whole_file(project).value();

    // The limit is 262144 bytes and is in force just for the save inside the lambda.
    const Status failed = with_file_size_limit(
        256 << 10, [&] { return save(project, empty_manifest, {"s1"}, {"big"}, registry, store); });

    ASSERT_FALSE(failed);
    // The message names the project the user asked for, not the temporary file beside it.
    EXPECT_EQ(failed.error(),
              EngineError::system({EFBIG, std::system_category()}, "cannot write " + project.string()));
    EXPECT_EQ(read_whole_file(project).value(), old);
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"brief.qvale"});
}

// Python writes each archive: the entries as (name, bytes, method) and then what the script does.
struct BadProject {
    // Shown through SCOPED_TRACE, to tell which row of the table failed.
    const char* what;
    std::string script;
    // Compared in full, except for a PDF error, where the kind alone counts.
    EngineError error;
};

// `entries` is the text of a Python list and `then` is more Python. `then` runs after z.close(),
// when the directory at the end of the archive is written, so it can reopen the file and damage
// finished bytes.
std::string archive_of(const std::string& entries, const std::string& then = "") {
    return "z = zipfile.ZipFile(path, 'w')\nfor n, d, m in " + entries +
           ":\n    z.writestr(zipfile.ZipInfo(n), d, m)\nz.close()\n" + then;
}

// One tuple without the list brackets; the cases add those along with further entries.
const std::string good_manifest = "('manifest.json', b'{}', 8)";

// Each row is loaded into a registry that already has a source open, so a refusal is checked for
// side effects as well as for its error.
TEST(ProjectFile, ABadProjectGetsAClearErrorAndChangesNothingThatIsOpen) {
    const fs::path folder = fresh_folder();
    const fs::path pdf = test::write_file("storage-one.pdf", test::one_page_pdf());
    // A sound project that rows damage in different ways. Its source has the id "s1", the same as
    // the one already open, so a load that registered too early would replace the open one and be
    // noticed.
    const std::string one_source = "[('manifest.json', b'{}', 8), ('sources/s1.pdf', open('" + pdf.string() +
                                   "', 'rb').read(), 0), ('sources.json', "
                                   "b'[{\"id\":\"s1\",\"name\":\"n\",\"sha256\":\"x\",\"fileSize\":1,"
                                   "\"wasEncrypted\":false,\"editingRestricted\":false,\"fromImage\":false}]'"
                                   ", 8), ('assets/a1', b'png', 0)]";
    // Rewrites the declared size of every entry named `name`, in its local header and in the directory.
    const auto declare_size = [](const std::string& name, const std::string& size) {
        // In a ZIP local header the uncompressed size is at byte 22 and the name at 30; in a
        // directory record they are at 24 and 46. Both copies are changed so that they agree.
        // `size` is a Python expression and must fit four bytes: "3 << 30" gives 3221225472, below
        // the limit of 4294967296.
        return "b = bytearray(open(path, 'rb').read())\nn = b'" + name +
               "'\n"
               "for sig, at in ((b'PK\\x03\\x04', 22), (b'PK\\x01\\x02', 24)):\n"
               "    i = b.find(sig)\n"
               "    while i >= 0:\n"
               "        off = 30 if sig == b'PK\\x03\\x04' else 46\n"
               "        if b[i + off:i + off + len(n)] == n: b[i + at:i + at + 4] = (" +
               size +
               ").to_bytes(4, 'little')\n"
               "        i = b.find(sig, i + 4)\n"
               "open(path, 'wb').write(b)\n";
    };
    // Half an archive has lost the directory at its end, hence the same error as for a PDF. The
    // checksum row can find "/Type" because sources are stored uncompressed. The two size rows
    // with "+ 1" declare one byte more than 64 MiB and 4 MiB, though the real data is two bytes:
    // the declared size alone is refused. Backslashes pass through C++ and then Python, so four
    // here are one in the entry name.
    const BadProject cases[] = {
        {"a PDF", "open(path, 'wb').write(open('" + pdf.string() + "', 'rb').read())",
         EngineError::project("invalid Zip archive: Not a zip archive")},
        {"truncated",
         archive_of(one_source, "b = open(path, 'rb').read()\nopen(path, 'wb').write(b[:len(b) // 2])"),
         EngineError::project("invalid Zip archive: Not a zip archive")},
        {"wrong checksum",
         archive_of(one_source,
                    "b = bytearray(open(path, 'rb').read())\n"
                    "i = b.find(b'/Type')\nb[i + 1] ^= 1\nopen(path, 'wb').write(b)"),
         EngineError::io("sources/s1.pdf: CRC error")},
        {"climbs out", archive_of("[" + good_manifest + ", ('../x', b'', 0)]"),
         EngineError::project("unsafe entry name: ../x")},
        {"climbs out of a folder", archive_of("[" + good_manifest + ", ('assets/../../x', b'', 0)]"),
         EngineError::project("unsafe entry name: assets/../../x")},
        {"absolute", archive_of("[" + good_manifest + ", ('/etc/x', b'', 0)]"),
         EngineError::project("unsafe entry name: /etc/x")},
        {"another system's separator", archive_of("[" + good_manifest + ", ('assets\\\\..\\\\x', b'', 0)]"),
         EngineError::project("unsafe entry name: assets\\..\\x")},
        {"inflates beyond reason",
         archive_of("[" + good_manifest + ", ('assets/a2', b'0' * 4096, 8)]",
                    declare_size("assets/a2", "3 << 30")),
         EngineError::project("assets/a2 would inflate to 3221225472 bytes, more than a project holds")},
        {"a stored entry larger than the file",
         archive_of("[" + good_manifest + ", ('assets/a2', b'0' * 4096, 0)]",
                    declare_size("assets/a2", "1 << 30")),
         EngineError::project("assets/a2 would inflate to 1073741824 bytes, more than a project holds")},
        {"more data than declared",
         archive_of("[('manifest.json', b' ' * 4096 + b'{}', 8)]", declare_size("manifest.json", "16")),
         EngineError::io("manifest.json: the data goes on past its declared size")},
        // 254 KB that inflated to 250 MB of JSON took 4.4 GB to read as a tree.
        {"a manifest larger than a project needs",
         archive_of("[('manifest.json', b'[]', 8)]", declare_size("manifest.json", "(64 << 20) + 1")),
         EngineError::project("manifest.json would inflate to 67108865 bytes, more than a project holds")},
        {"a source list larger than a project needs",
         archive_of("[" + good_manifest + ", ('sources.json', b'[]', 8)]",
                    declare_size("sources.json", "(4 << 20) + 1")),
         EngineError::project("sources.json would inflate to 4194305 bytes, more than a project holds")},
        {"no manifest", archive_of("[('sources.json', b'[]', 8)]"),
         EngineError::project("manifest.json missing")},
        {"a manifest with a byte-order mark", archive_of("[('manifest.json', b'\\xef\\xbb\\xbf{}', 8)]"),
         EngineError::project("manifest.json begins with a byte-order mark")},
        {"a manifest that is no JSON", archive_of("[('manifest.json', b'{} x', 8)]"),
         EngineError::project("syntax error while parsing value - invalid literal; last read: '{} x'; "
                              "expected end of input at line 1 column 4")},
        {"a source list that is no JSON", archive_of("[" + good_manifest + ", ('sources.json', b'[{]', 8)]"),
         EngineError::project("syntax error while parsing object key - unexpected ']'; expected string "
                              "literal at line 1 column 3")},
        {"a damaged source list",
         archive_of("[" + good_manifest + ", ('sources.json', b'[]' + b' ' * 64, 0)]",
                    "b = bytearray(open(path, 'rb').read())\ni = b.find(b'[]' + b' ' * 64)\nb[i + 5] = 0x41\n"
                    "open(path, 'wb').write(b)"),
         EngineError::io("sources.json: CRC error")},
        {"a listed source without its entry",
         archive_of("[" + good_manifest +
                    ", ('sources.json', b'[[\"s9\",\"n\",null,\"x\",1,false,false,false]]', 8)]"),
         EngineError::project("specified file not found in archive")},
        {"a stored source that is no PDF",
         archive_of("[" + good_manifest +
                    ", ('sources/s9.pdf', b'not a pdf', 0), ('sources.json', "
                    "b'[[\"s9\",\"n\",null,\"x\",1,false,false,false]]', 8)]"),
         EngineError::pdf("")},
    };

    for (const BadProject& c : cases) {
        SCOPED_TRACE(c.what);
        SourceRegistry registry;
        AssetStore store;
        const SourceHandle open = open_source(registry, "s1", test::one_page_pdf());
        const fs::path project = folder / "bad.qvale";
        // Otherwise a script that wrote nothing would leave the previous row's archive to be
        // tested again.
        fs::remove(project);
        // Tells a script that did not run from a reader that gave the wrong answer.
        ASSERT_NE(python(project, c.script), "<failed>");

        const auto loaded = load_project_file(project, registry, store);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().kind, c.error.kind) << loaded.error();
        // The wording of a PDF error is left open here.
        if (c.error.kind != ErrorKind::Pdf) {
            EXPECT_EQ(loaded.error(), c.error);
        }
        // The very handle from before the load, even where the project lists an "s1" of its own.
        EXPECT_EQ(source_registry_get(registry, "s1").value(), open) << "the open source stays";
        // Tells something for the rows built from `one_source`, which do hold an asset "a1".
        EXPECT_FALSE(asset_store_get(store, "a1")) << "no asset of the project is registered";
    }
}

// An archive laid out as our own save would not do it: no source list, a folder entry, a doubled
// prefix, a different case and a foreign file. None of these is an error.
TEST(ProjectFile, AProjectOfAnotherWriterLoadsWhatItCan) {
    const fs::path folder = fresh_folder();
    const fs::path project = folder / "other.qvale";
    // "assets/assets/x" becomes the id "x" and "assets/z" becomes "z". The bare folder "assets/"
    // gives no asset, "Assets/y" does not match because case counts, and "notes/readme" is passed
    // over.
    ASSERT_NE(python(project,
                     archive_of("[('manifest.json', b' [1, {\"b\": 2, \"a\": 1}]\\n', 8), "
                                "('assets/', b'', 0), ('assets/assets/x', b'x', 8), ('Assets/y', b'y', 0), "
                                "('assets/z', b'z', 0), ('notes/readme', b'', 0)]")),
              "<failed>");
    SourceRegistry registry;
    AssetStore store;
    const LoadedProject loaded = load_project_file(project, registry, store).value();
    // Loading drops the white space but does not sort: "b" stays before "a", whereas a save would
    // have put "a" first.
    EXPECT_EQ(json::to_json(loaded.manifest), R"([1,{"b":2,"a":1}])") << "compacted, in its own order";
    EXPECT_TRUE(loaded.sources.empty()) << "a project without a source list has no sources";
    EXPECT_EQ(loaded.asset_ids, (std::vector<std::string>{"x", "z"}));
    EXPECT_EQ(*asset_store_get(store, "x").value(), to_bytes("x"));
    EXPECT_FALSE(asset_store_get(store, "y"));
}

// Pins the exact error texts with their columns, so a change of wording or position in the parser
// shows up here.
TEST(SourceMeta, ReadsObjectsAndArraysAndRefusesWhatIsIncomplete) {
    // The fields of one object without its braces, so that cases can add to them. `path` is
    // missing on purpose: in an object it may be left out.
    const std::string full = R"("id":"s","name":"n","sha256":"h","fileSize":3,"wasEncrypted":false,)"
                             R"("editingRestricted":true,"fromImage":false)";
    // Each pair is a text and its error, with an empty error for a text that must be read. Unknown
    // fields such as "extra" are skipped. A wrong shape is reported at the end of the text:
    // [["s","n"]] has 11 characters and fails at column 11. A repeated field is reported where its
    // second key ends: 2 characters of brackets, 109 of `full`, a comma and the four of "id" make
    // column 116.
    const std::pair<std::string, std::string> cases[] = {
        {"[{" + full + "}]", ""},
        {"[{" + full + R"(,"path":"/p","extra":{"deep":[1]}}])", ""},
        {R"([["s","n",null,"h",3,false,true,false]])", ""},
        {"[]", ""},
        {R"([["s","n",null,"h",3,false,true]])",
         "invalid length 7, expected struct SourceMeta with 8 elements at line 1 column 33"},
        // `path` may be null in an array, not left out.
        {R"([["s","n"]])",
         "invalid length 2, expected struct SourceMeta with 8 elements at line 1 column 11"},
        {R"([{"id":"s","name":"n","fileSize":3,"wasEncrypted":false,"editingRestricted":true,"fromImage":false}])",
         "missing field `sha256` at line 1 column 100"},
        {"[{" + full + R"(,"id":"t"}])", "duplicate field `id` at line 1 column 116"},
        {"[{" + full + "}] x",
         "syntax error while parsing value - invalid literal; last read: '\"fromImage\":false}] x'; expected "
         "end of "
         "input at line 1 column 115"},
        {R"({"id":"s"})", "invalid type: map, expected a sequence at line 1 column 10"},
        {R"([{"id":"s","name":"n","sha256":"h","fileSize":-1}])",
         "invalid value: integer `-1`, expected u64 at line 1 column 50"},
    };
    for (const auto& [text, error] : cases) {
        const auto read = deserialize_source_meta(text);
        // A successful read becomes an empty string, so accepted and refused texts go through the
        // same comparison.
        EXPECT_EQ(read ? "" : json::json_error_text(read.error()), error) << text;
    }
    const auto metas = deserialize_source_meta("[{" + full + "}]").value();
    EXPECT_EQ(metas[0].path, std::nullopt);
    EXPECT_TRUE(metas[0].editing_restricted);
    const std::string written = serialize_source_meta(metas);
    // Twelve lines: two brackets, two braces and eight fields. `path` is written as null although
    // the text read had left it out.
    EXPECT_EQ(std::ranges::count(written, '\n'), 11) << written;
}

}  // namespace
}  // namespace qv
