/*
 * Runs FontRegistry against folders filled with copies of installed fonts, so the expected ids,
 * order and defaults follow from the files a test places. The tests cover which files a scan
 * accepts, which of two equal names wins, how faces are ordered and chosen, and what loading gives
 * for a shared, unknown, deleted or refused face. A registry is a snapshot of its scan: a file
 * added later needs a new scan, and a deleted one stays listed.
 */
#include "fonts/registry.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "fonts/tests/font_folder.hpp"

namespace qv {
namespace {

using namespace qv::test;

std::unique_ptr<FontRegistry> scan_one(const fs::path& folder) {
    const fs::path folders[] = {folder};
    return FontRegistry::scan(folders);
}

std::vector<std::string> ids_of(const FontRegistry& registry) {
    std::vector<std::string> ids;
    for (const FontInfo& f : registry.fonts()) ids.push_back(f.id);
    return ids;
}

// A copy of a font whose head table claims an older release, as Liberation 1.07 is beside 2.x.
Bytes older_release(const fs::path& installed) {
    Bytes bytes = read_file(installed);
    const std::size_t tables = static_cast<std::size_t>(bytes[4] << 8 | bytes[5]);
    for (std::size_t t = 0; t < tables; ++t) {
        // The table directory starts at byte 12 with 16 bytes per record: tag, checksum, offset,
        // length. The table's offset is therefore read at record + 8.
        const std::size_t record = 12 + t * 16;
        if (as_chars(ByteView(bytes).subspan(record, 4)) != "head") continue;
        const std::size_t head = static_cast<std::size_t>(bytes[record + 8]) << 24 | bytes[record + 9] << 16 |
                                 bytes[record + 10] << 8 | bytes[record + 11];
        // The revision sits 4 bytes into head as a 16.16 number: 0x0001 is the 1, and 0x11EC /
        // 65536 = 4588 / 65536 is the 0.07.
        bytes[head + 4] = 0x00, bytes[head + 5] = 0x01, bytes[head + 6] = 0x11,
                     bytes[head + 7] = 0xEC;  // 1.07
    }
    return bytes;
}

TEST(FontRegistry, FindsFontFilesByExtensionThreeLevelsDownWithLowerCaseIds) {
    const fs::path folder = fresh_folder("walk");
    place_font(folder, "ARIAL.TTF", liberation_sans);
    // Three sub-folders down is the deepest level still scanned; the next file lies one level
    // lower and must be missing from the ids.
    place_font(folder, "a/b/c/deep.ttf", dejavu_sans);
    place_font(folder, "a/b/c/d/too-deep.ttf", dejavu_sans);
    place_font(folder, "capital.TTC", liberation_serif);
    // A name that is only ".ttf" has no extension for std::filesystem, and the next file's
    // extension is ".bak".
    place_font(folder, ".ttf", dejavu_sans);
    place_font(folder, "backup.ttf.bak", dejavu_sans);
    // These two have the right extension but hold no face.
    write_file(folder / "damaged.ttf", Bytes(5000, 0x41));
    write_file(folder / "empty.otf", {});
    auto ids = ids_of(*scan_one(folder));
    // The registry orders by family, which is not the point here, so the ids are sorted before
    // comparing.
    std::ranges::sort(ids);
    EXPECT_EQ(ids, (std::vector<std::string>{"arial.ttf#0", "capital.ttc#0", "deep.ttf#0"}));
}

TEST(FontRegistry, TheNewerReleaseOfAFileNameWinsWhicheverTheListingMeetsFirst) {
    for (const bool newer_first : {true, false}) {
        const fs::path folder = fresh_folder(newer_first ? "release-a" : "release-b");
        // The newer copy lies in a in the first round and in b in the second, so a rule that went
        // by folder name instead of release would fail one round.
        const fs::path newer = place_font(
            folder, (newer_first ? "a" : "b") / fs::path("LiberationSans-Regular.ttf"), liberation_sans);
        write_file(folder / (newer_first ? "b" : "a") / "LiberationSans-Regular.ttf",
                   older_release(liberation_sans));
        const auto registry = scan_one(folder);
        ASSERT_EQ(registry->fonts().size(), 1u);
        EXPECT_EQ(registry->fonts()[0].path, newer);
        EXPECT_TRUE(registry->fonts()[0].hebrew);
    }
}

TEST(FontRegistry, AnEarlierFolderHidesTheSameFileNameInALaterOne) {
    const fs::path system = fresh_folder("system"), user = fresh_folder("user");
    const fs::path kept = place_font(system, "shared.ttf", liberation_sans);
    place_font(user, "shared.ttf", dejavu_sans);
    const fs::path folders[] = {system, user};
    const auto registry = FontRegistry::scan(folders);
    ASSERT_EQ(registry->fonts().size(), 1u);
    EXPECT_EQ(registry->fonts()[0].path, kept);
}

TEST(FontRegistry, HebrewFacesComeFirstThenFamiliesWithRegularBeforeBold) {
    const fs::path folder = fresh_folder("order");
    place_font(folder, "dejavusans.ttf", dejavu_sans);  // Hebrew too
    // By file name the bold face would come first, as "-" sorts before "."; the expected order has
    // the regular face ahead of it.
    place_font(folder, "sans-bold.ttf", liberation_sans_bold);
    place_font(folder, "sans.ttf", liberation_sans);
    place_font(folder, "david.otf", david_clm);
    const auto registry = scan_one(folder);
    std::vector<std::string> families;
    for (const FontInfo& f : registry->fonts()) families.push_back(f.family + (f.bold ? " bold" : ""));
    EXPECT_EQ(families, (std::vector<std::string>{"David CLM", "DejaVu Sans", "Liberation Sans",
                                                  "Liberation Sans bold"}));
    const FontInfo* bold = registry->find("sans-bold.ttf#0");
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->style, "Bold");
    EXPECT_TRUE(bold->bold);
    EXPECT_FALSE(bold->italic);
}

TEST(FontRegistry, DefaultAndBoldFaces) {
    const fs::path folder = fresh_folder("default");
    EXPECT_EQ(scan_one(folder)->default_font_id(), "");
    // DejaVu Sans precedes Liberation Sans in the list, so the default below shows that a
    // candidate name beats list order.
    place_font(folder, "zzz.ttf", dejavu_sans);
    place_font(folder, "LiberationSans-Regular.ttf", liberation_sans);
    place_font(folder, "LiberationSans-Bold.ttf", liberation_sans_bold);
    auto registry = scan_one(folder);
    EXPECT_EQ(registry->default_font_id(), "liberationsans-regular.ttf#0");
    EXPECT_EQ(registry->bold_font_id("liberationsans-regular.ttf#0"), "liberationsans-bold.ttf#0");
    // A face that is already bold is its own bold face.
    EXPECT_EQ(registry->bold_font_id("liberationsans-bold.ttf#0"), "liberationsans-bold.ttf#0");
    // The family has no bold face here, and the id after it is not installed: both give none
    // rather than a bold face of another family.
    EXPECT_EQ(registry->bold_font_id("zzz.ttf#0"), std::nullopt);
    EXPECT_EQ(registry->bold_font_id("missing.ttf#0"), std::nullopt);
    // The file name alone makes this a candidate: david.ttf#0 stands second in the list and
    // liberationsans-regular.ttf#0 sixth, so the default changes.
    place_font(folder, "david.ttf", david_clm);
    EXPECT_EQ(scan_one(folder)->default_font_id(), "david.ttf#0");
}

TEST(FontRegistry, WithoutACandidateTheFirstHebrewFaceIsTheDefault) {
    const fs::path folder = fresh_folder("no-candidate");
    // Neither file name is a candidate, so list order decides, and David CLM sorts before
    // Liberation Serif.
    place_font(folder, "serif.ttf", liberation_serif);
    place_font(folder, "culmus.otf", david_clm);
    EXPECT_EQ(scan_one(folder)->default_font_id(), "culmus.otf#0");
}

TEST(FontRegistry, LoadingSharesOneFaceAndUnknownIdsGetTheDefault) {
    const fs::path folder = fresh_folder("load");
    place_font(folder, "LiberationSans-Regular.ttf", liberation_sans);
    const fs::path gone = place_font(folder, "gone.ttf", dejavu_sans);
    const auto registry = scan_one(folder);
    const SharedFont first = registry->load_font("liberationsans-regular.ttf#0");
    ASSERT_TRUE(first);
    // Comparing the pointers shows that the second call returned the same face object, not an
    // equal one parsed again.
    EXPECT_EQ(registry->load_font("liberationsans-regular.ttf#0"), first);
    const SharedFont unknown = registry->load_font("arial.ttf#0");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->id, "liberationsans-regular.ttf#0");
    // Deleted before its first load, so no cached copy can answer. The id is still listed, and the
    // result is null although the default face would load.
    fs::remove(gone);
    EXPECT_EQ(registry->load_font("gone.ttf#0"), nullptr);
    EXPECT_EQ(scan_one(fresh_folder("load-none"))->load_font("arial.ttf#0"), nullptr);
}

