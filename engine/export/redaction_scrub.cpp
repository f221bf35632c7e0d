/*
 * Blocks out the words of redacted texts in the strings of a PDF's objects. The redacted texts are
 * brought to a matching form and cut into words, and RedactedWords indexes these by their first
 * three characters. A walk over the objects in number order, and then over the trailer, brings
 * each string it may touch to the same form and looks the words up there. Both sides must go
 * through matching_form, or equal words would not compare equal. A string without a hit is not
 * written; one with a hit is replaced whole by its matching form, so its case and percent escapes
 * are lost too.
 */
#include "export/redaction_scrub.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "base/utf8.hpp"
#include "export/pdf_values.hpp"
#include "pdf/objects.hpp"

namespace qv {
namespace {

// Stands once for each character of a match, so a scrubbed string keeps its length in code points.
constexpr char32_t kBlock = U'\u2588';

// Never scrubbed: common words whose blocks would say nothing and hide much.
constexpr std::array<std::u32string_view, 51> kStopWords = {
    U"the", U"and", U"for", U"are", U"was", U"not", U"but", U"you", U"all", U"any", U"can", U"had", U"her",
    U"his", U"its", U"may", U"new", U"now", U"one", U"our", U"out", U"see", U"two", U"who", U"did", U"get",
    U"has", U"him", U"how", U"man", U"old", U"way", U"use", U"per", U"הוא", U"היא", U"אשר", U"זאת", U"כמו",
    U"לפי", U"בין", U"אחר", U"כדי", U"רק",  U"עוד", U"גם",  U"אבל", U"שלא", U"כפי", U"ולא", U"עם"};

// Keys whose strings are read by programs, not people: appearance and style strings, file and
// annotation identifiers, dates, the system of a CID font, glyph name lists, languages, signatures.
constexpr std::array<std::string_view, 16> kMachineKeys = {
    "/DA",           "/DS",      "/ID",        "/NM",       "/M",
    "/CreationDate", "/ModDate", "/Registry",  "/Ordering", "/CIDSystemInfo",
    "/CharSet",      "/Lang",    "/ByteRange", "/Cert",     "/Panose",
    "/DecodeParms"};

// A listed key shields its whole direct value, nested dictionaries included. A value stored as an
// object of its own is still walked under its number, where only the keys inside it decide.
bool is_machine_key(std::string_view key) {
    return std::find(kMachineKeys.begin(), kMachineKeys.end(), key) != kMachineKeys.end();
}

// Hebrew vowel points, for example, are marks, so pointed and unpointed spellings match once these
// are dropped.
bool is_mark(UChar32 c) {
    const int8_t type = u_charType(c);
    return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

bool is_alphanumeric(char32_t c) {
    if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return true;
    const int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// Hebrew, Arabic and neighbouring blocks, then their presentation forms.
bool is_right_to_left(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// A hyphen, full stop, slash or apostrophe does not split: "smith-jones" stays one word and
// matches only as a whole.
bool splits_words(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) ||
           std::u32string_view(U"\"(),:;[]").find(c) != std::u32string_view::npos;
}

// One element for each code point, so sizes and positions count characters, not bytes. The input
// is made valid first, since the decoding steps by the length of each character.
std::u32string to_u32(std::string_view utf8) {
    const std::string valid = to_valid_utf8(utf8);
    std::u32string out;
    out.reserve(valid.size());
    for (std::size_t at = 0; at < valid.size();) {
        const Utf8Char c = decode_utf8_at(valid, at);
        out.push_back(c.value);
        at += c.length;
    }
    return out;
}

std::string to_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) append_utf8(out, c);
    return out;
}

std::u32string matching_u32(std::string_view utf8) {
    return to_u32(matching_form(utf8));
}

// "%" and two hexadecimal digits become the byte they name; the result is read as UTF-8 again.
std::string percent_decoded(const std::string& text) {
    if (text.find('%') == std::string::npos) return text;
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape cut short by the end, or without two hexadecimal digits, stays as written:
        // "100%" is unchanged, while "%C3%A9" gives two bytes that read together as "é".
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return to_valid_utf8(out);
}

// An indexed colour space holds its colour table as a string of raw bytes; rewriting it as text
// would change the colours.
bool is_palette_array(QPDFObjectHandle array) {
    if (array.getArrayNItems() < 1) return false;
    QPDFObjectHandle first = array.getArrayItem(0);
    return first.isName() && (first.getName() == "/Indexed" || first.getName() == "/I");
}

// The /Contents of such a dictionary is the signature itself in binary, so the caller leaves it
// out.
bool is_signature(QPDFObjectHandle dict) {
    QPDFObjectHandle type = dict.getKey("/Type");
    return dict.hasKey("/ByteRange") || (type.isName() && type.getName() == "/Sig");
}

void scrub_value(QPDFObjectHandle object, const RedactedWords& words, int depth);

void scrub_dictionary(QPDFObjectHandle dict, const RedactedWords& words, int depth) {
    const bool signature = is_signature(dict);
    for (const std::string& key : dict.getKeys()) {
        if (is_machine_key(key) || (signature && key == "/Contents")) continue;
        QPDFObjectHandle value = dict.getKey(key);
        // Tested before any check for a reference: a string reached by reference is scrubbed here
        // too, and on a hit the key gets a direct string in its place.
        if (value.isString()) {
            std::string text = object_to_text(value);
            // With the word "smith", "Report%20Smith.pdf" is matched as "report smith.pdf" and
            // stored as "report █████.pdf".
            const std::u32string matched = matching_u32(percent_decoded(text));
            if (std::optional<std::u32string> out = words.scrubbed(matched))
                dict.replaceKey(key, text_string_object(to_utf8(*out)));
        } else {
            scrub_value(value, words, depth + 1);
        }
    }
}

// Below the starting object references are not followed: the walk visits each numbered object
// itself, and following them could go round in cycles. At depth 0 a reference is let in, because
// the caller chose that object.
void scrub_value(QPDFObjectHandle object, const RedactedWords& words, int depth) {
    // Direct objects nest only as deep as the file was written; past this they are left alone.
    if (depth > 256 || (depth > 0 && object.isIndirect())) return;
    if (object.isArray()) {
        if (is_palette_array(object)) return;
        const int n = object.getArrayNItems();
        for (int i = 0; i < n; ++i) {
            QPDFObjectHandle item = object.getArrayItem(i);
            if (item.isString()) {
                const std::u32string matched = matching_u32(percent_decoded(object_to_text(item)));
                if (std::optional<std::u32string> out = words.scrubbed(matched))
                    object.setArrayItem(i, text_string_object(to_utf8(*out)));
            } else {
                scrub_value(item, words, depth + 1);
            }
        }
    } else if (object.isStream()) {
        scrub_dictionary(object.getDict(), words, depth);
    } else if (object.isDictionary()) {
        scrub_dictionary(object, words, depth);
    }
}

}  // namespace

// Makes spellings of one text comparable: NFKC, then marks dropped, then lower case, so full-width
// "ＡＢ１" becomes "ab1". Marks go after composition, so "é" keeps its accent however it was encoded.
// ASCII text has nothing to normalize and takes the short way.
std::string matching_form(std::string_view utf8) {
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string lower(utf8);
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return lower;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(to_valid_utf8(utf8));
    icu::UnicodeString normal = U_SUCCESS(status) ? nfkc->normalize(source, status) : source;
    // If ICU fails, the text is still stripped of marks and lowered, only not normalized.
    if (U_FAILURE(status)) normal = source;
    icu::UnicodeString kept;
    for (int32_t i = 0; i < normal.length();) {
        const UChar32 c = normal.char32At(i);
        if (!is_mark(c)) kept.append(c);
        i += U16_LENGTH(c);
    }
    // The root locale keeps the result independent of the machine's language, such as the Turkish
    // rules for "I".
    kept.toLower(icu::Locale::getRoot());
    std::string out;
    kept.toUTF8String(out);
    return out;
}

// Gives the words to search for, longest first. "Dr. Cohen, 45" yields only "cohen": "dr" and "45"
// have fewer than three letters or digits.
std::vector<std::string> build_redacted_words(const std::vector<std::string>& redacted_texts) {
    std::vector<std::u32string> words;
    for (const std::string& text : redacted_texts) {
        const std::u32string matched = matching_u32(text);
        std::size_t start = 0;
        // Runs one step past the end, so the last word is closed without a separator after it.
        for (std::size_t at = 0; at <= matched.size(); ++at) {
            if (at < matched.size() && !splits_words(matched[at])) continue;
            std::size_t first = start, last = at;
            start = at + 1;
            while (first < last && !is_alphanumeric(matched[first])) ++first;
            while (last > first && !is_alphanumeric(matched[last - 1])) --last;
            std::u32string piece = matched.substr(first, last - first);
            if (std::count_if(piece.begin(), piece.end(), is_alphanumeric) < 3) continue;
            if (std::find(kStopWords.begin(), kStopWords.end(), piece) != kStopWords.end()) continue;
            // A PDF string may hold right-to-left text in the order it is drawn, so such a word is
            // also searched for backwards.
            const bool right_to_left = std::any_of(piece.begin(), piece.end(), is_right_to_left);
            words.push_back(piece);
            if (right_to_left) words.emplace_back(piece.rbegin(), piece.rend());
        }
    }
    // Longer words must be replaced first: were "anna" blocked before "annabel", "bel" would stay
    // readable.
    std::stable_sort(words.begin(), words.end(),
                     [](const std::u32string& a, const std::u32string& b) { return a.size() > b.size(); });
    words.erase(std::unique(words.begin(), words.end()), words.end());
    std::vector<std::string> out;
    out.reserve(words.size());
    for (const std::u32string& word : words) out.push_back(matching_form(to_utf8(word)));
    return out;
}

// Words keep their given order in words_, and the index refers to them by position. An empty word
// is skipped because it would be found in every text without end.
RedactedWords::RedactedWords(const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        std::u32string text = to_u32(word);
        if (text.empty()) continue;
        const std::size_t index = words_.size();
        // These cannot be looked up by prefix: a short word has no three characters, and one
        // holding a block may match only after another replacement has put blocks into the text.
        if (text.size() < 3 || text.find(kBlock) != std::u32string::npos)
            always_.push_back(index);
        else
            by_prefix_[text.substr(0, 3)].push_back(index);
        words_.push_back(std::move(text));
    }
}

