#include "commands/annex_commands.hpp"

#include <gtest/gtest.h>

#include "commands/tests/test_support.hpp"

namespace qv {
namespace {

using namespace testing_support;

class AnnexCommands : public ::testing::Test {
  protected:
    AppState state{"/data", {}};
};

TEST_F(AnnexCommands, PreflightAnswersItsFindings) {
    EXPECT_EQ(show(answer(
                  state,
                  json_call("annex_preflight",
                            R"({"input":{"project":{"rows":[["t","toc"]]},"docs":{}},"checkBlank":false})"))),
              R"([{"severity":"error","rowId":null,"code":"noDocuments","detail":""}])");
    const std::string doc =
        R"({"id":"d","name":"","pages":[{"id":"p","source":{"kind":"blank","width":100,"height":100}}]})";
    EXPECT_EQ(
        show(answer(
            state,
            json_call("annex_preflight",
                      R"({"input":{"project":{"rows":[{"id":"r","kind":"file","docId":"d"}]},"docs":{"d":)" +
                          doc + R"(}},"checkBlank":true})"))),
        R"([{"severity":"warning","rowId":"r","code":"noTitle","detail":""},)"
        R"({"severity":"warning","rowId":"r","code":"blankPage","detail":"1"}])");
}

TEST_F(AnnexCommands, MalformedInputIsRefusedBeforeAnyWork) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({"input":{"project":{"rows":[{"id":"r","kind":"File"}]},"docs":{}},"checkBlank":false})",
         "error: invalid args `input` for command `annex_preflight`: unknown variant `File`, expected one of "
         "`file`, `toc`, `group`"},
        {R"({"input":{"project":{"rows":[]},"docs":{}}})",
         "error: invalid args `checkBlank` for command `annex_preflight`: command annex_preflight missing "
         "required "
         "key checkBlank"},
        {R"({"input":{"project":{"rows":[],"settings":{"splitMb":"5"}},"docs":{}},"checkBlank":false})",
         R"(error: invalid args `input` for command `annex_preflight`: invalid type: string "5", expected f32)"},
    };
    for (const auto& [arguments, expected] : cases)
        EXPECT_EQ(show(answer(state, json_call("annex_preflight", arguments))), expected) << arguments;
}

}  // namespace
}  // namespace qv
