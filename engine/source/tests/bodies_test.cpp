/*
 * Exercises the source registry, the asset store and the functions that fill them from files on
 * disk. Each test makes its own registry or store, while input files go to a scratch directory
 * under names that a later write may reuse. Results are checked twice over: by the record or error
 * text that comes back, and by looking the id up afterwards. Encrypted inputs come from qpdf's
 * command line, so the password checks are left out where it cannot run.
 */
#include <gtest/gtest.h>

#include <thread>

#include "fixtures.hpp"
#include "imgcodec/decode.hpp"
#include "imgcodec/format.hpp"
#include "imgcodec/tests/oriented_files.hpp"
#include "source/bodies.hpp"
#include "source/registry.hpp"
#include "source/source_json.hpp"

namespace qv {
namespace {

using namespace qv::test;

// Loads a one-page PDF from memory under the given id without registering it, so the test decides
// when it enters a registry.
Source loaded(const std::string& id) {
    return load_source({id, "a.pdf", std::nullopt, one_page_pdf(), std::nullopt}).value();
}

TEST(SourceRegistry, LookupsInsertionsAndReleases) {
    SourceRegistry registry;
    EXPECT_EQ(error_text(source_registry_get(registry, "nope").error()), "unknown source: nope");
    const SourceHandle first = source_registry_insert(registry, loaded("s1"));
    // Handles compare by pointer, so this shows that a lookup answers the very object the
    // insertion returned, not an equal copy.
    EXPECT_EQ(source_registry_get(registry, "s1").value(), first);

    // Replacing keeps the old handle alive for whoever holds it.
    const SourceHandle second = source_registry_insert(registry, loaded("s1"));
    // Both sources have the same id and the same kind of content; the differing pointers prove
    // that the second insertion put a new object in place.
    EXPECT_NE(first, second);
    EXPECT_EQ(source_registry_get(registry, "s1").value(), second);
    EXPECT_EQ(first->page_count(), 1u);

    // The list mixes a registered id with one that was not inserted: the release has to pass over
    // the stranger and still drop "s1".
    const std::vector<std::string> ids{"s1", "unknown"};
    source_registry_release(registry, ids);
    EXPECT_FALSE(source_registry_get(registry, "s1").has_value());
    EXPECT_TRUE(second->open_document().has_value());  // the handle outlives the registry entry
}

TEST(AssetStore, StoresAndReplacesBlocks) {
    AssetStore store;
    EXPECT_EQ(error_text(asset_store_get(store, "a").error()), "unknown asset: a");
    asset_store_insert(store, "a", Bytes{1, 2});
    // This block is held across the replacement. The second insertion must swap the entry and not
    // write into the shared bytes, or `old` would change under its holder.
    const SharedBytes old = asset_store_get(store, "a").value();
    asset_store_insert(store, "a", Bytes{3});
    EXPECT_EQ(*old, (Bytes{1, 2}));
    EXPECT_EQ(*asset_store_get(store, "a").value(), Bytes{3});
}

TEST(SourceRegistry, ConcurrentLookupsAndInsertions) {
    SourceRegistry registry;
    const Source prototype = loaded("x");
    std::vector<std::jthread> threads;
    // The remainder by 7 makes the four threads fight over the same seven ids, "s0" to "s6":
    // thread 1 in round 3 gives 203 % 7 = 0 and replaces "s0". The result of the lookup is dropped
    // because "s3" may not be there yet in the first rounds.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // The insertion consumes its source, so each round works on a copy; the threads
                // share the prototype for reading alone.
                Source copy = prototype;
                copy.info.id = "s" + std::to_string((t * 200 + i) % 7);
                source_registry_insert(registry, std::move(copy));
                (void)source_registry_get(registry, "s3");
            }
        });
    // Destroying a jthread joins it, so the lookups below start after the last insertion has
    // finished.
    threads.clear();
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(source_registry_get(registry, "s" + std::to_string(i)).has_value());
}

