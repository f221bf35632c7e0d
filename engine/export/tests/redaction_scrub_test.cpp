#include "export/redaction_scrub.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/objects.hpp"
#include "testing/documents.hpp"

namespace qv {
namespace {

const std::string kBlock = "\u2588";

std::string blocks(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += kBlock;
    return out;
}

TEST(RedactedWords, AreTrimmedLongestFirstWithoutStopWordsOrShortPieces) {
    EXPECT_EQ(build_redacted_words({"Invoice for Main Street (North), paid."}),
              (std::vector<std::string>{"invoice", "street", "north", "main", "paid"}));
    EXPECT_EQ(build_redacted_words({"a-b-c:x;[no] the ולא"}), (std::vector<std::string>{"a-b-c"}));
    EXPECT_TRUE(build_redacted_words({"to be or the and עם"}).empty());
    // Right-to-left words are sought reversed too.
    EXPECT_EQ(build_redacted_words({"שלום עולם"}),
              (std::vector<std::string>{"שלום", "םולש", "עולם", "םלוע"}));
}

// A string as the scrub leaves it, given the redacted texts.
std::string scrubbed(const std::string& text, const std::vector<std::string>& redacted) {
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    dict.replaceKey("/Contents", QPDFObjectHandle::newUnicodeString(text));
    scrub_redacted_strings(dict, RedactedWords(build_redacted_words(redacted)));
    return object_to_text(dict.getKey("/Contents"));
}

TEST(RedactedWords, AreFoundInAnyFormAndTurnedIntoBlocks) {
    const std::vector<std::string> invoice = {"Invoice for Main Street (North), paid."};
    const struct {
        std::string in, out;
    } cases[] = {
        {"Main Street 12", blocks(4) + " " + blocks(6) + " 12"},
        {"Mainland", blocks(4) + "land"},
        {"Main%20Street", blocks(4) + " " + blocks(6)},
        {"ＭＡＩＮ road", blocks(4) + " road"},  // full-width letters
        {"INVOICE", blocks(7)},
        {"Nörth", "Nörth"},  // a composed letter is not the word's: the string stays as it was
    };
    for (const auto& c : cases) EXPECT_EQ(scrubbed(c.in, invoice), c.out) << c.in;
    // Marks are not part of the match: a pointed Hebrew word, and the word reversed.
    EXPECT_EQ(scrubbed("שָׁלוֹם לך", {"שלום"}), blocks(4) + " לך");
    EXPECT_EQ(scrubbed("םולש", {"שלום"}), blocks(4));
}

TEST(RedactedWords, LeaveStringsWithoutThemAndThoseForProgramsAsTheyWere) {
    test::TestDocument doc = test::open_objects(
        {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [] /Count 0 >>",
            // Annotation text, a default appearance naming a font called like the word, a date, an id.
            "<< /Type /Annot /Contents (Secret plan) /T (SECRET) /DA (/Secret 12 Tf 0 g) /M "
            "(D:20240101secret) "
            "/NM (secret-1) /RC (<p>SECRET</p>) /Name /Secret >>",
            // An indexed palette whose bytes spell the word, CID system info, a name.
            "<< /CS [/Indexed /DeviceRGB 1 (secret)] /CIDSystemInfo << /Registry (Secret) /Ordering (Secret) "
            "/Supplement 0 >> /Other (nothing here) >>",
            "<< /Length 6 >>\nstream\nsecret\nendstream",
        },
        "/ID [(secret) (secret)] /Info << /Title (Top SECRET) >>");
    scrub_document(*doc, {"secret"});
    QPDFObjectHandle annotation = doc->getObject(3, 0);
    EXPECT_EQ(object_to_text(annotation.getKey("/Contents")), blocks(6) + " plan");
    EXPECT_EQ(object_to_text(annotation.getKey("/T")), blocks(6));
    EXPECT_EQ(object_to_text(annotation.getKey("/RC")), "<p>" + blocks(6) + "</p>");
    EXPECT_EQ(annotation.getKey("/DA").getStringValue(), "/Secret 12 Tf 0 g");
    EXPECT_EQ(annotation.getKey("/M").getStringValue(), "D:20240101secret");
    EXPECT_EQ(annotation.getKey("/NM").getStringValue(), "secret-1");
    EXPECT_EQ(annotation.getKey("/Name").getName(), "/Secret");
    QPDFObjectHandle other = doc->getObject(4, 0);
    EXPECT_EQ(other.getKey("/CS").getArrayItem(3).getStringValue(), "secret");
    EXPECT_EQ(other.getKey("/CIDSystemInfo").getKey("/Ordering").getStringValue(), "Secret");
    EXPECT_EQ(other.getKey("/Other").unparse(), "(nothing here)");
    EXPECT_EQ(doc->getObject(5, 0).getRawStreamData()->getSize(), 6u);
    QPDFObjectHandle trailer = doc->getTrailer();
    EXPECT_EQ(trailer.getKey("/ID").getArrayItem(0).getStringValue(), "secret");
    EXPECT_EQ(object_to_text(trailer.getKey("/Info").getKey("/Title")), "top " + blocks(6));
}

}  // namespace
}  // namespace qv
