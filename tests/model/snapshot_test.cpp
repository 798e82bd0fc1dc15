#include "model/snapshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <type_traits>

#include "model/booking_records.h"
#include "model/totals.h"
#include "model_fixture.h"

namespace rr {
namespace {

using test::ModelDb;

const Date TODAY{2025, 6, 15};

static_assert(!std::is_copy_constructible_v<Snapshot>);
static_assert(!std::is_copy_assignable_v<Snapshot>);
static_assert(std::is_move_constructible_v<Snapshot>);
static_assert(std::is_move_assignable_v<Snapshot>);

TEST(Snapshot, RoomComesFromTheCountNotFromTheHighestId) {
    ModelDb db;
    auto p = db.property("Casa");
    db.store().run(
        "INSERT INTO bookings (id, property_id, gross, checkin) VALUES (4000000, ?, 100, "
        "'2024-01-01')",
        {p});
    db.store().run("INSERT INTO expenses (id, property_id, amount) VALUES (3000000, ?, 5)", {p});
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    ASSERT_EQ(snap.bookings.size(), 1u);
    ASSERT_EQ(snap.expenses.size(), 1u);
    EXPECT_LE(snap.bookings.capacity(), 16u);
    EXPECT_LE(snap.expenses.capacity(), 16u);
    EXPECT_DOUBLE_EQ(totals(snap, PeriodFilter{}).gross, 100);
}

// The names the records point to live in the snapshot and move with it.
TEST(Snapshot, NamesSurviveMovesOfTheSnapshot) {
    ModelDb db;
    auto a = db.property("Casa Blu con un nome lungo abbastanza da stare sullo heap");
    auto b = db.property("Verde");
    auto gone = db.property("Vecchia");
    db.booking(a, {{"gross", 10}});
    db.booking(b, {{"gross", 20}});
    db.booking(gone, {{"gross", 30}});
    db.expense(b, "2024-01-01", 1);
    db.expense(Value(), "2024-01-01", 1);
    db.store().run("DELETE FROM properties WHERE id = ?", {gone});

    auto first = std::make_unique<Snapshot>(Snapshot::load(db.store(), TODAY));
    Snapshot moved(std::move(*first));
    first.reset();
    Snapshot target = Snapshot::load(db.store(), TODAY);
    target = std::move(moved);

    ASSERT_EQ(target.bookings.size(), 3u);
    ASSERT_NE(target.bookings[0].imm, nullptr);
    EXPECT_EQ(*target.bookings[0].imm, "Casa Blu con un nome lungo abbastanza da stare sullo heap");
    ASSERT_NE(target.bookings[1].imm, nullptr);
    EXPECT_EQ(*target.bookings[1].imm, "Verde");
    EXPECT_EQ(target.bookings[2].imm, nullptr);
    ASSERT_NE(target.expenses[0].imm, nullptr);
    EXPECT_EQ(*target.expenses[0].imm, "Verde");
    EXPECT_EQ(target.expenses[1].imm, nullptr);
    // The pointer is the snapshot's own name, not a copy of it.
    EXPECT_EQ(target.bookings[1].imm, target.property_name(b));
    EXPECT_EQ(target.expenses[0].imm, target.bookings[1].imm);
}

TEST(Snapshot, ApartmentWithoutNameStillHasOne) {
    ModelDb db;
    db.store().run("INSERT INTO properties (id, name) VALUES (7, NULL)");
    db.booking(7, {{"gross", 10}});
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    ASSERT_NE(snap.bookings[0].imm, nullptr);
    EXPECT_EQ(*snap.bookings[0].imm, "");
}

TEST(IsCancelledStatus, FiveWordsAnyCaseExactly) {
    for (const char* s : {"cancelled", "Canceled", "DECLINED", "deleted", "TrAsH"})
        EXPECT_TRUE(is_cancelled_status(s)) << s;
    for (const char* s :
         {"", "cancelled ", " trash", "pending", "cancel", "cancelledx", "\xC3\x89"})
        EXPECT_FALSE(is_cancelled_status(s)) << s;
}

// A writer on a second connection commits ten bookings and ten expenses of
// one euro each per transaction; every snapshot must see both halves of each.
TEST(Snapshot, LoadSeesOneCommittedStateUnderAConcurrentWriter) {
    ModelDb db;
    auto p = db.property("Casa");
    const auto file = db.store().file();
    std::atomic<bool> done{false};
    std::string writer_error;
    std::thread writer([&] {
        try {
            Store w(file);
            for (int round = 0; round < 400; ++round) {
                w.transaction([&] {
                    for (int i = 0; i < 10; ++i)
                        w.run(
                            "INSERT INTO bookings (property_id, gross, checkin) "
                            "VALUES (?, 1, '2024-01-01')",
                            {p});
                    for (int i = 0; i < 10; ++i)
                        w.run(
                            "INSERT INTO expenses (property_id, date, amount) "
                            "VALUES (?, '2024-01-01', 1)",
                            {p});
                });
            }
        } catch (const std::exception& e) {
            writer_error = e.what();
        }
        done = true;
    });
    int loads = 0, mixed = 0;
    while (!done || loads < 5) {
        Snapshot snap = Snapshot::load(db.store(), TODAY);
        ++loads;
        PeriodTotals t = totals(snap, PeriodFilter{});
        if (snap.bookings.size() != snap.expenses.size() || t.gross != t.expenses ||
            snap.bookings.size() % 10 != 0)
            ++mixed;
    }
    writer.join();
    EXPECT_EQ(writer_error, "");
    EXPECT_EQ(mixed, 0) << "of " << loads << " loads";
    Snapshot last = Snapshot::load(db.store(), TODAY);
    EXPECT_EQ(last.bookings.size(), 4000u);
    EXPECT_EQ(last.expenses.size(), 4000u);
}

// Counts far beyond any stay, stored or typed, are held where they are read,
// so that no sum of them overflows (the sanitizer build aborts on overflow).
TEST(Counts, HugeStoredCountsAreHeldBelowOverflow) {
    ModelDb db;
    auto p = db.property("Casa", {{"city_tax_pppn", 1}});
    const auto big = std::numeric_limits<std::int64_t>::max();
    auto id = db.booking(p, {{"gross", 100},
                             {"checkin", "2024-01-01"},
                             {"checkout", "2024-01-02"},
                             {"adults_taxable", Value(static_cast<long long>(big))},
                             {"minors_taxable", Value(static_cast<long long>(big))},
                             {"minors_exempt", 1},
                             {"other_exempt", Value(static_cast<long long>(big))},
                             {"guests", Value(static_cast<long long>(big))}});
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    const BookingFigures& f = snap.bookings[0].figures;
    EXPECT_EQ(f.adults_taxable, MAX_COUNT);
    EXPECT_EQ(f.taxable_guests, 2 * MAX_COUNT);
    EXPECT_EQ(f.exempt_guests, MAX_COUNT + 1);
    EXPECT_EQ(f.total_guests, 3 * MAX_COUNT + 1);
    EXPECT_DOUBLE_EQ(f.city_tax, 2.0 * MAX_COUNT);

    auto row = read_booking(db.store(), id);
    ASSERT_TRUE(row);
    EXPECT_EQ(calc(db.store(), *row).total_guests, 3 * MAX_COUNT + 1);

    auto texts = booking_form_texts(db.store(), id);
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->adults_taxable, "1000000000");
    EXPECT_EQ(texts->guests, "1000000000");

