#include "base/cents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace rr {
namespace {

constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t MIN = std::numeric_limits<std::int64_t>::min();

TEST(Cents, RoundHalfAwayFromZeroWithinTheRange) {
    const struct {
        double euros;
        std::optional<std::int64_t> cents;
    } cases[] = {
        {0.0, 0},
        {0.005, 1},
        {-0.005, -1},
        {1234.564, 123456},
        {-16.0, -1600},
        {92233720368547.0, 9223372036854700},
        // 2^63 cents and more: outside.
        {92233720368547758.08, std::nullopt},
        {-92233720368547758.09 * 2, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {std::nan(""), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cents_of(c.euros), c.cents) << c.euros;
        if (c.cents) {
            EXPECT_EQ(checked_cents(c.euros), *c.cents) << c.euros;
            EXPECT_EQ(*c.cents, std::llround(c.euros * 100)) << c.euros;
        } else {
            EXPECT_THROW(checked_cents(c.euros), CentsOverflow) << c.euros;
        }
    }
}

TEST(Cents, SumsAtTheEdgeFailInsteadOfWrapping) {
    EXPECT_EQ(add_cents(MAX - 1, 1), MAX);
    EXPECT_EQ(add_cents(MIN + 1, -1), MIN);
    EXPECT_THROW(add_cents(MAX, 1), CentsOverflow);
    EXPECT_THROW(add_cents(MIN, -1), CentsOverflow);
    EXPECT_EQ(sub_cents(MIN + 1, 1), MIN);
    EXPECT_THROW(sub_cents(MIN, 1), CentsOverflow);
    EXPECT_THROW(sub_cents(0, MIN), CentsOverflow);
    EXPECT_STREQ(CentsOverflow().what(), CENTS_OVERFLOW);
}

TEST(Cents, ComparedAndSignedToTheCentEvenBeyondTheRange) {
    EXPECT_TRUE(same_cents(10.004, 10.0));
    EXPECT_FALSE(same_cents(10.006, 10.0));
    EXPECT_FALSE(same_cents(1e18, 2e18));
    EXPECT_TRUE(same_cents(1e18, 1e18));
    EXPECT_FALSE(same_cents(1e18, 0));
    EXPECT_EQ(cents_sign(0.004), 0);
    EXPECT_EQ(cents_sign(-0.004), 0);
    EXPECT_EQ(cents_sign(-0.005), -1);
    EXPECT_EQ(cents_sign(1e300), 1);
    EXPECT_EQ(cents_sign(-1e300), -1);
}

}  // namespace
}  // namespace rr
