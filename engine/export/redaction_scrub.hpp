#pragma once
// The words of the text that redaction removed from the pages, overwritten with blocks wherever else
// the output still holds them as strings: annotation contents, bookmark titles, form values, link
// targets, the document information.
//
// What bites:
// - Matching is loose on purpose (compatibility forms, marks and case ignored, percent-escapes
//   decoded, no word boundaries, right-to-left words also sought reversed): a near miss is a leak.
// - Strings that are not text for people (default appearances, colour palettes, CID system info,
//   file identifiers, dates, signatures) are never rewritten, whatever they hold: a block there
//   breaks the file, and a word there is not one a reader can see.
// - Stream data is never touched.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace qv {

// NFKC, then every mark removed, then the full lowercase mapping.
std::string matching_form(std::string_view utf8);

// The words worth scrubbing out of the removed texts, in matching form, longest first.
std::vector<std::string> build_redacted_words(const std::vector<std::string>& redacted_texts);

class RedactedWords {
  public:
    explicit RedactedWords(const std::vector<std::string>& words);
    bool empty() const { return words_.empty(); }
    // The text with every occurrence of the words turned into blocks; none when nothing matched.
    std::optional<std::u32string> scrubbed(std::u32string text) const;

  private:
    std::vector<std::u32string> words_;
    // Words by their first three characters, so that a string is searched only for the words
    // that could start in it. Words shorter than that (after trimming, never) are always searched.
    std::unordered_map<std::u32string, std::vector<std::size_t>> by_prefix_;
    std::vector<std::size_t> always_;
};

// Rewrites every string of the object (direct parts only; references are not followed) that holds
// a word, apart from the strings that are not text for people.
void scrub_redacted_strings(const QPDFObjectHandle& object, const RedactedWords& words);

// One object of the document as the scrub of the document treats it: a string that is an object of
// its own is replaced under its number, anything else is scrubbed in its direct parts.
void scrub_object(QPDF& doc, QPDFObjectHandle& object, const RedactedWords& words);

// Each value of the trailer.
void scrub_trailer(QPDF& doc, const RedactedWords& words);

// Every object of the document in ascending number.
std::vector<QPDFObjectHandle> objects_in_order(QPDF& doc);

// Every object of the document in ascending number, then each value of the trailer.
void scrub_document(QPDF& doc, const std::vector<std::string>& redacted_texts);

}  // namespace qv