    // The fall-back count too, and a negative one reads as before.
    db.store().run(
        "UPDATE bookings SET adults_taxable = 0, minors_taxable = 0, minors_exempt = 0, "
        "other_exempt = 0, guests = ?",
        {Value(static_cast<long long>(big))});
    EXPECT_EQ(Snapshot::load(db.store(), TODAY).bookings[0].figures.adults_taxable, MAX_COUNT);
    db.store().run("UPDATE bookings SET adults_taxable = ?, minors_exempt = 1",
                   {Value(static_cast<long long>(std::numeric_limits<std::int64_t>::min()))});
    EXPECT_EQ(Snapshot::load(db.store(), TODAY).bookings[0].figures.adults_taxable, 0);
    texts = booking_form_texts(db.store(), id);
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->minors_exempt, "1");
}

TEST(Counts, HugeTypedCountsDoNotOverflowTheComposition) {
    BookingFormTexts f;
    f.adults_taxable = "9999999999999999999";
    f.minors_taxable = "1";
    f.minors_exempt = "9223372036854775807";
    f.other_exempt = "2";
    Composition c = compose_guests(f);
    EXPECT_GE(c.guests, 3);
    EXPECT_LE(c.guests, 4 * MAX_COUNT);
    EXPECT_EQ(c.guests, c.adults_taxable + c.minors_taxable + c.minors_exempt + c.other_exempt);
    for (const char* t : {"9999999999999999999", "1e300", "-9999999999999999999"}) {
        EXPECT_GE(form_count(t), 0) << t;
        EXPECT_LE(form_count(t), MAX_COUNT) << t;
    }
    BookingFormTexts none;
    none.adults_taxable = none.minors_taxable = none.minors_exempt = none.other_exempt = "0";
    none.guests = "9223372036854775807";
    EXPECT_EQ(compose_guests(none).guests, MAX_COUNT);
    EXPECT_EQ(compose_guests(none).adults_taxable, MAX_COUNT);
}

