// The interface's command wrappers against the command table: every command the interface calls is
// one the table answers, and every argument key it sends is one the command reads. The interface's
// own tests stand in for the bridge, so only this catches a wrapper that the back-end cannot answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command.hpp"
#include "commands/dispatch.hpp"

namespace qv {
namespace {

// Commands whose wrappers the interface already has while their back-ends are still being built; a
// call to one of them answers "Command {} not found" until then. Their keys are checked as soon as
// the table has them.
const std::set<std::string> kStillToCome = {};

struct InterfaceCall {
    std::string name;
    std::vector<std::string> keys;  // of a JSON body; none for a raw one
};

std::size_t skip_balanced(const std::string& text, std::size_t at, char open, char close) {
    int depth = 0;
    for (; at < text.size(); ++at) {
        if (text[at] == open) ++depth;
        if (text[at] == close && --depth == 0) return at + 1;
    }
    return at;
}

// The top-level keys of the object literal that begins at `at`: "key: value" and shorthand "key".
std::vector<std::string> literal_keys(const std::string& text, std::size_t at) {
    const std::size_t end = skip_balanced(text, at, '{', '}');
    const std::string body = text.substr(at + 1, end - at - 2);
    std::vector<std::string> items(1);
    int depth = 0;
    for (const char c : body) {
        if (c == '{' || c == '[' || c == '(') ++depth;
        if (c == '}' || c == ']' || c == ')') --depth;
        if (c == ',' && depth == 0)
            items.emplace_back();
        else
            items.back() += c;
    }
    std::vector<std::string> keys;
    for (const std::string& item : items) {
        std::string key = item.substr(0, item.find(':'));
        std::erase_if(key, [](char c) { return c == ' ' || c == '\n' || c == '"'; });
        if (!key.empty()) keys.push_back(key);
    }
    return keys;
}

std::vector<InterfaceCall> interface_calls() {
    std::ifstream file(QV_SOURCE_ROOT "/ui/src/shell/api.ts");
    std::stringstream read;
    read << file.rdbuf();
    const std::string text = read.str();
    std::vector<InterfaceCall> calls;
    for (std::size_t at = text.find("invoke"); at != std::string::npos; at = text.find("invoke", at + 1)) {
        std::size_t cursor = at + 6;
        const bool raw = text.compare(cursor, 3, "Raw") == 0;
        if (raw) cursor += 3;
        if (cursor < text.size() && text[cursor] == '<') cursor = skip_balanced(text, cursor, '<', '>');
        if (text.compare(cursor, 2, "(\"") != 0) continue;  // the import, or a mention
        const std::size_t name_end = text.find('"', cursor + 2);
        InterfaceCall call{text.substr(cursor + 2, name_end - cursor - 2), {}};
        std::size_t next = name_end + 1;
        while (next < text.size() && (text[next] == ',' || text[next] == ' ' || text[next] == '\n')) ++next;
        if (!raw && next < text.size() && text[next] == '{') call.keys = literal_keys(text, next);
        calls.push_back(std::move(call));
    }
    return calls;
}

TEST(InterfaceCommands, ReadingTheWrappersFindsTheirCallsAndKeys) {
    const std::vector<InterfaceCall> calls = interface_calls();
    ASSERT_GT(calls.size(), 30u) << "api.ts was not read";
    auto keys_of = [&](const std::string& name) {
        for (const InterfaceCall& call : calls)
            if (call.name == name) return call.keys;
        return std::vector<std::string>{"<no call>"};
    };
    EXPECT_EQ(keys_of("open_paths"), (std::vector<std::string>{"paths", "password"}));
    EXPECT_EQ(keys_of("file_info"), (std::vector<std::string>{"path", "hash"}));
    EXPECT_EQ(keys_of("annex_export"), (std::vector<std::string>{"input", "path", "csv", "replace"}));
    EXPECT_EQ(keys_of("add_asset"), std::vector<std::string>{});
}

TEST(InterfaceCommands, EveryCallIsACommandThatReadsItsKeys) {
    for (const InterfaceCall& call : interface_calls()) {
        const Command* command = find_command(call.name);
        if (command == nullptr) {
            EXPECT_TRUE(kStillToCome.contains(call.name))
                << "the interface calls " << call.name << ", which the command table lacks";
            continue;
        }
        for (const std::string& key : call.keys)
            EXPECT_NE(std::ranges::find(command->keys, key), command->keys.end())
                << call.name << " does not read the key " << key << " that the interface sends";
    }
}

}  // namespace
}  // namespace qv
