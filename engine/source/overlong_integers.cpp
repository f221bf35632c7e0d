/*
 * Scans a file's bytes for integers too large for 64 bits and overwrites each with a real of the
 * same length. A cheap search for a long digit run comes first, so most of the work is skipped
 * when there is none. Otherwise the rewriter moves one position through the original text, token
 * by token, and writes only to a copy made at the first hit.
 */
#include "source/overlong_integers.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {
namespace {

// Fewer digits always fit in 64 bits.
constexpr std::size_t kLeastOverlongDigits = 19;

bool is_space(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool is_delimiter(char c) {
    return std::string_view("()<>[]{}/%").find(c) != std::string_view::npos;
}

bool is_regular(char c) {
    return !is_space(c) && !is_delimiter(c);
}

// Looks at raw bytes, so a run inside a string or a stream also answers true; that only means the
// tokens must be walked.
bool has_long_digit_run(std::string_view text) {
    std::size_t run = 0;
    for (const char c : text) {
        run = (c >= '0' && c <= '9') ? run + 1 : 0;
        if (run >= kLeastOverlongDigits) return true;
    }
    return false;
}

// An integer token (ISO 32000-1, 7.3.3) that does not fit a signed 64-bit integer.
bool is_overlong_integer(std::string_view token) {
    const std::string_view digits =
        token.starts_with('+') || token.starts_with('-') ? token.substr(1) : token;
    if (digits.size() < kLeastOverlongDigits ||
        !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    std::int64_t value = 0;
    // from_chars accepts a leading minus but no plus, so only the plus is dropped. The digit count
    // alone does not decide: 9223372036854775807 has 19 digits and fits, 9223372036854775808 is
    // out of range, and nineteen digits with leading zeros may be a small number.
    const std::string_view parsed = token.starts_with('+') ? digits : token;
    return std::from_chars(parsed.data(), parsed.data() + parsed.size(), value).ec ==
           std::errc::result_out_of_range;
}

// Walks the file's tokens the way a parser of objects does, skipping what is not objects' syntax.
class Rewriter {
  public:
    // Keeps a reference to the caller's handle and a view of its bytes, so both must outlive the
    // rewriter.
    explicit Rewriter(const SharedBytes& bytes) : source_(bytes), text_(as_chars(*bytes)) {}

    SharedBytes run() {
        while (at_ < text_.size()) step();
        return copy_ ? share(std::move(*copy_)) : source_;
    }

  private:
    // Each branch moves at_ forward by at least one character, which is what ends the loop in
    // run().
    void step() {
        const char c = text_[at_];
        if (c == '%') return skip_to_line_end();
        if (c == '(') return skip_literal_string();
        if (c == '<') {
            // "<<" must be told apart from "<", or everything up to the next ">" would be skipped
            // as a string and the dictionary's numbers missed.
            const bool dictionary = at_ + 1 < text_.size() && text_[at_ + 1] == '<';
            if (dictionary)
                at_ += 2;
            else
                skip_past('>');  // a hexadecimal string
            return;
        }
        if (is_regular(c)) return regular_token();
        ++at_;
        if (c == '/')  // a name's characters are not a number
            while (at_ < text_.size() && is_regular(text_[at_])) ++at_;
    }

    void regular_token() {
        const std::size_t start = at_;
        while (at_ < text_.size() && is_regular(text_[at_])) ++at_;
        const std::string_view token = text_.substr(start, at_ - start);
        if (token == "stream") return skip_stream_data();
        if (is_overlong_integer(token)) rewrite(start, token);
    }

    // Keeps a minus but overwrites a plus, and turns the last digit into the point.
    // -9223372036854775809, 20 characters, becomes the minus, 18 nines and the point; with a plus,
    // 20 characters become 19 nines and the point.
    void rewrite(std::size_t start, std::string_view token) {
        if (!copy_) copy_ = Bytes(source_->begin(), source_->end());
        std::size_t at = start;
        if (token.starts_with('-')) ++at;
        std::fill(copy_->begin() + static_cast<std::ptrdiff_t>(at),
                  copy_->begin() + static_cast<std::ptrdiff_t>(start + token.size() - 1), std::uint8_t('9'));
        (*copy_)[start + token.size() - 1] = '.';
    }

    void skip_to_line_end() {
        while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r') ++at_;
    }

    void skip_past(char end) {
        const std::size_t found = text_.find(end, at_);
        at_ = found == std::string_view::npos ? text_.size() : found + 1;
    }

    void skip_literal_string() {
        int depth = 0;
        for (; at_ < text_.size(); ++at_) {
            const char c = text_[at_];
            // Steps over the escaped character too, so "\)" does not close the string. Unescaped
            // parentheses nest: "(a(b)c)" goes through depths 1, 2, 1 and 0.
            if (c == '\\') {
                ++at_;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                ++at_;
                return;
            }
        }
    }

    // Stream data may hold anything; its end is found the way damaged files are read, by its keyword.
    void skip_stream_data() {
        const std::size_t found = text_.find("endstream", at_);
        // 9 is the length of "endstream"; without that keyword the rest of the file counts as
        // data.
        at_ = found == std::string_view::npos ? text_.size() : found + 9;
    }

    const SharedBytes& source_;
    std::string_view text_;
    std::size_t at_ = 0;
    // Empty until the first rewrite, so run() can hand back the original handle when nothing
    // changed.
    std::optional<Bytes> copy_;
};

}  // namespace

SharedBytes rewrite_overlong_integers(SharedBytes bytes) {
    if (!bytes || !has_long_digit_run(as_chars(*bytes))) return bytes;
    return Rewriter(bytes).run();
}

}  // namespace qv