TEST(ResolvedPeriod, FilterReadOnce) {
    ModelDb db;
    auto casa = db.property("Casa");
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    struct Case {
        PeriodFilter f;
        std::optional<std::int64_t> property;
        std::optional<int> year, month;
        int fee_year;
    };
    const Case cases[] = {
        {{ALL, "Tutti", ""}, std::nullopt, std::nullopt, std::nullopt, 2025},
        {{"Casa", "3", "2024"}, casa, 2024, 3, 2024},
        {{"Altra", "12", " 2023 "}, std::nullopt, 2023, 12, 2023},
        {{GENERAL, "x", "20x4"}, std::nullopt, 2025, 6, 2025},
        {{"", "Tutti", "  "}, std::nullopt, std::nullopt, std::nullopt, 2025},
        {{"Casa", "1", "99999999999"}, casa, 1'000'000'000, 1, 1'000'000'000},
    };
    for (const auto& c : cases) {
        ResolvedPeriod r = resolve(snap, c.f);
        const std::string what = c.f.property + "/" + c.f.month + "/" + c.f.year;
        EXPECT_EQ(r.property, c.property) << what;
        EXPECT_EQ(r.year, c.year) << what;
        EXPECT_EQ(r.month, c.month) << what;
        EXPECT_EQ(r.fee_year, c.fee_year) << what;
    }
}

// Codes outside the fee tables give the figures, labels and JSON texts that
// the stored text gave before they were read into the tables' kinds.
TEST(FeeCodes, UnknownStoredCodesKeepTheirText) {
    ModelDb db;
    auto odd = db.property("Odd", {{"pm_mode", "weekly"},
                                   {"pm_basis", "odd"},
                                   {"pm", 10},
                                   {"platform", 10},
                                   {"cedolare", 0},
                                   {"pm_fixed_booking", 7},
                                   {"pm_fixed_monthly", 100}});
    auto blank = db.property("Blank", {{"pm_mode", "  "}, {"pm_basis", ""}, {"pm", 10}});
    db.booking(odd, {{"gross", 100}, {"platform", "Vrbo"}, {"checkin", "2024-01-01"}});
    db.booking(blank, {{"gross", 100}, {"platform", "Vrbo"}, {"checkin", "2024-01-01"}});
    Snapshot snap = Snapshot::load(db.store(), TODAY);

    const BookingFigures& o = snap.bookings[0].figures;
    EXPECT_EQ(o.pm_mode.kind(), FeeMode::other);
    EXPECT_EQ(o.pm_basis.kind(), FeeBasis::other);
    EXPECT_DOUBLE_EQ(o.pm_base, 90);  // an odd basis takes off the commission
    EXPECT_DOUBLE_EQ(o.pm, 0);        // an odd mode has no fee
    EXPECT_DOUBLE_EQ(o.pm_booking_fixed, 0);
    auto j = to_json(o);
    EXPECT_EQ(j["pm_mode"], "weekly");
    EXPECT_EQ(j["pm_basis"], "odd");
    EXPECT_EQ(snap.settings(odd).pm_mode.label(), "valore non riconosciuto (weekly)");
    EXPECT_EQ(pm_mode_label(snap.settings(odd).mode()), "valore non riconosciuto (weekly)");
    // Shown so, the code reads back as itself: a form saved unchanged keeps it.
    EXPECT_EQ(pm_mode_code("valore non riconosciuto (weekly)"), "weekly");
    EXPECT_EQ(pm_basis_code(snap.settings(odd).pm_basis.label()), "odd");
    EXPECT_EQ(pm_mode_code("valore non riconosciuto ()"), "percentage");
    EXPECT_DOUBLE_EQ(pm_monthly_fixed_total(snap, PeriodFilter{"Odd", "Tutti", "2024"}), 0);

    // Blank is not empty: a code of its own, shown as unknown; empty is the default.
    auto jb = to_json(snap.bookings[1].figures);
    EXPECT_EQ(jb["pm_mode"], "  ");
    EXPECT_EQ(jb["pm_basis"], "minus_platform");
    EXPECT_EQ(snap.settings(blank).pm_mode.label(), "valore non riconosciuto (  )");
    EXPECT_EQ(snap.settings(blank).pm_basis.label(), "Lordo meno tassa e commissione piattaforma");

    // Copies share the text and compare by it.
    ModeCode weekly = snap.settings(odd).pm_mode;
    EXPECT_EQ(weekly, ModeCode("weekly"));
    EXPECT_FALSE(weekly == ModeCode("monthly"));
    EXPECT_EQ(ModeCode(""), ModeCode("percentage"));
}

}  // namespace
}  // namespace rr
