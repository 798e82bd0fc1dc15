// The pairs of a load that keeps only the stays of the sweep, against the
// pairs of the full records, field for field, with marks as no duplicate.
#include "model/overlaps_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "model/calc.h"
#include "model/overlaps.h"
#include "model_fixture.h"

namespace rr {
namespace {

std::string iso(std::int64_t serial) {
    const Date d = date_of_serial(serial);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

std::string side(const BookingRec& b) {
    return std::to_string(b.id) + "|" + (b.imm ? *b.imm : "-") + "|" + b.guest + "|" + b.platform +
           "|" + b.external_source + "|" + b.checkin + "|" + b.checkout + "|" +
           std::to_string(b.figures.gross);
}

std::string side(const OverlapStays& st, const OverlapStay& b) {
    using T = OverlapStays::Text;
    return std::to_string(b.id) + "|" + (b.imm ? *b.imm : "-") + "|" +
           std::string(st.text(b, T::guest)) + "|" + std::string(st.text(b, T::platform)) + "|" +
           std::string(st.text(b, T::source)) + "|" + std::string(st.text(b, T::checkin)) + "|" +
           std::string(st.text(b, T::checkout)) + "|" + std::to_string(b.gross);
}

template <class Pair>
std::string pair_text(const Pair& p, const std::string& first, const std::string& second) {
    return std::string(overlap_kind_code(p.kind)) + " " + std::to_string(p.nights) + " " +
           std::to_string(p.first_night.serial()) + (p.checked ? " checked " : " ") + first +
           " / " + second;
}

// Every pair visited, as the command prints it, and the count of unchecked ones.
std::vector<std::string> pairs_of(const Snapshot& snap, std::optional<std::int64_t> property) {
    std::vector<std::string> out;
    const std::size_t unchecked = visit_overlaps(snap, property, [&](const OverlapPair& p) {
        out.push_back(pair_text(p, side(*p.first), side(*p.second)));
        return true;
    });
    out.push_back("unchecked " + std::to_string(unchecked));
    return out;
}

std::vector<std::string> pairs_of(const OverlapStays& st, std::optional<std::int64_t> property) {
    std::vector<std::string> out;
    const std::size_t unchecked = visit_overlaps(st, property, [&](const OverlapStayPair& p) {
        out.push_back(pair_text(p, side(st, *p.first), side(st, *p.second)));
        return true;
    });
    out.push_back("unchecked " + std::to_string(unchecked));
    return out;
}

TEST(OverlapLoad, PairsAreThoseOfTheRecordsFieldForField) {
    test::ModelDb db;
    const std::vector<std::int64_t> pids = {db.property("A"), db.property("B"),
                                            db.property("B", {}, false)};
    const std::int64_t gone = db.property("Venduto", {}, false);
    const char* statuses[] = {"", "Cancelled", "pending", "trash"};
    const char* odd_dates[] = {"", "x", "2024-02-30", "05/03/2024", "2024-3-9"};
    const std::int64_t start = Date{2024, 2, 20}.serial();
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 240; ++i) {
        std::int64_t pid = pids[static_cast<std::size_t>(i) % pids.size()];
        if (i % 19 == 0) pid = gone;
        if (i % 29 == 0) pid = 999;
        const std::int64_t in = start + (i * 7) % 60;  // dense: many pairs
        const std::int64_t nights = (i * 5) % 9 - (i % 31 == 0 ? 2 : 0);
        std::string checkin = iso(in), checkout = iso(in + nights);
        if (i % 17 == 0) checkin = odd_dates[(i / 17) % 5];
        if (i % 23 == 0) checkout = odd_dates[(i / 23) % 5];
        if (i % 12 == 0) checkin = iso(start + ((i - 12) * 7) % 60);  // duplicates of another
        test::Cols c = {{"platform", i % 2 ? "Airbnb" : "Booking"},
                        {"guest", "Ospite " + std::to_string(i % 37)},
                        {"gross", 90.5 + i * 3.3},
                        {"checkin", checkin},
                        {"checkout", checkout},
                        {"external_status", statuses[i % 11 == 0 ? 1 + (i / 11) % 3 : 0]}};
        if (i % 9 == 0) c.push_back({"external_source", "iCal"});
        if (i % 14 == 0) {
            c.push_back({"external_source", "Hostaway"});
            c[1].second = Value(OWNER_BLOCK_GUEST);
        }
        if (i % 13 == 0) c.push_back({"currency", "USD"});
        if (i % 10 == 0) c.push_back({"manual_override", 1});
        ids.push_back(db.booking(pid, c));
        if (i % 27 == 0)
            db.store().run("UPDATE bookings SET property_id = NULL WHERE id = ?",
                           {Value(static_cast<long long>(ids.back()))});
    }
    db.store().run("DELETE FROM properties WHERE id = ?", {Value(static_cast<long long>(gone))});
    // Marks: as the pairs are now, and some whose booking changed since.
    const Snapshot before = Snapshot::load(db.store());
    int marked = 0;
    visit_overlaps(before, std::nullopt, [&](const OverlapPair& p) {
        if (++marked % 3 != 0) return true;
        test::insert(db.store(), "checked_overlaps",
                     {{"first_id", p.first->id},
                      {"second_id", p.second->id},
                      {"first_property_id", *p.first->property_id},
                      {"first_checkin", p.first->checkin},
                      {"first_checkout", p.first->checkout},
                      {"second_property_id", *p.second->property_id},
                      {"second_checkin", p.second->checkin},
                      {"second_checkout", p.second->checkout}});
        return true;
    });
    ASSERT_GT(marked, 30);
    db.store().run("UPDATE bookings SET checkout = '2024-05-30' WHERE id % 8 = 0");
    db.store().run("UPDATE bookings SET external_status = 'Cancelled' WHERE id % 15 = 0");

    const Snapshot whole = Snapshot::load(db.store());
    const OverlapStays stays = load_overlap_stays(db.store());
    EXPECT_LT(stays.stays.size(), whole.bookings.size());
    EXPECT_EQ(stays.heads.checked_pairs.size(), whole.checked_pairs.size());
    for (std::optional<std::int64_t> property :
         {std::optional<std::int64_t>(), std::optional(pids[0]), std::optional(pids[2]),
          std::optional(gone)}) {
        const auto expected = pairs_of(whole, property);
        EXPECT_EQ(pairs_of(stays, property), expected);
        if (!property) {
            EXPECT_GT(expected.size(), 100u);
            const bool some_checked = std::any_of(expected.begin(), expected.end(), [](auto& t) {
                return t.find(" checked ") != std::string::npos;
            });
            EXPECT_TRUE(some_checked);
        }
    }
}

// The packed texts come back whole: empty ones, ones with accents and quotes,
// and one longer than any short-string buffer, each in its own field.
TEST(OverlapLoad, TextsOfAStayComeBackAsStored) {
    test::ModelDb db;
    const std::int64_t pid = db.property("Mansarda");
    const std::string long_guest(70000, 'x');
    const std::int64_t a = db.booking(pid, {{"guest", ""},
                                            {"platform", "Booking"},
                                            {"checkin", "2024-03-01"},
                                            {"checkout", "2024-03-05"}});
    const std::int64_t b = db.booking(pid, {{"guest", "Zoë \"Ñ\""},
                                            {"platform", ""},
                                            {"external_source", "Smoobu"},
                                            {"checkin", "2024-03-04"},
                                            {"checkout", "2024-03-06"}});
    db.booking(pid, {{"guest", long_guest}, {"checkin", "2024-04-01"}, {"checkout", "2024-04-02"}});
    const OverlapStays st = load_overlap_stays(db.store());
    ASSERT_EQ(st.stays.size(), 3u);
    using T = OverlapStays::Text;
    EXPECT_EQ(st.stays[0].id, a);
    EXPECT_EQ(st.text(st.stays[0], T::guest), "");
    EXPECT_EQ(st.text(st.stays[0], T::platform), "Booking");
    EXPECT_EQ(st.text(st.stays[0], T::checkout), "2024-03-05");
    EXPECT_EQ(st.stays[1].id, b);
    EXPECT_EQ(st.text(st.stays[1], T::guest), "Zoë \"Ñ\"");
    EXPECT_EQ(st.text(st.stays[1], T::platform), "");
    EXPECT_EQ(st.text(st.stays[1], T::source), "Smoobu");
    EXPECT_EQ(st.text(st.stays[1], T::checkin), "2024-03-04");
    EXPECT_EQ(st.text(st.stays[2], T::guest), long_guest);
    EXPECT_EQ(st.text(st.stays[2], T::checkin), "2024-04-01");
    std::vector<std::pair<std::int64_t, std::int64_t>> seen;
    EXPECT_EQ(visit_overlaps(st, std::nullopt,
                             [&](const OverlapStayPair& p) {
                                 seen.emplace_back(p.first->id, p.second->id);
                                 EXPECT_EQ(p.nights, 1);
                                 return true;
                             }),
              1u);
    EXPECT_EQ(seen, (std::vector<std::pair<std::int64_t, std::int64_t>>{{a, b}}));
}

}  // namespace
}  // namespace rr
