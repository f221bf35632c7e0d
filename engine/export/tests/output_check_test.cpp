#include <gtest/gtest.h>

#include <string>

#include "export/output_check.hpp"
#include "export/tests/support.hpp"

namespace qv {
namespace {

using namespace qv::testing;

TEST(OutputCheck, CountsAndUnreadableContent) {
    const SharedBytes two = share(test::pdf_file(text_page_objects({"one", "two"})));
    auto mismatch = validate_output(two, {.check_page_count = true, .expected_pages = 3});
    ASSERT_FALSE(mismatch.has_value());
    EXPECT_EQ(mismatch.error(), EngineError::invalid_input("page count mismatch: expected 3, got 2"));
    EXPECT_TRUE(validate_output(two, {.check_page_count = false, .expected_pages = 3}).has_value());

    std::vector<std::string> objects = text_page_objects({"one", "two"});
    objects[6] = test::stream_body("", "BT /F1 24 Tf [ (broken) Tj ET");
    auto issues = validate_output(share(test::pdf_file(objects)), {.expected_pages = 2});
    ASSERT_TRUE(issues.has_value());
    ASSERT_FALSE(issues->empty());
    EXPECT_EQ((*issues)[0].page, 1u);
    EXPECT_EQ((*issues)[0].code, "content");
    EXPECT_EQ((*issues)[0].detail, "page content could not be read");
}

TEST(OutputCheck, StandardFontsAreFindingsOnlyWhenStrict) {
    const SharedBytes two = share(test::pdf_file(text_page_objects({"one", "two"})));
    EXPECT_TRUE(validate_output(two, {.expected_pages = 2})->empty());
    auto strict = validate_output(two, {.expected_pages = 2, .strict_fonts = true});
    ASSERT_EQ(strict->size(), 1u);
    EXPECT_EQ((*strict)[0].page, 0u);
    EXPECT_EQ((*strict)[0].detail, "Helvetica");
}

}  // namespace
}  // namespace qv
