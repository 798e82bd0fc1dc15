#include "model/platform_defaults.h"

#include <gtest/gtest.h>

#include "store/store.h"

namespace rr {
namespace {

TEST(PlatformDefaults, ANewFileHasAirbnbCollectingAndBookingNot) {
    Store s(":memory:");
    auto rows = platform_defaults(s);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].platform, "Airbnb");
    EXPECT_TRUE(rows[0].portal_withholds);
    EXPECT_FALSE(rows[0].portal_collects_city_tax);
    EXPECT_EQ(rows[1].platform, "Booking");
    EXPECT_FALSE(rows[1].portal_withholds);
}

TEST(PlatformDefaults, MatchedAsCommissionsMatchPlatforms) {
    Store s(":memory:");
    save_platform_default(s, {"  Vrbo ", false, true});
    auto rows = platform_defaults(s);
    struct Case {
        const char* platform;
        bool withholds;
        bool city_tax;
    } cases[] = {{"airbnb", true, false},       {"Airbnb (via Smoobu)", true, false},
                 {"Booking.com", false, false}, {"VRBO", false, true},
                 {"Diretta", false, false},     {"", false, false}};
    for (const Case& c : cases) {
        PlatformDefault d = platform_default_for(rows, c.platform);
        EXPECT_EQ(d.portal_withholds, c.withholds) << c.platform;
        EXPECT_EQ(d.portal_collects_city_tax, c.city_tax) << c.platform;
    }
}

TEST(PlatformDefaults, SavingReplacesTheRowAndAnEmptyNameIsRefused) {
    Store s(":memory:");
    save_platform_default(s, {"Airbnb", false, true});
    auto rows = platform_defaults(s);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0].portal_withholds);
    EXPECT_TRUE(rows[0].portal_collects_city_tax);
    EXPECT_THROW(save_platform_default(s, {"  ", true, true}), std::invalid_argument);
}

}  // namespace
}  // namespace rr
