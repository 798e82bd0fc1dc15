#include "model/platform_defaults.h"

#include <gtest/gtest.h>

#include "model/booking_records.h"
#include "model/rent_collection.h"
#include "store/store.h"
#include "support/temp_dir.h"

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

TEST(RentCollectedBy, ExistingBookingsAndTheBinTakeTheirPlatformsDefault) {
    test::TempDir dir;
    const auto file = dir / "old.db";
    {
        Store s(file);
        s.run("INSERT INTO platform_defaults (platform, portal_withholds) VALUES ('Vrbo', 1)");
        // The layout before the column: the bookings of then.
        s.run("ALTER TABLE bookings DROP COLUMN rent_collected_by");
        s.run("ALTER TABLE bin_bookings DROP COLUMN rent_collected_by");
        for (const char* p : {"Airbnb", "airbnb (via Smoobu)", "Booking.com", "VRBO", "Diretta"})
            s.run("INSERT INTO bookings (platform, guest) VALUES (?, 'x')", {p});
        s.run("INSERT INTO bookings (platform, guest) VALUES (NULL, 'x')");
        s.run("INSERT INTO bin_bookings (deleted_at, id, platform) VALUES ('2025', 99, 'Airbnb')");
    }
    Store s(file);
    EXPECT_TRUE(s.backup().has_value());
    std::vector<std::string> got;
    for (const Row& r : s.all("SELECT rent_collected_by FROM bookings ORDER BY id"))
        got.push_back(r.at(0).text());
    EXPECT_EQ(got, (std::vector<std::string>{"portal", "portal", "manager", "portal", "manager",
                                             "manager"}));
    EXPECT_EQ(s.one("SELECT rent_collected_by FROM bin_bookings")->at(0).text(), "portal");
    // A booking added later takes the column's own default.
    s.run("INSERT INTO bookings (platform) VALUES ('Airbnb')");
    EXPECT_EQ(s.one("SELECT rent_collected_by FROM bookings ORDER BY id DESC")->at(0).text(),
              "manager");
}

TEST(RentCollectedBy, TheFormShowsAndWritesIncasso) {
    Store s(":memory:");
    s.run("INSERT INTO properties (name) VALUES ('Casa')");
    EXPECT_EQ(rent_collected_for_platform(s, "Airbnb"), "Portale");
    EXPECT_EQ(rent_collected_for_platform(s, "Booking.com"), "Gestore");
    EXPECT_EQ(rent_collected_for_platform(s, "Sito"), "Gestore");
    BookingFormTexts f = default_booking_form();
    EXPECT_EQ(f.rent_collected, "Gestore");
    f.property = "Casa";
    f.platform = "Airbnb";
    f.checkin = "2025-03-01";
    f.checkout = "2025-03-03";
    f.gross = "100";
    f.rent_collected = "Portale";
    auto entry = std::get<BookingEntry>(read_booking_form(f, 1, FormAction::add));
    EXPECT_EQ(entry.rent_collected_by, "portal");
    const std::int64_t id = insert_booking(s, entry);
    EXPECT_EQ(booking_form_texts(s, id)->rent_collected, "Portale");
    f.rent_collected = "Gestore";
    entry = std::get<BookingEntry>(read_booking_form(f, 1, FormAction::edit));
    update_booking(s, *read_booking(s, id), entry);
    EXPECT_EQ(s.one("SELECT rent_collected_by FROM bookings")->at(0).text(), "manager");
    EXPECT_EQ(booking_form_texts(s, id)->rent_collected, "Gestore");
    // A stored word in another case, or none, reads as it means.
    s.run("UPDATE bookings SET rent_collected_by = ' PORTAL '");
    EXPECT_EQ(booking_form_texts(s, id)->rent_collected, "Portale");
    s.run("UPDATE bookings SET rent_collected_by = NULL");
    EXPECT_EQ(booking_form_texts(s, id)->rent_collected, "Gestore");
}

}  // namespace
}  // namespace rr
