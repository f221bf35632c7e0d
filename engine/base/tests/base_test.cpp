/*
 * Checks small helpers that do not depend on one another: the passing on of errors by QV_TRY,
 * hashing and random ids, the text form of paths, and the loading of shared libraries. The path
 * cases go both ways, from bytes to text and back, and the text must also be valid UTF-8.
 */
#include <gtest/gtest.h>

#include "base/error.hpp"
#include "base/hash.hpp"
#include "base/result.hpp"
#include "base/shared_library.hpp"
#include "base/utf8.hpp"

namespace qv {
namespace {

Result<int> half(int n) {
    if (n % 2 != 0) return fail(EngineError::invalid_input("odd"));
    return n / 2;
}

// Has two places to fail: 8 gives 4 and then 2, while 6 gives 3, which only the second call
// refuses.
Result<int> quarter(int n) {
    const int h = QV_TRY(half(n));
    return QV_TRY(half(h));
}

TEST(Result, TryPassesTheFirstErrorOn) {
    EXPECT_EQ(quarter(8).value(), 2);
    ASSERT_FALSE(quarter(6).has_value());
    EXPECT_EQ(quarter(6).error(), EngineError::invalid_input("odd"));
}

TEST(Hash, Sha256OfKnownInput) {
    const Bytes abc{'a', 'b', 'c'};
    EXPECT_EQ(sha256_hex(abc), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Hash, RandomIdsAreVersionFourAndDistinct) {
    const std::string a = new_random_id(), b = new_random_id();
    EXPECT_EQ(a.size(), 32u);
    // In a version 4 UUID written as 32 hex digits without hyphens, the digit at index 12 is the
    // version.
    EXPECT_EQ(a[12], '4');
    EXPECT_NE(a, b);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
}

}  // namespace
}  // namespace qv

// Each path, the text that JSON carries for it, and back: nothing of a path may be lost.
TEST(PathText, EveryPathReadsBackAsTheSameBytes) {
    // A byte that is not valid UTF-8 becomes the character U+10FF00 plus its value: e9 becomes
    // U+10FFE9, written f4 8f bf a9. A path that really holds U+10FF80 would read back as the byte
    // 80, so its own four bytes are each turned into such a character. U+10FF7F lies just below
    // the range and stays as it is.
    const struct {
        std::string_view name;
        std::string path;
        std::string text;
    } cases[] = {
        {"ascii", "/home/a/report 1.pdf", "/home/a/report 1.pdf"},
        {"hebrew", "/tmp/\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d.pdf", "/tmp/\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d.pdf"},
        {"latin-1 byte", "caf\xe9.pdf", "caf\xf4\x8f\xbf\xa9.pdf"},
        {"lone continuation byte", "a\x80z", "a\xf4\x8f\xbe\x80z"},
        {"truncated sequence at the end", "a\xe2\x82", "a\xf4\x8f\xbf\xa2\xf4\x8f\xbe\x82"},
        {"overlong slash", "a\xc0\xafz", "a\xf4\x8f\xbf\x80\xf4\x8f\xbe\xafz"},
        {"encoded surrogate", "\xed\xa0\x80", "\xf4\x8f\xbf\xad\xf4\x8f\xbe\xa0\xf4\x8f\xbe\x80"},
        {"real U+10FF80", "x\xf4\x8f\xbe\x80",
         "x\xf4\x8f\xbf\xb4\xf4\x8f\xbe\x8f\xf4\x8f\xbe\xbe\xf4\x8f\xbe\x80"},
        {"U+10FF7F stays text", "\xf4\x8f\xbd\xbf", "\xf4\x8f\xbd\xbf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qv::path_text(c.path), c.text);
        EXPECT_EQ(qv::path_from_text(c.text), c.path);
        EXPECT_EQ(qv::to_valid_utf8(c.text), c.text);  // what JSON carries is valid text
    }
}

TEST(SharedLibrary, FindsALoadedLibrarysFunctionsAndNamesWhatIsMissing) {
    auto zlib = qv::SharedLibrary::load("libz.so.1");
    ASSERT_TRUE(zlib) << zlib.error().detail;
    const auto version = zlib->function<const char*()>("zlibVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version()[0], '1');
    EXPECT_EQ(zlib->function<void()>("no_such_function"), nullptr);

    std::string lacking;
    const char* (*bound)() = nullptr;
    void (*absent)() = nullptr;
    // This name is found, so it adds nothing to the list. The first missing name is then added
    // without a comma, the second with one.
    zlib->bind(bound, "zlibVersion", lacking);
    zlib->bind(absent, "no_such_function", lacking);
    zlib->bind(absent, "nor_this_one", lacking);
    EXPECT_EQ(bound, version);
    EXPECT_EQ(lacking, "no_such_function, nor_this_one");

    auto missing = qv::SharedLibrary::load("libquirevale-none.so.0");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, qv::ErrorKind::Io);
    // The wording is the dynamic loader's own, so only the library's name is looked for in it.
    EXPECT_NE(missing.error().detail.find("libquirevale-none.so.0"), std::string::npos)
        << missing.error().detail;
}
