/*
 * Checks how a command's arguments are read from a call, using a small command that is in no table
 * and is handed to `answer` directly. Its function echoes what it received, so a reply shows the
 * values after conversion, and a faulty call shows the exact error text.
 */
#include <gtest/gtest.h>

#include "commands/tests/test_support.hpp"

namespace qv {
namespace {

using namespace testing_support;

// The parameter types choose how each argument is read, and between them they cover text, whole
// number, float, flag, optional and list. An absent optional shows as "-", a list as its length.
std::string probe(const std::string& text, std::uint64_t count, float number, bool flag,
                  const std::optional<std::string>& maybe, const std::vector<std::string>& list) {
    return text + "," + std::to_string(count) + "," + json::to_json(number) + "," +
           (flag ? "true" : "false") + "," + maybe.value_or("-") + "," + std::to_string(list.size());
}

// Keys pair with the parameters of `probe` by position, so the two orders must agree.
constexpr Command probe_command = sync<probe>("probe", "text", "count", "number", "flag", "maybe", "list");

TEST(Arguments, AreReadInOrderAndTheFirstFaultIsTheAnswer) {
    AppState state("", {});
    const std::string prefix = "error: invalid args ";
    // An unknown key is ignored, and a null `maybe` counts as absent. `{"count":-1}` has two
    // faults, and the answer names `text`, which is read first. A whole number is accepted for the
    // float and shows as 1.0, but 1.0 is refused for the count.
    const std::pair<std::string_view, std::string> cases[] = {
        {R"({"text":"a","count":2,"number":1,"flag":true,"list":[],"extra":{}})", R"("a,2,1.0,true,-,0")"},
        {R"({"text":"a","count":2,"number":1.5,"flag":false,"maybe":null,"list":["x"]})",
         R"("a,2,1.5,false,-,1")"},
        {R"({"text":"a","count":2,"number":1,"flag":true,"maybe":"m","list":[]})", R"("a,2,1.0,true,m,0")"},
        {R"({})", prefix + "`text` for command `probe`: command probe missing required key text"},
        {R"([])", prefix + "`text` for command `probe`: command probe missing required key text"},
        {R"({"count":-1})", prefix + "`text` for command `probe`: command probe missing required key text"},
        {R"({"text":5})",
         prefix + "`text` for command `probe`: invalid type: integer `5`, expected a string"},
        {R"({"text":"a","count":1.0})",
         prefix + "`count` for command `probe`: invalid type: floating point `1.0`, expected u64"},
        {R"({"text":"a","count":-1})",
         prefix + "`count` for command `probe`: invalid value: integer `-1`, expected u64"},
        {R"({"text":"a","count":1,"number":"1"})",
         prefix + R"(`number` for command `probe`: invalid type: string "1", expected f32)"},
        {R"({"text":"a","count":1,"number":1,"flag":null})",
         prefix + "`flag` for command `probe`: invalid type: null, expected a boolean"},
        {R"({"text":"a","count":1,"number":1,"flag":true,"maybe":5})",
         prefix + "`maybe` for command `probe`: invalid type: integer `5`, expected a string"},
        {R"({"text":"a","count":1,"number":1,"flag":true,"list":["a",1]})",
         prefix + "`list` for command `probe`: invalid type: integer `1`, expected a string"},
        {R"({"text":"a","count":1,"number":1,"flag":true,"list":"a"})",
         prefix + R"(`list` for command `probe`: invalid type: string "a", expected a sequence)"},
    };
    for (const auto& [arguments, expected] : cases)
        EXPECT_EQ(show(answer(state, probe_command, json_call("probe", arguments))), expected) << arguments;

    // A call with a bytes body has no keys to look up, so it gets a message of its own and not the
    // one for a missing key.
    EXPECT_EQ(show(answer(state, probe_command, raw_call("probe", to_bytes("x")))),
              prefix +
                  "`text` for command `probe`: command probe expected a value for key text but the IPC call "
                  "used a bytes payload");
}

TEST(Arguments, HeadersMatchWithoutRegardToCase) {
    const Call call = raw_call("x", {}, {{"X-Remove-Bg", "1"}});
    // The header was given in mixed case and is found by its lower-case name; one the call lacks
    // tests as false.
    EXPECT_EQ(call.header("x-remove-bg"), "1");
    EXPECT_FALSE(call.header("x-path"));
}

}  // namespace
}  // namespace qv
