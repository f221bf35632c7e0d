/*
 * Pins the exact JSON text of an export report: the order of its members, empty lists written as
 * [] instead of left out, and a missing page written as null while page 0 stays 0.
 */
#include "writer/export_report.hpp"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ExportReport, JsonMembersComeInTheirFixedOrderAndAFileWideIssueHasPageNull) {
    ExportReport report;
    report.pageCount = 2;
    report.byteSize = 1234;
    report.redactedPages = {1};
    report.issues = {{std::nullopt, "font", "Arial"}, {0, "outside", "obj-7"}};
    EXPECT_EQ(
        json::to_json(report),
        R"({"pageCount":2,"byteSize":1234,"redactedPages":[1],"flattenedPages":[],"flattenedWithoutText":[],)"
        R"("warnings":[],"issues":[{"page":null,"code":"font","detail":"Arial"},)"
        R"({"page":0,"code":"outside","detail":"obj-7"}]})");
}

}  // namespace
}  // namespace qv
