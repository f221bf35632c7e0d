// A font's name table, as the font registry reads family, style and PostScript names from it. Any
// bytes read or give nothing, and a name that comes back is valid UTF-8.
#include <cstdint>

#include "base/bytes.hpp"
#include "base/utf8.hpp"
#include "check.hpp"
#include "fonts/face_tables.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    const ByteView table(data, size);
    for (const NameId id : {NameId::Family, NameId::Subfamily, NameId::PostScript, NameId::TypographicFamily,
                            NameId::TypographicSubfamily})
        if (const std::optional<std::string> name = name_table_entry(table, id))
            QV_FUZZ_CHECK(to_valid_utf8(*name) == *name);
    return 0;
}
