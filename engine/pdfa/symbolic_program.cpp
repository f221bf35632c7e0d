/*
 * Takes a TrueType file apart into tables, swaps its character map or its advance widths, and puts
 * the file together again; the last part reads character maps without changing anything.
 * read_tables copies the tables out, the editing steps work on those copies, and write_tables lays
 * them out afresh with new offsets and checksums, so the input bytes are not written to. The two
 * read helpers check no bounds: each caller proves the range first. Glyph 0 means "not drawn"
 * throughout, in the map code_cmap writes as in the answers of subtable_glyph.
 */
#include "pdfa/symbolic_program.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

namespace qv {
namespace {

std::uint32_t read_u32(ByteView bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

std::uint16_t read_u16(ByteView bytes, std::size_t at) {
    return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

// Keeps the low 16 bits of a wider value, which is what lets put_u32 and the cmap arithmetic pass
// 32-bit numbers.
void put_u16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void put_u32(Bytes& out, std::uint32_t value) {
    put_u16(out, value >> 16);
    put_u16(out, value & 0xFFFF);
}

void set_u32(Bytes& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// The sum of the table's big-endian 32-bit words, wrapping at 2^32. A last word cut short is
// filled with zero bytes, so the sum is the same whether taken before or after write_tables pads
// the table.
std::uint32_t checksum(ByteView table) {
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < table.size(); at += 4) {
        std::uint32_t word = 0;
        for (std::size_t i = 0; i < 4; ++i) word = (word << 8) | (at + i < table.size() ? table[at + i] : 0);
        sum += word;
    }
    return sum;
}

// One table with its own copy of the bytes, without padding: data.size() is the length the
// directory will state.
struct Table {
    std::uint32_t tag;
    Bytes data;
};

constexpr std::uint32_t tag_of(std::string_view text) {
    return (std::uint32_t(text[0]) << 24) | (std::uint32_t(text[1]) << 16) | (std::uint32_t(text[2]) << 8) |
           std::uint32_t(text[3]);
}

// The largest power of two not above n, and its log2, for the binary-search fields of a header.
std::pair<std::uint32_t, std::uint32_t> search_fields(std::uint32_t n) {
    // For n = 10 this ends at power 8 and log 3; n = 1 gives 1 and 0.
    std::uint32_t power = 1, log = 0;
    while (power * 2 <= n) {
        power *= 2;
        ++log;
    }
    return {power, log};
}

// Format 4, one segment a drawn code (consecutive codes need no merging: 256 at most), and the
// closing segment the format asks for.
Bytes code_cmap(const CodeGlyphs& glyphs) {
    // Codes are gathered in rising order because a reader takes the first segment whose end is not
    // below the code. Codes with glyph 0 get no segment and so fall through to the missing glyph.
    std::vector<std::uint16_t> codes;
    for (std::uint32_t code = 0; code < 256; ++code)
        if (glyphs[code] != 0) codes.push_back(static_cast<std::uint16_t>(0xF000 + code));
    // The extra one is the closing 0xFFFF segment, present even when no code is drawn.
    const auto segments = static_cast<std::uint32_t>(codes.size() + 1);
    Bytes sub;
    put_u16(sub, 4);
    // The subtable's length: 14 bytes of header, 2 of padding, and four 16-bit arrays of one entry
    // a segment. At most 257 segments make 2072 bytes, well within the 16-bit field.
    put_u16(sub, 16 + 8 * segments);
    put_u16(sub, 0);
    put_u16(sub, segments * 2);
    const auto [power, log] = search_fields(segments);
    // The search fields count bytes of a 2-byte array: 3 segments give 4, 1 and 2.
    put_u16(sub, power * 2);
    put_u16(sub, log);
    put_u16(sub, 2 * segments - power * 2);
    for (std::uint16_t code : codes) put_u16(sub, code);
    put_u16(sub, 0xFFFF);
    put_u16(sub, 0);  // reserved pad
    for (std::uint16_t code : codes) put_u16(sub, code);
    put_u16(sub, 0xFFFF);
    // The delta is added to the code modulo 65536. Glyph 36 for code 0xF041 is stored as 0x0FE3,
    // and 0xF041 + 0x0FE3 = 0x10024, whose low 16 bits are 36 again.
    for (std::uint16_t code : codes) put_u16(sub, (glyphs[code - 0xF000] - code) & 0xFFFF);
    // The closing segment's delta: 0xFFFF + 1 wraps to glyph 0.
    put_u16(sub, 1);
    // Range offsets of zero tell the reader to use the delta alone, so no glyph array follows.
    for (std::uint32_t i = 0; i < segments; ++i) put_u16(sub, 0);
    Bytes table;
    put_u16(table, 0);
    put_u16(table, 1);
    put_u16(table, 3);
    put_u16(table, 0);
    // The subtable starts right after the 4-byte table header and the single 8-byte record.
    put_u32(table, 12);
    table.insert(table.end(), sub.begin(), sub.end());
    return table;
}

}  // namespace

namespace {

// Splits the file by its directory, or gives none as soon as the header, a record or a table does
// not fit. Its two promises are what write_tables rests on: tags are unique, and 'head' is there
// with at least 12 bytes.
std::optional<std::vector<Table>> read_tables(ByteView font) {
    if (font.size() < 12) return std::nullopt;
    const std::uint32_t version = read_u32(font, 0);
    if (version != 0x00010000 && version != tag_of("true")) return std::nullopt;
    const std::uint16_t count = read_u16(font, 4);
    if (font.size() < 12 + 16 * std::size_t{count}) return std::nullopt;
    std::vector<Table> tables;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t record = 12 + 16 * i;
        const std::uint32_t tag = read_u32(font, record);
        // Held in 64 bits so that the sum below cannot wrap: an offset of 0xFFFFFFF0 with a length
        // of 0x20 would come out as 0x10 in 32 bits and pass.
        const std::uint64_t offset = read_u32(font, record + 8), length = read_u32(font, record + 12);
        if (offset + length > font.size()) return std::nullopt;
        // The first table of a repeated tag wins, so find_table and the 'cmap' replacement have
        // one table to deal with.
        if (std::ranges::any_of(tables, [&](const Table& t) { return t.tag == tag; })) continue;
        tables.push_back({tag, Bytes(font.begin() + offset, font.begin() + offset + length)});
    }
    // write_tables sets bytes 8 to 11 of 'head', the file's checksum adjustment.
    const auto head = std::ranges::find(tables, tag_of("head"), &Table::tag);
    if (head == tables.end() || head->data.size() < 12) return std::nullopt;
    return tables;
}

// Takes the tables by value because it sorts them and clears a field of 'head'. The version
// written is 0x00010000 even for a file that came in as "true".
Bytes write_tables(std::vector<Table> tables) {
    // Directory records must rise by tag for readers that search them by halves. The same order
    // then serves both loops below.
    std::ranges::sort(tables, {}, &Table::tag);
    for (Table& table : tables)
        if (table.tag == tag_of("head")) set_u32(table.data, 8, 0);  // summed without its adjustment
    Bytes out;
    put_u32(out, 0x00010000);
    const auto n = static_cast<std::uint32_t>(tables.size());
    const auto [power, log] = search_fields(n);
    put_u16(out, n);
    // Records are 16 bytes: 10 tables give 128, 3 and 32.
    put_u16(out, power * 16);
    put_u16(out, log);
    put_u16(out, n * 16 - power * 16);
    std::uint32_t offset = 12 + 16 * n;
    for (const Table& table : tables) {
        put_u32(out, table.tag);
        put_u32(out, checksum(table.data));
        put_u32(out, offset);
        put_u32(out, static_cast<std::uint32_t>(table.data.size()));
        // Offsets advance by the size rounded up to 4, so a 54-byte table takes 56. The loop that
        // copies the data must pad in exactly this way or the offsets would miss their tables.
        offset += (static_cast<std::uint32_t>(table.data.size()) + 3) & ~3U;
    }
    std::size_t head_at = 0;
    for (const Table& table : tables) {
        if (table.tag == tag_of("head")) head_at = out.size();
        out.insert(out.end(), table.data.begin(), table.data.end());
        out.resize((out.size() + 3) & ~std::size_t{3}, 0);
    }
    // Has to come last, since it sums the whole file with the field still zero. The directory's
    // checksum of 'head' stays the one taken over the zeroed field.
    set_u32(out, head_at + 8, 0xB1B0AFBA - checksum(out));
    return out;
}

// The pointer leads into the vector, so adding or erasing a table ends its use.
Table* find_table(std::vector<Table>& tables, std::string_view tag) {
    const auto it = std::ranges::find(tables, tag_of(tag), &Table::tag);
    return it == tables.end() ? nullptr : &*it;
}

// One full metric a glyph, so that every glyph's advance can be set, and the given ones set.
bool set_advances(std::vector<Table>& tables, const GlyphAdvances& advances) {
    // Every check comes before the first write, so a false return leaves the tables as they were.
    Table* hhea = find_table(tables, "hhea");
    Table* maxp = find_table(tables, "maxp");
    Table* hmtx = find_table(tables, "hmtx");
    if (!hhea || !maxp || !hmtx || hhea->data.size() < 36 || maxp->data.size() < 6) return false;
    const std::size_t glyphs = read_u16(maxp->data, 4);
    const std::size_t metrics = read_u16(hhea->data, 34);
    // A table may hold fewer full metrics than glyphs, the rest having a bearing only. With 5
    // glyphs and 3 metrics it needs 12 + 4 = 16 bytes. Refusing zero metrics also keeps metrics -
    // 1 below from wrapping.
    if (metrics == 0 || metrics > glyphs || hmtx->data.size() < 4 * metrics + 2 * (glyphs - metrics))
        return false;
    std::vector<std::uint16_t> widths(glyphs), bearings(glyphs);
    for (std::size_t g = 0; g < glyphs; ++g) {
        // Glyphs past the last full metric share its advance. In the example above, glyph 4 takes
        // its width from record 2, at byte 8, and its bearing from byte 14.
        widths[g] = read_u16(hmtx->data, 4 * std::min(g, metrics - 1));
        bearings[g] = g < metrics ? read_u16(hmtx->data, 4 * g + 2)
                                  : read_u16(hmtx->data, 4 * metrics + 2 * (g - metrics));
    }
    for (const auto& [glyph, width] : advances)
        if (glyph < glyphs) widths[glyph] = width;
    Bytes table;
    for (std::size_t g = 0; g < glyphs; ++g) {
        put_u16(table, widths[g]);
        put_u16(table, bearings[g]);
    }
    hmtx->data = std::move(table);
    // 'hhea' must state the new count of full metrics, or a reader would take the added advances
    // for bearings.
    hhea->data[34] = static_cast<std::uint8_t>(glyphs >> 8);
    hhea->data[35] = static_cast<std::uint8_t>(glyphs);
    // The widest advance is taken again over all glyphs, since a new width may exceed the old
    // maximum or replace it.
    const std::uint16_t widest = glyphs == 0 ? 0 : *std::ranges::max_element(widths);
    hhea->data[10] = static_cast<std::uint8_t>(widest >> 8);
    hhea->data[11] = static_cast<std::uint8_t>(widest);
    return true;
}

}  // namespace

std::optional<Bytes> with_code_cmap(ByteView font, const CodeGlyphs& glyphs) {
    std::optional<std::vector<Table>> tables = read_tables(font);
    if (!tables) return std::nullopt;
    // Erasing first keeps the tag unique; a font that came without a 'cmap' simply gains one.
    std::erase_if(*tables, [](const Table& t) { return t.tag == tag_of("cmap"); });
    tables->push_back({tag_of("cmap"), code_cmap(glyphs)});
    return write_tables(std::move(*tables));
}

std::optional<Bytes> with_advances(ByteView font, const std::optional<CodeGlyphs>& glyphs,
                                   const GlyphAdvances& advances) {
    std::optional<std::vector<Table>> tables = read_tables(font);
    // Runs before the 'cmap' is touched, while no pointer into the vector can be upset.
    if (!tables || !set_advances(*tables, advances)) return std::nullopt;
    if (glyphs) {
        std::erase_if(*tables, [](const Table& t) { return t.tag == tag_of("cmap"); });
        tables->push_back({tag_of("cmap"), code_cmap(*glyphs)});
    }
    return write_tables(std::move(*tables));
}

namespace {

// The glyph of a code in the subtable at `at`: formats 0, 4, 6 and 12, the ones fonts carry; 0 for a
// code it does not map or a subtable that runs past the file.
std::uint16_t subtable_glyph(ByteView font, std::size_t at, std::uint32_t code) {
    if (at + 6 > font.size()) return 0;
    const std::uint16_t format = read_u16(font, at);
    // Reads past the end as 0, so a cut-off subtable ends in "no glyph" without a check at each
    // use.
    const auto u16 = [&](std::size_t offset) -> std::uint32_t {
        return offset + 2 <= font.size() ? read_u16(font, offset) : 0;
    };
    if (format == 0) return code < 256 && at + 6 + code < font.size() ? font[at + 6 + code] : 0;
    if (format == 6) {
        const std::uint32_t first = u16(at + 6), count = u16(at + 8);
        return code >= first && code - first < count
                   ? static_cast<std::uint16_t>(u16(at + 10 + 2 * (code - first)))
                   : 0;
    }
    if (format == 4) {
        const std::size_t segments = u16(at + 6) / 2;
        // The extra 2 steps over the padding word between the end codes and the start codes.
        const std::size_t ends = at + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                          ranges = deltas + 2 * segments;
        for (std::size_t i = 0; i < segments; ++i) {
            // End codes rise, so the first one not below the code settles it: if that segment
            // starts above the code, no later one can hold it.
            if (u16(ends + 2 * i) < code) continue;
            const std::uint32_t start = u16(starts + 2 * i);
            if (code < start) return 0;
            const std::uint32_t delta = u16(deltas + 2 * i), range = u16(ranges + 2 * i);
            if (range == 0) return static_cast<std::uint16_t>((code + delta) & 0xFFFF);
            // The range offset counts bytes from its own place in the array, hence the position of
            // the entry in the sum.
            const std::uint32_t glyph = u16(ranges + 2 * i + range + 2 * (code - start));
            // A 0 in the glyph array means unmapped and must not have the delta added to it.
            return glyph == 0 ? 0 : static_cast<std::uint16_t>((glyph + delta) & 0xFFFF);
        }
        return 0;
    }
    if (format == 12 && at + 16 <= font.size()) {
        const std::uint64_t groups = read_u32(font, at + 12);
        // The stated group count is not trusted alone: the loop also ends where the file does.
        for (std::uint64_t i = 0; i < groups && at + 16 + 12 * (i + 1) <= font.size(); ++i) {
            const std::size_t group = at + 16 + 12 * i;
            const std::uint32_t first = read_u32(font, group), last = read_u32(font, group + 4);
            if (code >= first && code <= last)
                return static_cast<std::uint16_t>((read_u32(font, group + 8) + code - first) & 0xFFFF);
        }
    }
    return 0;
}

}  // namespace

std::optional<FontCmaps> FontCmaps::read(ByteView font) {
    if (font.size() < 12) return std::nullopt;
    const std::size_t count = read_u16(font, 4);
    for (std::size_t i = 0; i < count && 12 + 16 * (i + 1) <= font.size(); ++i) {
        const std::size_t record = 12 + 16 * i;
        if (read_u32(font, record) != tag_of("cmap")) continue;
        const std::size_t table = read_u32(font, record + 8);
        if (table + 4 > font.size()) return std::nullopt;
        FontCmaps maps;
        maps.font_ = font;
        // The count the table declares, including records passed over below.
        maps.subtables_ = read_u16(font, table + 2);
        for (std::size_t n = 0; n < maps.subtables_ && table + 4 + 8 * (n + 1) <= font.size(); ++n) {
            const std::size_t entry = table + 4 + 8 * n;
            const std::uint16_t platform = read_u16(font, entry), encoding = read_u16(font, entry + 2);
            // Subtable offsets count from the start of 'cmap'; they are kept as offsets into the
            // whole file.
            const std::size_t at = table + read_u32(font, entry + 4);
            if (at >= font.size()) continue;
            if (platform == 3 && encoding == 0) maps.symbol_ = at;
            if (platform == 1 && encoding == 0) maps.mac_ = at;
            // A (3,1) subtable wins over a (3,10) one in either order: it overwrites, while (3,10)
            // fills only an empty place.
            if (platform == 3 && (encoding == 1 || (encoding == 10 && !maps.unicode_))) maps.unicode_ = at;
        }
        return maps;
    }
    return std::nullopt;
}

std::optional<CodeGlyphs> FontCmaps::symbolic_glyphs() const {
    if (!symbol_ && !mac_) return std::nullopt;
    CodeGlyphs glyphs{};
    for (std::uint32_t code = 0; code < 256; ++code) {
        // With a (3,0) subtable present the (1,0) one is not consulted, even for codes the first
        // leaves at 0.
        if (symbol_) {
            glyphs[code] = subtable_glyph(font_, *symbol_, code);
            if (glyphs[code] == 0) glyphs[code] = subtable_glyph(font_, *symbol_, 0xF000 + code);
        } else {
            glyphs[code] = subtable_glyph(font_, *mac_, code);
        }
    }
    return glyphs;
}

std::uint16_t FontCmaps::unicode_glyph(char32_t c) const {
    return unicode_ ? subtable_glyph(font_, *unicode_, c) : 0;
}

}  // namespace qv