TEST(OpenPaths, AnswersEachPathInOrderAndKeepsWhatOpened) {
    SourceRegistry registry;
    const std::string good = write_file("good.pdf", one_page_pdf()).string();
    // The header makes it look like a PDF but there is no document behind it, so the file is read
    // and then fails in the PDF library, unlike the missing one.
    const std::string bad = write_file("bad.pdf", to_bytes("%PDF-1.4 nothing")).string();
    const std::string missing = (tmp_dir() / "missing.pdf").string();
    // The failures stand between two good paths, which shows that a failed path neither ends the
    // batch nor shifts the answers after it.
    const auto results = open_paths_body({good, missing, bad, good}, std::nullopt, registry);
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].path, good);
    ASSERT_TRUE(results[0].source.has_value());
    EXPECT_EQ(results[0].source->name, "good.pdf");
    EXPECT_EQ(results[0].source->path, good);
    // The id is generated, so its length is checked and not its text.
    EXPECT_EQ(results[0].source->id.size(), 32u);
    EXPECT_EQ(results[1].error, "No such file or directory (os error 2)");
    EXPECT_FALSE(results[1].needs_password);
    EXPECT_FALSE(results[1].source.has_value());
    // Just the prefix is compared; the detail after it may vary.
    EXPECT_TRUE(results[2].error->starts_with("PDF error: "));
    EXPECT_FALSE(results[2].needs_password);
    // The same file twice gives two sources.
    EXPECT_NE(results[3].source->id, results[0].source->id);
    EXPECT_TRUE(source_registry_get(registry, results[0].source->id).has_value());
    EXPECT_TRUE(source_registry_get(registry, results[3].source->id).has_value());
}

TEST(OpenPaths, PasswordsNoneWrongAndRight) {
    const std::optional<Bytes> locked = encrypted(one_page_pdf(), "secret", "owner");
    if (!locked) GTEST_SKIP() << "qpdf's command line is not available";
    const std::string path = write_file("locked.pdf", *locked).string();
    SourceRegistry registry;
    // A missing and a wrong password give different texts but both set needs_password, which tells
    // the caller that asking for a password may help. A damaged or missing file leaves it false.
    const auto none = open_paths_body({path}, std::nullopt, registry);
    EXPECT_EQ(none[0].error, "the document is password protected");
    EXPECT_TRUE(none[0].needs_password);
    const auto wrong = open_paths_body({path}, "guess", registry);
    EXPECT_EQ(wrong[0].error, "wrong password");
    EXPECT_TRUE(wrong[0].needs_password);
    const auto right = open_paths_body({path}, "secret", registry);
    ASSERT_TRUE(right[0].source.has_value());
    EXPECT_TRUE(right[0].source->was_encrypted);
    EXPECT_FALSE(right[0].needs_password);
    // The path goes through to_json here too, so its escaping matches on both sides. An absent
    // source is written as null and not left out.
    EXPECT_EQ(
        json::to_json(none),
        "[{\"path\":" + json::to_json(path) +
            ",\"source\":null,\"error\":\"the document is password protected\",\"needsPassword\":true}]");
}

TEST(ReloadSource, ReplacesTheSourceUnderItsId) {
    SourceRegistry registry;
    const std::string path = write_file("reload.pdf", one_page_pdf()).string();
    const SourceHandle old = source_registry_insert(registry, loaded("keep"));
    // The file now gets two pages while the registered source has one, so the page count tells the
    // reloaded source from the old one.
    PdfBuilder two;
    two.page(two.root());
    two.page(two.root());
    write_file("reload.pdf", two.bytes());
    const TextResult info = reload_source_body("keep", path, registry);
    ASSERT_TRUE(info.has_value()) << info.error();
    EXPECT_EQ(info->id, "keep");
    EXPECT_EQ(info->name, "reload.pdf");
    EXPECT_EQ(source_registry_get(registry, "keep").value()->page_count(), 2u);
    // The handle taken before the reload still shows the old document.
    EXPECT_EQ(old->page_count(), 1u);

    EXPECT_EQ(reload_source_body("keep", (tmp_dir() / "gone.pdf").string(), registry).error(),
              "No such file or directory (os error 2)");
    const std::optional<Bytes> locked = encrypted(one_page_pdf(), "pw", "pw2");
    // A plain return and not a skip, since the checks above have already run and should count.
    if (!locked) return;
    write_file("reload.pdf", *locked);
    EXPECT_EQ(reload_source_body("keep", path, registry).error(), "the document is password protected");
    EXPECT_EQ(source_registry_get(registry, "keep").value()->page_count(), 2u);  // left as it was
}

