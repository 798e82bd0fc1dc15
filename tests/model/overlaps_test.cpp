#include "model/overlaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "model/model_fixture.h"
#include "model/snapshot.h"
#include "store/store.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

using test::Cols;
using test::ModelDb;

struct B {
    std::string apartment;  // "A", "B" or "gone" (an apartment that does not exist)
    std::string checkin;
    std::string checkout;
    Value status = Value();
};

// (lower booking number, higher booking number, kind, nights, first night),
// numbers counting the case's bookings from 1.
using Want = std::tuple<int, int, const char*, int, const char*>;

struct Case {
    const char* name;
    std::vector<B> bookings;
    std::vector<Want> pairs;
    std::size_t date_problems = 0;
};

std::string iso(const Date& d) { return iso_date(d); }

TEST(Overlaps, TableOfCases) {
    const std::vector<Case> cases = {
        {"same stay from two sources",
         {{"A", "2024-03-01", "2024-03-05"}, {"A", "01/03/2024", "05/03/2024"}},
         {{1, 2, "duplicate", 4, "2024-03-01"}}},
        {"back to back stays share no night",
         {{"A", "2024-03-01", "2024-03-05"}, {"A", "2024-03-05", "2024-03-09"}},
         {}},
        {"a stay inside a long one and a third crossing both",
         {{"A", "2024-03-01", "2024-03-20"},
          {"A", "2024-03-05", "2024-03-08"},
          {"A", "2024-03-07", "2024-03-25"}},
         {{1, 2, "overlap", 3, "2024-03-05"},
          {1, 3, "overlap", 13, "2024-03-07"},
          {2, 3, "overlap", 1, "2024-03-07"}}},
        {"a cancelled twin",
         {{"A", "2024-03-01", "2024-03-05"}, {"A", "2024-03-01", "2024-03-05", "CANCELLED"}},
         {}},
        {"a status with spaces around the word still counts",
         {{"A", "2024-03-01", "2024-03-05"}, {"A", "2024-03-01", "2024-03-05", " cancelled"}},
         {{1, 2, "duplicate", 4, "2024-03-01"}}},
        {"unreadable and reversed dates take no part and are listed",
         {{"A", "2024-03-01", "2024-03-10"},
          {"A", "2024-13-01", "2024-03-05"},
          {"A", "2024-03-05", "2024-03-03"},
          {"A", "2024-03-04", "2024-03-04"},
          {"A", "2024-03-02", ""}},
         {},
         4},
        {"across a month end and a year end",
         {{"A", "2024-12-30", "2025-01-03"},
          {"A", "2025-01-02", "2025-01-05"},
          {"B", "2024-01-30", "2024-02-02"},
          {"B", "31/01/2024", "01/02/2024"}},
         {{1, 2, "overlap", 1, "2025-01-02"}, {3, 4, "overlap", 1, "2024-01-31"}}},
        {"equal dates in different apartments",
         {{"A", "2024-03-01", "2024-03-05"}, {"B", "2024-03-01", "2024-03-05"}},
         {}},
        {"an apartment that no longer exists",
         {{"gone", "2024-03-01", "2024-03-05"}, {"gone", "2024-03-01", "2024-03-05"}},
         {}},
        {"same check-in, different check-out",
         {{"A", "2024-03-01", "2024-03-05"}, {"A", "2024-03-01", "2024-03-03"}},
         {{1, 2, "overlap", 2, "2024-03-01"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelDb db;
        // "B" is stored first, so the store's order of names (not the ids)
        // decides the order of the pairs.
        const std::int64_t b = db.property("B");
        const std::int64_t a = db.property("A");
        std::vector<std::int64_t> ids;
        for (const B& bk : c.bookings) {
            std::int64_t pid = bk.apartment == "A" ? a : bk.apartment == "B" ? b : 999;
            ids.push_back(db.booking(pid, {{"checkin", bk.checkin},
                                           {"checkout", bk.checkout},
                                           {"external_status", bk.status}}));
        }
        Snapshot snap = Snapshot::load(db.store());
        const OverlapReport& r = snap.overlaps();
        ASSERT_EQ(r.pairs.size(), c.pairs.size());
        EXPECT_EQ(r.unchecked, c.pairs.size());
        for (std::size_t i = 0; i < c.pairs.size(); ++i) {
            const auto& [lo, hi, kind, nights, first] = c.pairs[i];
            const OverlapPair& p = r.pairs[i];
            EXPECT_EQ(p.first->id, ids[static_cast<std::size_t>(lo - 1)]) << i;
            EXPECT_EQ(p.second->id, ids[static_cast<std::size_t>(hi - 1)]) << i;
            EXPECT_STREQ(overlap_kind_code(p.kind), kind) << i;
            EXPECT_EQ(p.nights, nights) << i;
            EXPECT_EQ(iso(p.first_night), first) << i;
        }
        EXPECT_EQ(r.dates.size(), c.date_problems);
    }
}

TEST(Overlaps, DatesToCorrectNameTheFieldAndTheStoredText) {
    ModelDb db;
    const std::int64_t a = db.property("Casa Blu");
    const std::int64_t bad_in =
        db.booking(a, {{"checkin", "31/02/2024"}, {"checkout", "2024-03-02"}});
    const std::int64_t bad_out = db.booking(a, {{"checkin", "2024-03-01"}, {"checkout", "domani"}});
    const std::int64_t reversed =
        db.booking(a, {{"checkin", "2024-03-05"}, {"checkout", "2024-03-01"}});
    db.booking(a, {{"checkin", ""}, {"checkout", ""}, {"external_status", "trash"}});
    const std::int64_t e = db.expense(Value(), "2024/03/01", 10);
    db.expense(a, "2024-03-01", 10);

    Snapshot snap = Snapshot::load(db.store());
    const auto& d = snap.overlaps().dates;
    ASSERT_EQ(d.size(), 4u);
    using T = std::array<std::string, DATE_PROBLEM_COLUMNS>;
    EXPECT_EQ(date_problem_texts(d[0]),
              (T{"Prenotazione", std::to_string(bad_in), "Casa Blu", "31/02/2024",
                 "Check-in non leggibile: conta in ogni periodo"}));
    EXPECT_EQ(date_problem_texts(d[1]), (T{"Prenotazione", std::to_string(bad_out), "Casa Blu",
                                           "domani", "Check-out non leggibile: nessuna notte"}));
    EXPECT_EQ(date_problem_texts(d[2]),
              (T{"Prenotazione", std::to_string(reversed), "Casa Blu", "2024-03-01",
                 "Check-out non successivo al check-in: nessuna notte"}));
    EXPECT_EQ(date_problem_texts(d[3]), (T{"Spesa", std::to_string(e), "", "2024/03/01",
                                           "Data non leggibile: conta in ogni periodo"}));
    EXPECT_EQ(overlap_warning_text(snap.overlaps()), "\xE2\x9A\xA0 4 date da correggere");
}

TEST(Overlaps, WarningTextShowsOnlyTheNonZeroParts) {
    EXPECT_EQ(overlap_warning_text(0, 0), "");
    EXPECT_EQ(overlap_warning_text(3, 0), "⚠ 3 coppie sovrapposte");
    EXPECT_EQ(overlap_warning_text(1, 1), "⚠ 1 coppia sovrapposta, 1 data da correggere");
    EXPECT_EQ(overlap_warning_text(2, 5), "⚠ 2 coppie sovrapposte, 5 date da correggere");
}

// The sweep against the obvious comparison of every pair, on crowded
// random calendars (long stays, stays inside stays, equal dates).
TEST(Overlaps, SweepFindsExactlyThePairsThatShareANight) {
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        std::vector<Stay> stays;
        const int n = 5 + static_cast<int>(rng() % 60);
        for (int i = 0; i < n; ++i) {
            Date ci{2024, 1 + static_cast<int>(rng() % 2), 1 + static_cast<int>(rng() % 28)};
            const int len = 1 + static_cast<int>(rng() % (rng() % 4 == 0 ? 40 : 5));
            Date co = ci;
            for (int k = 0; k < len; ++k) {
                if (++co.day > days_in_month(co.year, co.month)) {
                    co.day = 1;
                    if (++co.month > 12) co.month = 1, ++co.year;
                }
            }
            // Odd rounds: apartment ids too large for the packed sort keys.
            const std::int64_t pid =
                (1 + static_cast<std::int64_t>(rng() % 3)) * (round % 2 ? 10'000'000'000 : 1);
            stays.push_back({1000 + i, pid, ci, co, 0});
        }
        std::set<std::tuple<std::int64_t, std::int64_t, int, bool>> want;
        for (std::size_t i = 0; i < stays.size(); ++i)
            for (std::size_t j = i + 1; j < stays.size(); ++j) {
                const Stay& x = stays[i];
                const Stay& y = stays[j];
                if (x.property_id != y.property_id) continue;
                const auto from = std::max(x.checkin.serial(), y.checkin.serial());
                const auto to = std::min(x.checkout.serial(), y.checkout.serial());
                if (to <= from) continue;
                want.emplace(std::min(x.id, y.id), std::max(x.id, y.id),
                             static_cast<int>(to - from),
                             x.checkin == y.checkin && x.checkout == y.checkout);
            }
        // Not in id order: the sweep must not rely on it.
        std::shuffle(stays.begin(), stays.end(), rng);
        std::vector<Stay> sorted = stays;
        std::set<std::tuple<std::int64_t, std::int64_t, int, bool>> got;
        for (const StayOverlap& o : sweep_overlaps(sorted)) {
            EXPECT_LT(sorted[o.a].id, sorted[o.b].id);
            EXPECT_EQ(o.first_night, std::max(sorted[o.a].checkin, sorted[o.b].checkin));
            got.emplace(sorted[o.a].id, sorted[o.b].id, o.nights, o.kind == OverlapKind::duplicate);
        }
        EXPECT_EQ(got, want) << "round " << round;
    }
}

TEST(Overlaps, CheckedPairStaysHiddenAfterARestartUntilADateChanges) {
    test::TempDir dir;
    const auto file = dir / "rr.db";
    std::int64_t x = 0, y = 0, z = 0;
    {
        Store s(file);
        s.run("INSERT INTO properties (name) VALUES ('Casa Blu')");
        const std::int64_t pid = s.last_insert_id();
        auto add = [&](const char* ci, const char* co) {
            s.run("INSERT INTO bookings (property_id, checkin, checkout) VALUES (?, ?, ?)",
                  {pid, ci, co});
            return s.last_insert_id();
        };
        x = add("2024-03-01", "2024-03-05");
        y = add("2024-03-01", "2024-03-05");
        z = add("2024-03-04", "2024-03-06");
        const OverlapKeys before = overlap_keys(s);
        EXPECT_EQ(before.size(), 3u);
        mark_not_duplicate(s, y, x);  // either order
        EXPECT_EQ(overlap_keys(s).size(), 2u);
    }
    {
        Store s(file);  // the program started again
        Snapshot snap = Snapshot::load(s);
        const OverlapReport& r = snap.overlaps();
        EXPECT_EQ(r.pairs.size(), 3u);
        EXPECT_EQ(r.unchecked, 2u);
        EXPECT_TRUE(r.pairs_of(x).size() == 1 && r.pairs_of(x)[0]->second->id == z);
        EXPECT_EQ(overlap_keys(snap), overlap_keys(s));
        // The same day written the other way is no change.
        s.run("UPDATE bookings SET checkin = '01/03/2024' WHERE id = ?", {x});
        EXPECT_EQ(overlap_keys(s).size(), 2u);
        // Moving the check-out one day later brings the pair back.
        s.run("UPDATE bookings SET checkout = '2024-03-06' WHERE id = ?", {y});
        const OverlapKeys after = overlap_keys(s);
        EXPECT_EQ(after.size(), 3u);
        EXPECT_TRUE(std::binary_search(after.begin(), after.end(), std::pair{x, y}));
        Snapshot again = Snapshot::load(s);
        EXPECT_EQ(again.overlaps().unchecked, 3u);
    }
}

TEST(Overlaps, ACheckedPairComesBackWhenABookingMovesApartmentAndGoesWhenDeleted) {
    ModelDb db;
    const std::int64_t a = db.property("A");
    const std::int64_t b = db.property("B");
    const std::int64_t x = db.booking(a, {{"checkin", "2024-03-01"}, {"checkout", "2024-03-05"}});
    const std::int64_t y = db.booking(a, {{"checkin", "2024-03-02"}, {"checkout", "2024-03-04"}});
    const std::int64_t w = db.booking(b, {{"checkin", "2024-03-01"}, {"checkout", "2024-03-05"}});
    mark_not_duplicate(db.store(), x, y);
    EXPECT_TRUE(overlap_keys(db.store()).empty());
    // y goes to B (where w is), then comes back to A: the mark held A.
    db.store().run("UPDATE bookings SET property_id = ? WHERE id = ?", {b, y});
    EXPECT_EQ(overlap_keys(db.store()), (OverlapKeys{{y, w}}));
    mark_not_duplicate(db.store(), y, w);
    db.store().run("UPDATE bookings SET property_id = ? WHERE id = ?", {a, y});
    EXPECT_TRUE(overlap_keys(db.store()).empty());
    // A deleted booking's marks go with the next mark written.
    db.store().run("DELETE FROM bookings WHERE id = ?", {w});
    mark_not_duplicate(db.store(), x, y);
    auto left = db.store().all("SELECT first_id, second_id FROM checked_overlaps");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].get("first_id").as_int(), x);
    EXPECT_THROW(mark_not_duplicate(db.store(), x, w), std::runtime_error);
}

TEST(Overlaps, NewPairsOfARunAndTheSummaryLine) {
    ModelDb db;
    const std::int64_t a = db.property("A");
    db.booking(a, {{"checkin", "2024-03-01"}, {"checkout", "2024-03-05"}});
    db.booking(a, {{"checkin", "2024-03-03"}, {"checkout", "2024-03-07"}});
    const OverlapKeys before = overlap_keys(db.store());
    EXPECT_EQ(count_new_overlaps(before, db.store()), 0u);
    EXPECT_EQ(new_overlaps_line(0), "");
    // The run brings the same stay again and one more crossing both.
    db.booking(a, {{"checkin", "2024-03-01"},
                   {"checkout", "2024-03-05"},
                   {"external_source", "iCal"},
                   {"external_id", "u1"}});
    db.booking(a, {{"checkin", "2024-03-06"}, {"checkout", "2024-03-08"}});
    EXPECT_EQ(count_new_overlaps(before, db.store()), 3u);
    EXPECT_EQ(new_overlaps_line(3), "Sovrapposizioni nuove: 3");
}

// A run's new pairs from what it wrote alone: nothing read before it, only
// the apartments it wrote read after it, and the count exact.
TEST(Overlaps, RunCountsTheNewPairsOfTheApartmentsItWrote) {
    ModelDb db;
    Store& s = db.store();
    const std::int64_t a = db.property("A");
    const std::int64_t b = db.property("B");
    auto stay = [&](std::int64_t pid, const char* ci, const char* co) {
        return db.booking(pid, {{"checkin", ci}, {"checkout", co}});
    };
    auto was = [&](std::int64_t id) {
        auto r = s.one(
            "SELECT property_id, checkin, checkout, external_status FROM bookings"
            " WHERE id = ?",
            {id});
        return stay_before(r->get("property_id"), r->get("checkin").text(),
                           r->get("checkout").text(), r->get("external_status").text());
    };
    auto set = [&](std::int64_t id, const char* col, const Value& v) {
        s.run(std::string("UPDATE bookings SET ") + col + " = ? WHERE id = ?", {v, id});
    };
    const std::int64_t x = stay(a, "2024-03-01", "2024-03-05");
    const std::int64_t y = stay(a, "2024-03-04", "2024-03-08");  // (x, y) before any run
    const std::int64_t z = stay(a, "2024-04-01", "2024-04-03");
    const std::int64_t v = stay(b, "2024-03-01", "2024-03-05");
    {
        // Inserted into A beside x; B gains a pair the run did not make.
        RunOverlaps run;
        run.inserted(stay(a, "2024-03-02", "2024-03-03"), a);
        stay(b, "2024-03-02", "2024-03-04");
        EXPECT_EQ(run.apartments(), (std::vector<std::int64_t>{a}));
        EXPECT_EQ(run.count_new(s), 1u);
    }
    {
        // Rewritten as it was: its old pair is no new one.
        RunOverlaps run;
        run.changed(x, a, was(x));
        set(x, "guest", "Rossi");
        EXPECT_EQ(run.count_new(s), 0u);
    }
    {
        // z moved onto y's nights: (y, z) is new, (x, y) was there.
        RunOverlaps run;
        run.changed(z, a, was(z));
        set(z, "checkin", "2024-03-07");
        set(z, "checkout", "2024-03-09");
        EXPECT_EQ(run.count_new(s), 1u);
    }
    {
        // v moved from B to A onto x's nights: new beside x, y and the stay
        // inserted first, though v had a pair in B.
        RunOverlaps run;
        run.changed(v, a, was(v));
        set(v, "property_id", a);
        EXPECT_EQ(run.count_new(s), 3u);
    }
    {
        // A checked pair whose booking the run moves by a day is back: new.
        mark_not_duplicate(s, x, y);
        RunOverlaps run;
        run.changed(y, a, was(y));
        set(y, "checkout", "2024-03-09");
        EXPECT_EQ(run.count_new(s), 1u);
    }
    {
        // A cancelled stay that the run confirms: its pairs are new; one
        // that the run cancels makes none.
        const std::int64_t c = db.booking(a, {{"checkin", "2024-04-01"},
                                              {"checkout", "2024-04-02"},
                                              {"external_status", "cancelled"}});
        const std::int64_t d = stay(a, "2024-04-01", "2024-04-03");
        RunOverlaps run;
        run.changed(c, a, was(c));
        set(c, "external_status", "Booked");
        run.changed(d, a, was(d));
        set(d, "external_status", "Cancelled");
        EXPECT_EQ(run.count_new(s), 0u);
        RunOverlaps again;
        again.changed(d, a, was(d));
        set(d, "external_status", "Booked");
        EXPECT_EQ(again.count_new(s), 1u);  // (c, d)
    }
    {
        // A run that wrote nothing reads nothing and counts nothing.
        RunOverlaps run;
        EXPECT_EQ(run.count_new(s), 0u);
        // The first state a run saw of a booking is the one that counts.
        const std::int64_t e = stay(b, "2025-01-01", "2025-01-04");
        RunOverlaps twice;
        twice.inserted(e, b);
        twice.changed(e, b, was(e));
        stay(b, "2025-01-02", "2025-01-03");  // not the run's
        EXPECT_EQ(twice.count_new(s), 1u);
    }
}

// A run's inserted ids come in any order, with gaps and in runs: each one
// recorded, and only those, is the run's.
TEST(Overlaps, TheRunsInsertedIdsInAnyOrderAndOnlyThose) {
    test::ModelDb db;
    const std::int64_t a = db.property("A");
    // A long stay from before, and ten short ones on its nights, none on
    // another's: each short one the run wrote makes one new pair.
    db.booking(a, {{"checkin", "2024-01-01"}, {"checkout", "2024-01-31"}});
    std::vector<std::int64_t> ids{0};
    for (int k = 1; k <= 10; ++k) {
        const std::string in =
            "2024-01-" + std::string(k * 2 < 10 ? "0" : "") + std::to_string(k * 2);
        const std::string out =
            "2024-01-" + std::string(k * 2 + 1 < 10 ? "0" : "") + std::to_string(k * 2 + 1);
        ids.push_back(db.booking(a, {{"checkin", in}, {"checkout", out}}));
    }
    const std::vector<std::vector<int>> orders = {
        {5, 6, 7, 3, 4, 10, 8, 9},  {1, 3, 5, 7}, {2, 1}, {7, 5, 6}, {10, 1}, {4, 4, 5},
        {9, 8, 7, 6, 5, 4, 3, 2, 1}};
    for (const auto& order : orders) {
        RunOverlaps run;
        std::set<int> distinct(order.begin(), order.end());
        for (int k : order) run.inserted(ids[static_cast<std::size_t>(k)], a);
        EXPECT_EQ(run.count_new(db.store()), distinct.size()) << ::testing::PrintToString(order);
    }
}

// Runs of random inserts and changes, counted against the plain reading of
// the rule: the pairs in the apartments the run wrote that were no pair
// before it.
TEST(Overlaps, NewPairsOfRandomRunsAsTheRuleCountsThem) {
    std::mt19937 rng(4242);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::size_t counted = 0;
    for (int round = 0; round < 12; ++round) {
        test::ModelDb db;
        Store& s = db.store();
        std::vector<std::int64_t> apts;
        for (int a = 0; a < 3; ++a) apts.push_back(db.property("A" + std::to_string(a)));
        struct St {
            std::int64_t pid;
            int in, out;
        };
        std::map<std::int64_t, St> now;
        auto day = [](int d) {
            return iso_date(date_of_serial(parse_date("2024-01-01")->serial() + d));
        };
        auto add = [&] {
            St st{apts[static_cast<std::size_t>(pick(3))], pick(60), 0};
            st.out = st.in + 1 + pick(6);
            const std::int64_t id =
                db.booking(st.pid, {{"checkin", day(st.in)}, {"checkout", day(st.out)}});
            now[id] = st;
            return id;
        };
        for (int i = 0; i < 40; ++i) add();
        const std::map<std::int64_t, St> before = now;
        RunOverlaps run;
        std::set<std::int64_t> wrote_into;
        for (int i = 0; i < 25; ++i) {
            if (pick(3) == 0 && !before.empty()) {
                // Changes a booking that was there before the run.
                auto it = before.begin();
                std::advance(it, pick(static_cast<int>(before.size())));
                const std::int64_t id = it->first;
                const St was = now[id];
                St st{apts[static_cast<std::size_t>(pick(3))], pick(60), 0};
                st.out = st.in + 1 + pick(6);
                run.changed(id, st.pid, stay_before(Value(was.pid), day(was.in), day(was.out), ""));
                s.run("UPDATE bookings SET property_id = ?, checkin = ?, checkout = ? WHERE id = ?",
                      {st.pid, day(st.in), day(st.out), id});
                now[id] = st;
                wrote_into.insert(st.pid);
            } else {
                const std::int64_t id = add();
                run.inserted(id, now[id].pid);
                wrote_into.insert(now[id].pid);
            }
        }
        auto pairs = [](const std::map<std::int64_t, St>& m) {
            std::set<std::pair<std::int64_t, std::int64_t>> out;
            for (auto x = m.begin(); x != m.end(); ++x)
                for (auto y = std::next(x); y != m.end(); ++y)
                    if (x->second.pid == y->second.pid &&
                        std::max(x->second.in, y->second.in) <
                            std::min(x->second.out, y->second.out))
                        out.insert({x->first, y->first});
            return out;
        };
        const auto old_pairs = pairs(before);
        std::size_t expected = 0;
        for (const auto& p : pairs(now))
            if (wrote_into.count(now[p.first].pid) && !old_pairs.count(p)) ++expected;
        EXPECT_EQ(run.count_new(s), expected) << "round " << round;
        counted += expected;
    }
    EXPECT_GT(counted, 12u);  // the rounds make new pairs to count
}

TEST(Overlaps, DeletionProposesTheBookingNoSynchronisationBrought) {
    BookingRec manual, synced, other;
    manual.id = 1;
    synced.id = 2;
    synced.external_id = "L-7";
    other.id = 3;
    other.external_id = "  ";  // blanks only: entered by hand
    auto pair = [](const BookingRec& f, const BookingRec& s) {
        OverlapPair p;
        p.first = &f;
        p.second = &s;
        return p;
    };
    EXPECT_EQ(deletion_proposal(pair(manual, synced)), &manual);
    EXPECT_EQ(deletion_proposal(pair(synced, other)), &other);
    EXPECT_EQ(deletion_proposal(pair(manual, other)), &other);
}

TEST(Overlaps, TooltipNamesTheOtherBooking) {
    ModelDb db;
    const std::int64_t a = db.property("A");
    const std::int64_t x = db.booking(
        a, {{"guest", "Mario Rossi"}, {"checkin", "2024-03-01"}, {"checkout", "2024-03-05"}});
    const std::int64_t y = db.booking(
        a, {{"guest", "Anna Neri"}, {"checkin", "2024-03-04"}, {"checkout", "2024-03-06"}});
    Snapshot snap = Snapshot::load(db.store());
    EXPECT_EQ(overlap_tooltip(snap.overlaps(), x),
              "Sovrapposizione con la prenotazione " + std::to_string(y) +
                  " (Anna Neri, 2024-03-04 → 2024-03-06, 1 notte in comune)");
    EXPECT_EQ(overlap_tooltip(snap.overlaps(), 12345), "");
}

}  // namespace
}  // namespace rr

