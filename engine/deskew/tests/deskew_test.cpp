#include "deskew/deskew.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "pdf/document.hpp"
#include "raster/page_raster.hpp"
#include "testing/files.hpp"
#include "testing/pdf_file.hpp"
#include "testing/programs.hpp"

namespace qv {
namespace {

// A page of `width` x `height` points with lines of text turned by `degrees` about its centre
// (positive: rising to the right), drawn in Helvetica with its own /Rotate.
Bytes text_page(float width, float height, float degrees, int rotate = 0, int lines = 14) {
    const double r = degrees * M_PI / 180, c = std::cos(r), s = std::sin(r);
    const double cx = width / 2, cy = height / 2;
    std::ostringstream content;
    content << "q " << c << ' ' << s << ' ' << -s << ' ' << c << ' ' << cx << ' ' << cy
            << " cm BT /F1 14 Tf 18 TL -220 170 Td ";
    for (int i = 0; i < lines; ++i) content << "(The quick brown fox jumps over the lazy dog again) ' ";
    content << "ET Q";
    std::ostringstream page;
    page << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " << width << ' ' << height << "] /Rotate " << rotate
         << " /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>";
    return test::pdf_file({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        page.str(),
        test::stream_body("", content.str()),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    });
}

std::array<float, 4> media_box(const Bytes& pdf) {
    auto doc = open_document(pdf, "deskewed");
    EXPECT_TRUE(doc);
    QPDFObjectHandle box =
        (*doc)->getRoot().getKey("/Pages").getKey("/Kids").getArrayItem(0).getKey("/MediaBox");
    std::array<float, 4> out{};
    for (int i = 0; i < 4; ++i) out[i] = static_cast<float>(box.getArrayItem(i).getNumericValue());
    return out;
}

TEST(Deskew, FindsAKnownTiltEitherWayWithinAFractionOfADegree) {
    for (const float tilt : {2.7F, -1.3F, 5.5F, -7.4F}) {
        const Bytes pdf = text_page(595, 842, tilt);
        const auto page = deskew_page(pdf, 0, 595, 842);
        ASSERT_TRUE(page) << page.error().detail;
        ASSERT_TRUE(*page) << tilt;
        EXPECT_NEAR((*page)->angle, tilt, 0.15F);
        EXPECT_EQ(std::round((*page)->angle * 100) / 100, (*page)->angle);
    }
}

TEST(Deskew, TheStraightenedPageIsLevelAndKeepsTheShownSize) {
    const Bytes pdf = text_page(595, 842, 3.1F);
    const auto page = deskew_page(pdf, 0, 595, 842);
    ASSERT_TRUE(page && *page);
    EXPECT_EQ(media_box((*page)->pdf), (std::array<float, 4>{0, 0, 595, 842}));
    // Drawn again, the new page is level: nothing more to straighten.
    const auto again = deskew_page((*page)->pdf, 0, 595, 842);
    ASSERT_TRUE(again);
    EXPECT_FALSE(*again);
}

TEST(Deskew, TheStraightenedPageIsAFileOtherReadersOpenWithoutRepair) {
    const auto page = deskew_page(text_page(595, 842, 3.1F), 0, 595, 842);
    ASSERT_TRUE(page && *page);
    const std::filesystem::path path = test::scratch_file("straightened.pdf", (*page)->pdf);
    const test::CommandOutput check = test::run_command("qpdf --check " + test::quoted(path) + " 2>&1");
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out.find("damaged"), std::string::npos) << check.out;
    const test::CommandOutput info = test::run_command("pdfinfo " + test::quoted(path) + " 2>&1");
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.out.find("Error"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Pages:           1"), std::string::npos) << info.out;
}

TEST(Deskew, APageLargerThanTheRendererDrawsKeepsItsSize) {
    // 3000 points is beyond 6000 pixels at 200 dpi: the raster is drawn smaller, the page is not.
    const Bytes pdf = text_page(2400, 3000, -2.0F, 0, 40);
    const auto page = deskew_page(pdf, 0, 2400, 3000);
    ASSERT_TRUE(page && *page);
    EXPECT_EQ(media_box((*page)->pdf), (std::array<float, 4>{0, 0, 2400, 3000}));
}

TEST(Deskew, ATurnedPageIsStraightenedAsShown) {
    // Lines turned by 92° in the file's own space, on a page shown turned by 90: as shown they rise
    // by 2°, and the new page is as wide as the shown one.
    const Bytes pdf = text_page(842, 595, 92.0F, 90);
    const auto page = deskew_page(pdf, 0, 595, 842);
    ASSERT_TRUE(page && *page);
    EXPECT_NEAR((*page)->angle, 2.0F, 0.15F);
    EXPECT_EQ(media_box((*page)->pdf), (std::array<float, 4>{0, 0, 595, 842}));
}

TEST(Deskew, LevelBlankAndMissingPages) {
    const auto level = deskew_page(text_page(595, 842, 0), 0, 595, 842);
    ASSERT_TRUE(level);
    EXPECT_FALSE(*level);
    const auto blank = deskew_page(text_page(595, 842, 3, 0, 0), 0, 595, 842);
    ASSERT_TRUE(blank);
    EXPECT_FALSE(*blank);
    const auto missing = deskew_page(text_page(595, 842, 3), 1, 595, 842);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, ErrorKind::InvalidInput);
    EXPECT_EQ(missing.error().detail, "page could not be rendered");
}

TEST(Deskew, TurningUncoversWhiteAndKeepsTheCentre) {
    Image black{41, 21, PixelFormat::Rgb, Bytes(41 * 21 * 3, 0)};
    const Image turned = rotate_image(black, 30);
    EXPECT_EQ(turned.pixels[0], 255);                        // a corner now outside the picture
    EXPECT_EQ(turned.pixels[(10 * 41 + 20) * 3], 0);         // the centre stays
    EXPECT_EQ(rotate_image(black, 0).pixels, black.pixels);  // no turn, no change
}

TEST(Deskew, ScoreCountsOnlyPointsInsideTheBins) {
    const std::vector<DarkPoint> row = {{0, 1}, {5, 1}, {9, 1}};
    EXPECT_EQ(skew_score(row, 4, 0, 0), 9);  // three points in one bin
    EXPECT_EQ(skew_score(row, 1, 0, 0), 0);  // their bin is past the last
    // Sheared, the row spreads over several bins and scores less.
    EXPECT_LT(skew_score(row, 10, 2, 8), 9);
}

}  // namespace
}  // namespace qv
