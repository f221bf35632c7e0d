/*
 * Checks recognition by drawing known text with pango-view, reading it back, and comparing words,
 * order, boxes and turns with what was drawn. The helpers form a chain: a text becomes an RGBA
 * picture, the picture a list of words, and the list plain strings to compare. The recognition
 * tests need pango-view and the Hebrew, English and orientation models on the machine. The
 * installation tests need none of these: they run a small shell script in place of the installer
 * and look at the arguments it wrote down.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "imgcodec/decode.hpp"
#include "imgcodec/transform.hpp"
#include "ocr/languages.hpp"
#include "ocr/recognizer.hpp"
#include "testing/files.hpp"
#include "testing/programs.hpp"

namespace qv {
namespace {

// A line of text drawn by Pango at 300 dpi, as an RGBA picture.
Image drawn_line(const std::string& text, bool rtl) {
    const std::filesystem::path png = test::scratch("line.png");
    const std::filesystem::path words = test::scratch("line.txt");
    // The text goes through a file, so its line breaks and Hebrew letters need no shell quoting.
    // The temporary stream is closed at the end of this statement, before pango-view reads the
    // file.
    std::ofstream(words) << text;
    // 300 dpi matches the default `dpi` of recognize_text. At 16 points the em is 16 / 72 * 300,
    // about 67 pixels.
    const auto drawn = test::run_command("pango-view -q --dpi=300 --margin=60 --font='DejaVu Sans 16' " +
                                         std::string(rtl ? "--rtl " : "") + "-o " + test::quoted(png) + " " +
                                         test::quoted(words));
    EXPECT_EQ(drawn.status, 0);
    Result<Image> image = decode_image(test::read_bytes(png));
    EXPECT_TRUE(image);
    return convert_image(*image, PixelFormat::Rgba);
}

// A refusal is recorded as a test failure and gives an empty list, so the caller goes on to its
// own checks. The error text is only fetched when the expectation fails.
std::vector<RecognizedWord> read(const Image& image, const std::string& tag) {
    const auto words = recognize_text({image.pixels, image.width, image.height}, tag);
    EXPECT_TRUE(words) << words.error();
    return words ? *words : std::vector<RecognizedWord>{};
}

std::vector<std::string> texts(const std::vector<RecognizedWord>& words) {
    std::vector<std::string> out;
    for (const RecognizedWord& word : words) out.push_back(word.text);
    return out;
}

TEST(Recognition, HebrewWordsComeInReadingOrderWithTheirBoxes) {
    const Image image = drawn_line("שלום עולם ומלואו", true);
    const std::vector<RecognizedWord> words = read(image, "he-IL");
    // The strings are in logical order, first word read first. A mismatch ends the test here,
    // before the boxes are compared.
    ASSERT_EQ(texts(words), (std::vector<std::string>{"שלום", "עולם", "ומלואו"}));
    // Read from the right: each word stands left of the one before it, all within the picture.
    for (std::size_t i = 1; i < words.size(); ++i) EXPECT_LT(words[i].x + words[i].w, words[i - 1].x + 1);
    for (const RecognizedWord& word : words) {
        // With an em of about 67 pixels, 20 is a loose floor that still catches an empty box or
        // one in a much smaller unit.
        EXPECT_GT(word.w, 20);
        EXPECT_GT(word.h, 20);
        EXPECT_LE(word.x + word.w, image.width);
        EXPECT_LE(word.y + word.h, image.height);
    }
}

// Latin words in a Hebrew line come without the direction marks around them, so a search finds them.
TEST(Recognition, EnglishAndLatinWordsInAHebrewLine) {
    EXPECT_EQ(texts(read(drawn_line("Quick brown foxes", false), "en-US")),
              (std::vector<std::string>{"Quick", "brown", "foxes"}));
    // Only the presence of two words is checked below, so the order of the mixed line and the
    // reading of its number are left open.
    const std::vector<std::string> mixed =
        texts(read(drawn_line("הסכם שכירות Contract 2024", true), "he-IL"));
    EXPECT_NE(std::ranges::find(mixed, "Contract"), mixed.end()) << testing::PrintToString(mixed);
    EXPECT_NE(std::ranges::find(mixed, "הסכם"), mixed.end()) << testing::PrintToString(mixed);
}

TEST(Recognition, BlankPicturesUnknownTagsAndTheLanguageList) {
    // 300 * 200 pixels of 4 bytes, 240,000 in all, each 255: opaque white.
    Image white{300, 200, PixelFormat::Rgba, Bytes(300 * 200 * 4, 255)};
    EXPECT_TRUE(read(white, "he-IL").empty());
    // "heb" is a model's name, not a tag, and must be refused like an unknown language. For the
    // empty tag the message ends after the colon and space.
    for (const std::string tag : {"fr-FR", "", "heb"}) {
        const auto refused = recognize_text({white.pixels, white.width, white.height}, tag);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "OCR language not installed: " + tag);
    }
    const std::vector<OcrLanguage> installed = recognizer_languages();
    ASSERT_EQ(installed.size(), 2U);
    EXPECT_EQ(installed[0].tag, "he-IL");
    EXPECT_EQ(installed[1].tag, "en-US");
    EXPECT_EQ(default_ocr_language(), "he-IL");
}

// A scan fed in sideways or upside down reads as the upright page does, each word with the turn
// that covers it and its box centred where the word now lies; read as it stands it was noise.
TEST(Recognition, TurnedScansAreReadUpright) {
    const std::string paragraph =
        "The tenant shall pay the rent on the first day of each month.\n"
        "The landlord shall keep the building in good repair at all times.\n"
        "Notices are sent by registered mail to the addresses above.\n";
    // The three lines hold 13, 12 and 10 words, 35 in all, so the floor of 30 below leaves room
    // for a few that are joined or lost.
    const Image upright = drawn_line(paragraph, false);
    const std::vector<RecognizedWord> read_upright = read(upright, "en-US");
    ASSERT_GE(read_upright.size(), 30U);
    for (const RecognizedWord& word : read_upright) EXPECT_EQ(word.rotation, 0);
    const auto w = static_cast<float>(upright.width), h = static_cast<float>(upright.height);
    struct Turn {
        int exif, degrees;
    };
    // Applying EXIF orientation 6, 3 or 8 to a picture that is already upright turns it clockwise
    // by 90, 180 or 270 degrees.
    for (const Turn turn : {Turn{6, 90}, Turn{3, 180}, Turn{8, 270}}) {
        const Image turned = apply_exif_orientation(upright, turn.exif);
        const std::vector<RecognizedWord> words = read(turned, "en-US");
        // Must stop on a mismatch: the loop below pairs the two lists by index.
        ASSERT_EQ(texts(words), texts(read_upright)) << turn.degrees;
        for (std::size_t i = 0; i < words.size(); ++i) {
            const RecognizedWord& was = read_upright[i];
            const float cx = was.x + was.w / 2, cy = was.y + was.h / 2;
            float x = cx, y = cy;  // where the turn took the upright word's centre
            // The comma keeps both assignments under the `if`. For an upright picture of 1000 by
            // 400 and a centre at (100, 50), the turns give (350, 100), (900, 350) and (50, 900).
            if (turn.degrees == 90) x = h - cy, y = cx;
            if (turn.degrees == 180) x = w - cx, y = h - cy;
            if (turn.degrees == 270) x = cy, y = w - cx;
            EXPECT_EQ(words[i].rotation, static_cast<float>(turn.degrees)) << words[i].text;
            EXPECT_NEAR(words[i].x + words[i].w / 2, x, 4) << turn.degrees << " " << words[i].text;
            EXPECT_NEAR(words[i].y + words[i].h / 2, y, 4) << turn.degrees << " " << words[i].text;
            // The width is not swapped with the height at 90 or 270 degrees, since the box keeps
            // the size it had when read upright.
            EXPECT_NEAR(words[i].w, was.w, 4) << words[i].text;
        }
    }
}

// The orientation model tells the script apart, which the export's choice of models follows; a
// picture without text has no orientation and is read as it stands.
TEST(Recognition, TheOrientationModelNamesTheScript) {
    const auto found = [](const Image& image) {
        std::vector<std::uint8_t> grey(std::size_t{image.width} * image.height);
        // The first colour channel serves as grey, because the pictures here are black on white
        // and their channels are equal.
        for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = image.pixels[i * 4];
        return find_text_orientation(grey, image.width, image.height);
    };
    const auto latin =
        found(drawn_line("The tenant shall pay the rent on the first day of each month.\n"
                         "Notices are sent by registered mail to the addresses above.",
                         false));
    ASSERT_TRUE(latin);
    EXPECT_EQ(latin->script, "Latin");
    const auto hebrew =
        found(drawn_line("השוכר ישלם את דמי השכירות ביום הראשון של כל חודש.\n"
                         "הודעות יישלחו בדואר רשום לכתובות שלעיל.",
                         true));
    ASSERT_TRUE(hebrew);
    EXPECT_EQ(hebrew->script, "Hebrew");
    EXPECT_EQ(hebrew->degrees, 0);
    Image white{300, 200, PixelFormat::Rgba, Bytes(300 * 200 * 4, 255)};
    EXPECT_FALSE(found(white));
    // With no script found to choose by, the call must still succeed with no words rather than
    // return an error.
    const auto words =
        recognize_text({white.pixels, white.width, white.height}, "he-IL", 300, LanguageChoice::ByScript);
    ASSERT_TRUE(words);
    EXPECT_TRUE(words->empty());
}

// A stand-in for pkexec: it notes its arguments, one a line, and ends with the status named in the
// file beside it.
class Installation : public ::testing::Test {
  protected:
    void SetUp() override {
        bin = test::scratch("bin");
        std::filesystem::create_directories(bin);
        // The script finds its files through the path it was started by, and quoting "$@" keeps an
        // argument with spaces on one line. The stream is closed at the end of the statement; a
        // file still open for writing could not be executed.
        std::ofstream(bin / "pkexec")
            << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$(dirname \"$0\")/args\"\n"
               "exit $(cat \"$(dirname \"$0\")/status\")\n";
        std::filesystem::permissions(bin / "pkexec", std::filesystem::perms::owner_all);
    }
    // Empty when the script has not run, which is how a test sees that nothing was started.
    std::string args() const {
        if (!std::filesystem::exists(bin / "args")) return {};
        const Bytes bytes = test::read_bytes(bin / "args");
        return {bytes.begin(), bytes.end()};
    }
    std::string installer() const { return (bin / "pkexec").string(); }
    std::filesystem::path bin;
};

TEST_F(Installation, RunsTheInstallerWithThePackageOfTheTag) {
    struct Case {
        std::string tag, status, error, args;
    };
    // An empty `error` means success is expected. The 126 case still has arguments, as the script
    // writes them before it exits. The last two tags are refused with the tag quoted whole, and
    // their empty `args` shows that the installer was not run.
    for (const Case& c : {
             Case{"he-IL", "0", "", "apt-get\ninstall\n-y\ntesseract-ocr-heb\n"},
             Case{"en-US", "0", "", "apt-get\ninstall\n-y\ntesseract-ocr-eng\n"},
             Case{"he-IL", "126", "installation was cancelled or failed",
                  "apt-get\ninstall\n-y\ntesseract-ocr-heb\n"},
             Case{"", "0", "unknown OCR language: ", ""},
             Case{"he-IL; rm -rf ~", "0", "unknown OCR language: he-IL; rm -rf ~", ""},
         }) {
        // Without this, a refused tag would be compared with the arguments left by the case before
        // it.
        std::filesystem::remove(bin / "args");
        std::ofstream(bin / "status") << c.status;
        const auto done = install_ocr_language_with(c.tag, installer());
        EXPECT_EQ(done ? "" : done.error(), c.error) << c.tag;
        EXPECT_EQ(args(), c.args) << c.tag;
    }
}

TEST_F(Installation, AMissingInstallerIsAnError) {
    // The folder exists but this file does not, so the start itself fails. The message names
    // pkexec whatever path was given.
    const auto done = install_ocr_language_with("en-US", (bin / "missing").string());
    ASSERT_FALSE(done);
    EXPECT_TRUE(done.error().starts_with("cannot start pkexec")) << done.error();
}

}  // namespace
}  // namespace qv