TEST(ImagesToSource, NamesAndFlagsTheComposedSource) {
    SourceRegistry registry;
    const std::string a =
        write_file("scan one.png", encode_png(solid(10, 20, PixelFormat::Rgb, {1, 1, 1, 0})).value())
            .string();
    const std::string b =
        write_file("b.jpg", encode_jpeg(solid(20, 10, PixelFormat::Rgb, {1, 1, 1, 0}), 80).value()).string();
    const TextResult unnamed = images_to_source_body({a, b}, {}, std::nullopt, registry);
    ASSERT_TRUE(unnamed.has_value()) << unnamed.error();
    // Without a given name the source takes the file name of the first image, space included. It
    // has no path, as the composed PDF was not read from a file.
    EXPECT_EQ(unnamed->name, "scan one.png");
    EXPECT_EQ(unnamed->path, std::nullopt);
    EXPECT_TRUE(unnamed->from_image);
    EXPECT_EQ(unnamed->pages.size(), 2u);
    EXPECT_TRUE(source_registry_get(registry, unnamed->id).has_value());

    EXPECT_EQ(images_to_source_body({a}, {}, "Exhibit A.pdf", registry)->name, "Exhibit A.pdf");
    // With no images the error is the one load_source gives for a PDF without pages.
    const TextResult none = images_to_source_body({}, {}, std::nullopt, registry);
    EXPECT_EQ(none.error(), "invalid input: the PDF has no pages");

    // One bad file fails the whole call, even after a good one, in contrast to open_paths_body
    // with its answer per path.
    const std::string text = write_file("notes.txt", to_bytes("hello")).string();
    EXPECT_EQ(images_to_source_body({a, text}, {}, std::nullopt, registry).error(),
              "image error: unrecognised image format");
    EXPECT_EQ(
        images_to_source_body({a, (tmp_dir() / "none.png").string()}, {}, std::nullopt, registry).error(),
        "No such file or directory (os error 2)");
}

TEST(AddAssetFromPath, StoresJpegWithoutAlphaAndPngWithIt) {
    AssetStore store;
    const std::string photo =
        write_file("photo.png", encode_png(solid(64, 48, PixelFormat::Rgb, {9, 99, 199, 0})).value())
            .string();
    // The input is a PNG, yet the stored block is a JPEG: the format follows from whether there is
    // alpha to keep, not from the file given.
    const auto plain = add_asset_from_path_body(photo, Background::Keep, store).value();
    EXPECT_EQ(plain.id.size(), 32u);
    EXPECT_EQ(plain.width, 64u);
    EXPECT_EQ(plain.height, 48u);
    EXPECT_EQ(detect_image_format(*asset_store_get(store, plain.id).value()), ImageFormat::Jpeg);
    EXPECT_EQ(json::to_json(plain), "{\"id\":\"" + plain.id + "\",\"width\":64,\"height\":48}");

    // The alpha of 100 has to survive, which JPEG cannot carry, so this one is stored as PNG.
    const std::string logo =
        write_file("logo.png", encode_png(solid(8, 8, PixelFormat::Rgba, {0, 0, 0, 100})).value()).string();
    const auto clear = add_asset_from_path_body(logo, Background::Keep, store).value();
    EXPECT_EQ(detect_image_format(*asset_store_get(store, clear.id).value()), ImageFormat::Png);

    // The same opaque photo as above now gains an alpha channel, because the background is to be
    // made transparent.
    const auto signature = add_asset_from_path_body(photo, Background::MakeTransparent, store).value();
    const Image stored = decode_image(*asset_store_get(store, signature.id).value()).value();
    EXPECT_TRUE(stored.has_alpha());

    // A photo turned by its camera is stored upright.
    const std::string turned = write_file("turned.jpg", jpeg_with_orientation(30, 80, 6)).string();
    // Orientation 6 is a quarter turn, so the stored 30 x 80 comes out as 80 x 30.
    const auto upright = add_asset_from_path_body(turned, Background::Keep, store).value();
    EXPECT_EQ(upright.width, 80u);
    EXPECT_EQ(upright.height, 30u);
    const Image sideways = solid(30, 80, PixelFormat::Rgb, {0, 0, 0, 0});
    // The file name has no extension and is reused for the three formats, so the format has to be
    // found from the bytes.
    for (const ImageFormat format : {ImageFormat::Png, ImageFormat::Tiff, ImageFormat::Webp}) {
        const std::string file =
            write_file("turned", test::file_with_orientation(format, sideways, 6)).string();
        const auto turned_asset = add_asset_from_path_body(file, Background::Keep, store).value();
        EXPECT_EQ(turned_asset.width, 80u) << image_format_name(format);
        EXPECT_EQ(turned_asset.height, 30u) << image_format_name(format);
    }

    const std::string text = write_file("asset.txt", to_bytes("text")).string();
    EXPECT_EQ(add_asset_from_path_body(text, Background::Keep, store).error(),
              "image error: unrecognised image format");
    EXPECT_EQ(add_asset_from_path_body(text, Background::MakeTransparent, store).error(),
              "image error: unrecognised image format");
    EXPECT_TRUE(add_asset_from_path_body((tmp_dir() / "no.png").string(), Background::Keep, store)
                    .error()
                    .ends_with("(os error 2)"));
}

}  // namespace
}  // namespace qv
