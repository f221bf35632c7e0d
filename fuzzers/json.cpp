// The JSON reader: free values and the records of the document model, as the interface sends them.
// Any text reads or fails; a value read writes back to text that reads as the same value.
#include <cstdint>
#include <string_view>

#include "base/json.hpp"
#include "base/json_record.hpp"
#include "check.hpp"
#include "model/model_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const json::Read<json::Value> value = json::parse_json_value(text);
    if (value) {
        const std::string written = json::to_json(*value);
        const json::Read<json::Value> again = json::parse_json_value(written);
        QV_FUZZ_CHECK(again.has_value() && *again == *value);
        (void)read_document_model(*value);
        (void)read_export_options(*value);
    } else {
        QV_FUZZ_CHECK(!value.error().message.empty());
    }
    (void)json::parse_json_as<DocumentModel>(text);
    (void)json::parse_json_as<ExportOptions>(text);
    return 0;
}
