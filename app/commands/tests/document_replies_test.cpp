/*
 * Pins the exact JSON text of an export reply: member order, empty lists and escaping. Results are
 * built directly as structs, so no export runs.
 */
#include <gtest/gtest.h>

#include "commands/document_replies.hpp"

namespace qv {
namespace {

// An issue without a page number is written with "page":null instead of leaving the member out.
// The double quote in the verify text is escaped and the single quote is not. No warnings are set,
// yet their list appears.
TEST(ExportReply, WritesEveryMemberInOrderWithNullForAWholeFileIssue) {
    ExportReply result;
    result.report.pageCount = 2;
    result.report.byteSize = 1234;
    result.report.redactedPages = {1};
    result.report.flattenedPages = {1};
    result.report.flattenedWithoutText = {1};
    result.report.issues = {{1, "notSearchable", ""},
                            {std::nullopt, "render", "the file could not be opened"}};
    result.verify = {{0, "text", "text 'x\"' remains inside a redacted area"}};
    result.path = "/Home/Out/Report.PDF";
    EXPECT_EQ(
        json::to_json(result),
        R"({"report":{"pageCount":2,"byteSize":1234,"redactedPages":[1],"flattenedPages":[1],)"
        R"("flattenedWithoutText":[1],"warnings":[],"issues":[{"page":1,"code":"notSearchable","detail":""},)"
        R"({"page":null,"code":"render","detail":"the file could not be opened"}]},)"
        R"("verify":[{"page":0,"kind":"text","detail":"text 'x\"' remains inside a redacted area"}],)"
        R"("path":"/Home/Out/Report.PDF","validated":true})");
}

// The struct's defaults alone must give a complete reply, with validated already true.
TEST(ExportReply, AnEmptyReportStillWritesEveryList) {
    EXPECT_EQ(
        json::to_json(ExportReply{}),
        R"({"report":{"pageCount":0,"byteSize":0,"redactedPages":[],"flattenedPages":[],)"
        R"("flattenedWithoutText":[],"warnings":[],"issues":[]},"verify":[],"path":"","validated":true})");
}

}  // namespace
}  // namespace qv
