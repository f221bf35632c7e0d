/*
 * Searches chains of PDF actions for a JavaScript action, on behalf of actions, annotations and
 * form fields. action_runs_script does the walking, with a stack of its own in place of recursion,
 * and the other functions pick which entries of a dictionary to hand it. The keys in
 * kFieldTriggers split /AA between the last two functions, so that a dictionary serving as both
 * field and widget has no entry looked at by both.
 */
#include "inspect/scripts.hpp"

#include <set>
#include <string>
#include <vector>

#include "pdf/objects.hpp"

namespace qv {
namespace {

constexpr const char* kFieldTriggers[] = {"/K", "/F", "/V", "/C"};

bool is_field_trigger(const std::string& key) {
    for (const char* trigger : kFieldTriggers)
        if (key == trigger) return true;
    return false;
}

}  // namespace

bool action_runs_script(QPDF& doc, const QPDFObjectHandle& action) {
    std::vector<QPDFObjectHandle> pending{action};
    std::set<ObjectId> seen;
    std::size_t followed = 0;
    while (!pending.empty() && followed < kMaxChainedActions) {
        QPDFObjectHandle next = pending.back();
        pending.pop_back();
        // Direct objects have no number to remember, and a loop has to pass through a reference,
        // so checking references is enough to end it.
        if (next.isIndirect() && !seen.insert(next.getObjGen()).second) continue;
        next = resolve_object(doc, next);
        if (next.isArray()) {
            // /Next may be an array of actions, run in order; taken from the back, so reversed.
            std::vector<QPDFObjectHandle> items = next.getArrayAsVector();
            for (auto item = items.rbegin(); item != items.rend(); ++item) pending.push_back(*item);
            continue;
        }
        if (!next.isDictionary()) continue;
        // Arrays and repeated references do not count, so the bound is on dictionaries looked at:
        // a script that is the 257th is not found.
        ++followed;
        QPDFObjectHandle kind = next.getKey("/S");
        if (kind.isName() && kind.getName() == "/JavaScript") return true;
        if (next.hasKey("/Next")) pending.push_back(next.getKey("/Next"));
    }
    return false;
}

bool triggers_run_script(QPDF& doc, const QPDFObjectHandle& value) {
    QPDFObjectHandle triggers = resolve_object(doc, value);
    if (!triggers.isDictionary()) return false;
    for (const auto& [key, action] : triggers.getDictAsMap())
        if (action_runs_script(doc, action)) return true;
    return false;
}

bool annotation_runs_script(QPDF& doc, QPDFObjectHandle annotation) {
    if (action_runs_script(doc, annotation.getKey("/A"))) return true;
    QPDFObjectHandle triggers = resolve_object(doc, annotation.getKey("/AA"));
    if (!triggers.isDictionary()) return false;
    for (const auto& [key, action] : triggers.getDictAsMap())
        if (!is_field_trigger(key) && action_runs_script(doc, action)) return true;
    return false;
}

bool field_runs_script(QPDF& doc, QPDFObjectHandle field) {
    QPDFObjectHandle triggers = resolve_object(doc, field.getKey("/AA"));
    if (!triggers.isDictionary()) return false;
    for (const char* key : kFieldTriggers)
        if (action_runs_script(doc, triggers.getKey(key))) return true;
    return false;
}

}  // namespace qv
