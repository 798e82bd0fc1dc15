#include "store/lodgify_tables.h"

#include <gtest/gtest.h>

#include "lodgify/client.h"
#include "store/store.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

TEST(LodgifyLog, CutsMessagesToTwoThousandCharacters) {
    test::TempDir dir;
    Store s(dir / "x.db");
    lodgify_log(s, "OK", std::string(2500, 'x'));
    std::string accented;
    for (int i = 0; i < 2100; ++i) accented += "è";
    lodgify_log(s, "ERRORE", accented);
    auto rows = s.all("SELECT level, message, created_at FROM lodgify_sync_log ORDER BY id");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["level"].text(), "OK");
    EXPECT_EQ(rows[0]["message"].text(), std::string(2000, 'x'));
    EXPECT_EQ(rows[1]["message"].text().size(), 4000u);  // 2000 characters of two bytes
    std::string t = rows[0]["created_at"].text();
    ASSERT_EQ(t.size(), 19u);
    EXPECT_EQ(t[4], '-');
    EXPECT_EQ(t[10], ' ');
    EXPECT_EQ(t[13], ':');
}

Row booking(Value external_id, Value gross = 120.5) {
    auto cols = std::make_shared<Row::Columns>(Row::Columns{"id", "property_id", "guest", "checkin",
                                                            "checkout", "platform", "gross",
                                                            "external_id", "external_property_id"});
    return Row(cols, {7, 3, "Rossi", "2024-03-01", "2024-03-04", "Airbnb", std::move(gross),
                      std::move(external_id), Value()});
}

TEST(LodgifyIgnore, RecordsOncePerExternalId) {
    test::TempDir dir;
    Store s(dir / "x.db");
    lodgify_ignore_booking(s, booking(Value()));
    lodgify_ignore_booking(s, booking(""));
    EXPECT_EQ(s.one("SELECT count(*) FROM lodgify_ignored_bookings")->at(0).as_int(), 0);

    lodgify_ignore_booking(s, booking(12345));
    auto first = s.one("SELECT * FROM lodgify_ignored_bookings");
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["external_id"].text(), "12345");
    EXPECT_EQ((*first)["external_property_id"].text(), "");
    EXPECT_EQ((*first)["property_id"].as_int(), 3);
    EXPECT_EQ((*first)["guest"].text(), "Rossi");
    EXPECT_EQ((*first)["gross"].as_real(), 120.5);
    EXPECT_EQ((*first)["reason"].text(), "Eliminata manualmente");
    EXPECT_EQ((*first)["ignored_at"].text().size(), 26u);

    lodgify_ignore_booking(s, booking("12345", "99,5"));
    auto rows = s.all("SELECT * FROM lodgify_ignored_bookings");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["gross"].as_real(), 99.5);
    EXPECT_GE(rows[0]["ignored_at"].text(), (*first)["ignored_at"].text());

    EXPECT_TRUE(lodgify_is_ignored(s, Value("12345")));
    EXPECT_TRUE(lodgify_is_ignored(s, Value(12345)));
    EXPECT_FALSE(lodgify_is_ignored(s, Value("123")));
    EXPECT_FALSE(lodgify_is_ignored(s, Value("")));
    EXPECT_FALSE(lodgify_is_ignored(s, Value()));
}

}  // namespace
}  // namespace rr
