#include <gtest/gtest.h>

#include "base/error.hpp"
#include "base/hash.hpp"
#include "base/result.hpp"

namespace qv {
namespace {

Result<int> half(int n) {
    if (n % 2 != 0) return fail(EngineError::invalid_input("odd"));
    return n / 2;
}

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
    EXPECT_EQ(a[12], '4');
    EXPECT_NE(a, b);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
}

}  // namespace
}  // namespace qv
