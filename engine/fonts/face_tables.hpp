#pragma once
// What the registry and the loaded faces read from a face's own tables (name, OS/2, head, hhea, post).

#include <cstdint>
#include <optional>
#include <string>

#include "base/bytes.hpp"

struct hb_face_t;

namespace qv {

// Name IDs of the name table that are read here.
enum class NameId : std::uint16_t {
    Family = 1,
    Subfamily = 2,
    PostScript = 6,
    TypographicFamily = 16,
    TypographicSubfamily = 17,
};

// One entry of a name table: among the Unicode records (platform 0, or platform 3 with encoding 0 or
// 1) with that ID whose UTF-16BE text decodes, the first in US English, else the first.
std::optional<std::string> name_table_entry(ByteView name_table, NameId id);
std::optional<std::string> face_name(hb_face_t* face, NameId id);

// The face may not be embedded (OS/2 fsType says Restricted License).
bool embedding_restricted(hb_face_t* face);

// A variable font or one with CFF2 outlines: neither can be subset and embedded here.
bool has_variations(hb_face_t* face);

struct StyleBits {
    bool bold = false;
    bool italic = false;
};
StyleBits style_bits(hb_face_t* face);

// The head table's fontRevision (16.16 fixed), which tells two releases of one file apart.
std::uint32_t font_revision(hb_face_t* face);

}  // namespace qv