// Returns the text with its matches blocked, or none when nothing matched, which tells callers to
// leave the object alone. The text must already be in matching form. Matches inside longer words
// count: "anna" turns "hannah" into "h████h".
std::optional<std::u32string> RedactedWords::scrubbed(std::u32string text) const {
    if (words_.empty() || text.empty()) return std::nullopt;
    // Collecting candidates once, before any replacement, is enough: replacing only adds blocks,
    // so a word without a block cannot appear anew.
    std::vector<std::size_t> candidates = always_;
    if (!by_prefix_.empty())
        for (std::size_t at = 0; at + 3 <= text.size(); ++at)
            if (auto found = by_prefix_.find(text.substr(at, 3)); found != by_prefix_.end())
                candidates.insert(candidates.end(), found->second.begin(), found->second.end());
    if (candidates.empty()) return std::nullopt;
    // Sorting the positions restores the longest-first order that the prefix lookup mixed up.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    bool replaced = false;
    for (const std::size_t index : candidates) {
        const std::u32string& word = words_[index];
        // Words from build_redacted_words hold letters or digits, so a blocked stretch does not
        // match the same word again and the search ends.
        for (std::size_t at = text.find(word); at != std::u32string::npos; at = text.find(word)) {
            std::fill_n(text.begin() + static_cast<std::ptrdiff_t>(at), word.size(), kBlock);
            replaced = true;
        }
    }
    if (!replaced) return std::nullopt;
    return text;
}

