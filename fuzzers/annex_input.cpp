// The annex input as the bundle commands read it: project, rows, the 52 settings and the documents.
// Any text reads or fails with a message; a project read writes back to text that reads to the
// same text again, and its labels are one per row whatever its page ranges and numbers say.
#include <cstdint>
#include <string_view>

#include "annex/labels.hpp"
#include "annex/project.hpp"
#include "base/json.hpp"
#include "check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const json::Read<AnnexInput> input = json::parse_json_as<AnnexInput>(text);
    if (!input) {
        QV_FUZZ_CHECK(!input.error().message.empty());
        return 0;
    }
    const std::string written = json::to_json(input->project);
    const json::Read<AnnexProject> again = json::parse_json_as<AnnexProject>(written);
    QV_FUZZ_CHECK(again.has_value() && json::to_json(*again) == written);
    const auto labels = compute_exhibit_labels(input->project, input->docs);
    QV_FUZZ_CHECK(labels.size() == input->project.rows.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const auto found = input->project.rows[i].doc_id ? input->docs.find(*input->project.rows[i].doc_id)
                                                         : input->docs.end();
        for (const std::uint64_t page : labels[i].pages)
            QV_FUZZ_CHECK(found != input->docs.end() && page < found->second.pages.size());
    }
    return 0;
}