namespace rr {
namespace {

// Hundreds of bookings of one apartment on the same nights: a pair for each
// two of them. The report keeps the first ones in order and counts them all.
TEST(Overlaps, ManyBookingsOnTheSameNightsAreCountedExactlyAndKeptInPart) {
    test::ModelDb db;
    const std::int64_t a = db.property("A");
    std::vector<Params> rows;
    for (int i = 0; i < 120; ++i)
        rows.push_back({a, "2024-03-01", i % 2 ? "2024-03-09" : "2024-03-05"});
    db.store().run_many("INSERT INTO bookings (property_id, checkin, checkout) VALUES (?, ?, ?)",
                        rows);
    const std::int64_t first = db.store().one("SELECT min(id) FROM bookings")->at(0).as_int();
    mark_not_duplicate(db.store(), first, first + 2);
    mark_not_duplicate(db.store(), first, first + 1);
    Snapshot snap = Snapshot::load(db.store());
    const OverlapReport& r = snap.overlaps();
    EXPECT_EQ(r.unchecked, 120u * 119u / 2u - 2u);
    ASSERT_EQ(r.pairs.size(), OVERLAP_PAIRS_KEPT);
    // One first night: by lower id, then higher id.
    for (std::size_t i = 1; i < r.pairs.size(); ++i)
        ASSERT_LT(std::make_pair(r.pairs[i - 1].first->id, r.pairs[i - 1].second->id),
                  std::make_pair(r.pairs[i].first->id, r.pairs[i].second->id));
    EXPECT_TRUE(r.pairs[0].checked && r.pairs[1].checked && !r.pairs[2].checked);
    EXPECT_EQ(overlap_keys(snap).size(), r.unchecked);
    EXPECT_EQ(overlap_keys(db.store()).size(), r.unchecked);
}

}  // namespace
}  // namespace rr