// Scrubs what the object contains. A string passed as the object itself is not changed, as there
// is no key or array slot to put the new one in.
void scrub_redacted_strings(const QPDFObjectHandle& object, const RedactedWords& words) {
    if (!words.empty()) scrub_value(object, words, 0);
}

void scrub_object(QPDF& doc, QPDFObjectHandle& object, const RedactedWords& words) {
    if (words.empty()) return;
    // A string stored as an object of its own is rewritten under its number.
    if (object.isString() && object.isIndirect()) {
        // Replacing under the same number keeps every reference to the string valid.
        const std::u32string matched = matching_u32(percent_decoded(object_to_text(object)));
        if (std::optional<std::u32string> out = words.scrubbed(matched))
            doc.replaceObject(object.getObjGen(), text_string_object(to_utf8(*out)));
        return;
    }
    scrub_value(object, words, 0);
}

// The trailer has no object number, so the walk over the objects does not reach it.
void scrub_trailer(QPDF& doc, const RedactedWords& words) {
    if (words.empty()) return;
    QPDFObjectHandle trailer = doc.getTrailer();
    for (const std::string& key : trailer.getKeys()) {
        if (is_machine_key(key)) continue;
        QPDFObjectHandle value = trailer.getKey(key);
        if (value.isString()) {
            const std::u32string matched = matching_u32(percent_decoded(object_to_text(value)));
            if (std::optional<std::u32string> out = words.scrubbed(matched))
                trailer.replaceKey(key, text_string_object(to_utf8(*out)));
        } else {
            // Starts at depth 0, so a dictionary the trailer refers to is entered as well; if the
            // walk has already scrubbed it, this finds nothing more.
            scrub_value(value, words, 0);
        }
    }
}

// Sorted by object and generation number, so each walk takes the objects in the same order.
std::vector<QPDFObjectHandle> objects_in_order(QPDF& doc) {
    std::vector<QPDFObjectHandle> objects = doc.getAllObjects();
    std::sort(objects.begin(), objects.end(), [](const QPDFObjectHandle& a, const QPDFObjectHandle& b) {
        return a.getObjGen() < b.getObjGen();
    });
    return objects;
}

void scrub_document(QPDF& doc, const std::vector<std::string>& redacted_texts) {
    const RedactedWords words(build_redacted_words(redacted_texts));
    if (words.empty()) return;
    for (QPDFObjectHandle& object : objects_in_order(doc)) scrub_object(doc, object, words);
    scrub_trailer(doc, words);
}

}  // namespace qv