TEST(FontRegistry, APipeOrADeviceNamedLikeAFontIsPassedOverWithoutWaiting) {
    const fs::path folder = fresh_folder("fifo");
    place_font(folder, "sans.ttf", liberation_sans);
    const fs::path pipe = folder / "pipe.ttf";
    // Opening a pipe for reading blocks until a writer comes, and /dev/zero never reaches an end,
    // so a scan that opened or read either like a plain file would hang.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", folder / "zero.otf");
    // On its own thread, so the test can time the scan out and report it.
    auto scanned = std::async(std::launch::async, [&] { return scan_one(folder); });
    if (scanned.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the scan waits for a writer of the pipe";
        ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK));  // lets the blocked open return
    }
    const auto registry = scanned.get();
    EXPECT_EQ(ids_of(*registry), std::vector<std::string>{"sans.ttf#0"});
}

TEST(FontRegistry, AFaceTheSubsetterRefusesLoadsAsNone) {
    const fs::path folder = fresh_folder("unsubsettable");
    place_font(folder, "sans.ttf", liberation_sans);
    write_file(folder / "spoilt.otf", with_table_spoilt(david_clm, "post"));
    const auto registry = scan_one(folder);
    ASSERT_TRUE(registry->find("spoilt.otf#0")) << "listed, since it parses";
    EXPECT_EQ(registry->load_font("spoilt.otf#0"), nullptr);
    EXPECT_TRUE(registry->load_font("sans.ttf#0"));
}

TEST(FontRegistry, ManyThreadsLoadingOneFaceAllGetAUsableFace) {
    const fs::path folder = fresh_folder("threads");
    place_font(folder, "sans.ttf", liberation_sans);
    const auto registry = scan_one(folder);
    std::vector<SharedFont> loaded(8);
    {
        // The inner scope joins the threads as the vector is destroyed, so the slots are complete
        // before they are read below.
        std::vector<std::jthread> threads;
        // Each thread writes only its own element, so the vector itself needs no lock.
        for (auto& slot : loaded) threads.emplace_back([&] { slot = registry->load_font("sans.ttf#0"); });
    }
    for (const SharedFont& font : loaded) {
        ASSERT_TRUE(font);
        EXPECT_EQ(font->id, "sans.ttf#0");
    }
}

}  // namespace
}  // namespace qv
