#include "model/settlements.h"

#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "base/cents.h"
#include "base/clock.h"
#include "base/numbers.h"
#include "model/rent_collection.h"
#include "model/settlement_store.h"
#include "model/snapshot.h"
#include "model/totals.h"
#include "model_fixture.h"
#include "store/schema.h"

namespace rr {
namespace {

using test::insert;
using test::ModelDb;

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class Settlements : public ::testing::Test {
  protected:
    void SetUp() override {
        blu = db.property("Casa Blu", {{"pm", 20}, {"cedolare", 21}, {"city_tax_pppn", 2}});
        verde = db.property("Casa Verde", {{"pm", 18}, {"cedolare", 21}});
        db.booking(blu, {{"platform", "Airbnb"},
                         {"guest", "Anna"},
                         {"gross", 333.33},
                         {"checkin", "2026-03-01"},
                         {"checkout", "2026-03-04"},
                         {"adults_taxable", 2},
                         {"extra", 0.1}});
        db.booking(blu, {{"platform", "Booking"},
                         {"guest", "Bruno"},
                         {"gross", 512.77},
                         {"checkin", "2026-03-10"},
                         {"checkout", "2026-03-12"}});
        db.booking(verde, {{"platform", "Vrbo"},
                           {"guest", "Carla"},
                           {"gross", 900},
                           {"checkin", "2026-03-05"},
                           {"checkout", "2026-03-09"}});
        db.expense(blu, "2026-03-15", 45.5, "owner");
        db.expense(blu, "2026-03-16", 20, "pm");
        contract(blu, "Mario Rossi", "RSSMRA80A01H501U", "IT60X0542811101000000123456", 31);
        contract(verde, "Mario Rossi", "RSSMRA80A01H501U", "IT60X0542811101000000654321", 5);
    }

    void contract(std::int64_t pid, const char* owner, const char* cf, const char* iban, int day) {
        insert(db.store(), "owner_contracts",
               {{"property_id", pid},
                {"owner_name", owner},
                {"fiscal_code", cf},
                {"iban", iban},
                {"payment_day", day},
                {"start_date", "2025-01-01"},
                {"end_date", ""}});
    }

    Snapshot snap() { return Snapshot::load(db.store(), Date{2026, 4, 20}); }

    ModelDb db;
    std::int64_t blu = 0, verde = 0;
};

TEST(SettlementColumns, AreThePeriodTotalsKeysInOrder) {
    const auto keys = fields(PeriodTotals{});
    ASSERT_EQ(keys.size(), std::size(SETTLEMENT_FIGURE_COLUMNS));
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_STREQ(keys[i].first, SETTLEMENT_FIGURE_COLUMNS[i]);
    // Every member goes to its own column and back.
    PeriodTotals t;
    double v = 0.1;
    auto a = figure_array(t);
    for (double& x : a) x = (v += 1.1);
    SettlementRec r;
    r.figures = a;
    const auto back = fields(settlement_totals(r));
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(back[i].second, a[i]) << back[i].first;
}

TEST_F(Settlements, ClosedFiguresStayWhileCurrentOnesMove) {
    const PeriodTotals at_close = totals(snap(), PeriodFilter{"Casa Blu", "3", "2026"});
    close_settlements(db.store(), {blu}, 2026, 3, "2026-04-02T09:30:00.000000");

    // Later: a setting changes and a booking arrives for March.
    db.store().run("UPDATE property_settings SET pm = 25 WHERE property_id = ?", {blu});
    db.booking(blu, {{"platform", "Airbnb"},
                     {"guest", "Dario"},
                     {"gross", 250},
                     {"checkin", "2026-03-20"},
                     {"checkout", "2026-03-22"}});

    const Snapshot s = snap();
    const SettlementRec* r = find_settlement(s, blu, 2026, 3);
    ASSERT_TRUE(r);
    const auto stored = fields(settlement_totals(*r));
    const auto want = fields(at_close);
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_TRUE(same_bits(stored[i].second, want[i].second)) << want[i].first;
    EXPECT_EQ(r->owner, "Mario Rossi");
    EXPECT_EQ(r->iban, "IT60X0542811101000000123456");

    const PeriodTotals now = totals(s, PeriodFilter{"Casa Blu", "3", "2026"});
    EXPECT_NE(now.final, at_close.final);
    const auto j = settlement_json(s, *r);
    EXPECT_EQ(j["figures"], to_json(at_close));
    EXPECT_EQ(j["current"], to_json(now));
    EXPECT_EQ(j["difference"].get<double>(), now.final - at_close.final);
    EXPECT_TRUE(j["paid_on"].is_null());
    EXPECT_EQ(j["due_on"], "2026-04-30");  // day 31 in a 30-day month

    const auto rows = settlement_rows(s, 2026, 3);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].property, "Casa Blu");
    EXPECT_TRUE(rows[0].differs);
    EXPECT_EQ(rows[0].status, "Chiusa il 02/04/2026");
    EXPECT_EQ(settlement_row_texts(rows[0])[4], euro(now.final - at_close.final));
    EXPECT_EQ(rows[1].status, "Aperta");
    EXPECT_FALSE(rows[1].closed);
    EXPECT_EQ(settlement_row_texts(rows[1])[3], "-");
    EXPECT_EQ(dmy(rows[1].due), "05/04/2026");
}

TEST_F(Settlements, AnUnchangedMonthShowsNoDifference) {
    close_settlements(db.store(), {blu, verde}, 2026, 3);
    for (const SettlementRow& r : settlement_rows(snap(), 2026, 3)) {
        EXPECT_FALSE(r.differs) << r.property;
        EXPECT_EQ(r.difference, 0.0);
        EXPECT_EQ(settlement_row_texts(r)[4], "0,00 €");
    }
}

TEST_F(Settlements, AClosedMonthStaysListedWhenItsContractGoes) {
    close_settlements(db.store(), {verde}, 2026, 3);
    db.store().run("DELETE FROM owner_contracts WHERE property_id = ?", {verde});
    auto rows = settlement_rows(snap(), 2026, 3);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].property, "Casa Verde");
    EXPECT_EQ(rows[1].state, SettlementState::closed);
    EXPECT_EQ(dmy(rows[1].due), "05/04/2026");
    EXPECT_EQ(settlement_rows(snap(), 2026, 4).size(), 1u);
}

TEST_F(Settlements, ClosingIsAllOrNone) {
    close_settlements(db.store(), {verde}, 2026, 3);
    try {
        close_settlements(db.store(), {blu, verde}, 2026, 3);
        FAIL() << "closed twice";
    } catch (const SettlementError& e) {
        EXPECT_STREQ(e.what(), "La liquidazione di Casa Verde per 03/2026 è già chiusa.");
    }
    EXPECT_FALSE(find_settlement(snap(), blu, 2026, 3));

    const auto none = db.property("Senza contratto");
    EXPECT_THROW(close_settlements(db.store(), {none}, 2026, 3), SettlementError);
}

TEST_F(Settlements, PayAndReopenFollowTheRules) {
    auto refused = [&](auto f, const std::string& msg) {
        try {
            f();
            ADD_FAILURE() << "not refused: " << msg;
        } catch (const SettlementError& e) {
            EXPECT_EQ(e.what(), msg);
        }
    };
    refused(
        [&] {
            pay_settlement(db.store(), blu, 2026, 3, Date{2026, 4, 10});
        },
        "La liquidazione di Casa Blu per 03/2026 non è chiusa.");
    refused([&] { reopen_settlement(db.store(), blu, 2026, 3); },
            "La liquidazione di Casa Blu per 03/2026 non è chiusa.");

    close_settlements(db.store(), {blu}, 2026, 3, "2026-04-02T09:30:00.000000");
    refused(
        [&] {
            pay_settlement(db.store(), blu, 2026, 3, Date{2026, 4, 1});
        },
        "La data di pagamento non può precedere la chiusura della liquidazione (02/04/2026).");
    pay_settlement(db.store(), blu, 2026, 3, Date{2026, 4, 2});  // the same day is fine
    EXPECT_EQ(find_settlement(snap(), blu, 2026, 3)->paid_on, (Date{2026, 4, 2}));
    refused(
        [&] {
            pay_settlement(db.store(), blu, 2026, 3, Date{2026, 4, 3});
        },
        "La liquidazione di Casa Blu per 03/2026 è già stata pagata il 02/04/2026.");
    refused([&] { reopen_settlement(db.store(), blu, 2026, 3); },
            "La liquidazione di Casa Blu per 03/2026 è già stata pagata il 02/04/2026. Una "
            "liquidazione pagata non può essere riaperta.");
    EXPECT_TRUE(find_settlement(snap(), blu, 2026, 3));

    close_settlements(db.store(), {verde}, 2026, 3);
    reopen_settlement(db.store(), verde, 2026, 3);
    EXPECT_FALSE(find_settlement(snap(), verde, 2026, 3));
    // Its booking list goes with it.
    EXPECT_EQ(db.store().one("SELECT count(*) FROM owner_settlement_documents")->at(0).as_int(), 1);
    // Reopened, it closes again from the figures of then.
    close_settlements(db.store(), {verde}, 2026, 3);
    EXPECT_TRUE(find_settlement(snap(), verde, 2026, 3));
}

TEST(SettlementDue, IsThePaymentDayOfTheNextMonthWithinIt) {
    struct Case {
        int year, month, day;
        Date want;
    } cases[] = {
        {2026, 3, 31, {2026, 4, 30}},  {2026, 1, 31, {2026, 2, 28}}, {2024, 1, 30, {2024, 2, 29}},
        {2026, 12, 10, {2027, 1, 10}}, {2026, 4, 31, {2026, 5, 31}}, {2026, 6, 1, {2026, 7, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settlement_due(c.year, c.month, c.day), c.want) << c.month << "/" << c.day;
    EXPECT_EQ(payment_day_of(Row()), 10);
    EXPECT_EQ(month_year_name(2026, 3), "marzo 2026");
}

TEST_F(Settlements, WithholdingFollowsThePaymentDateAndJoinsAnOwner) {
    close_settlements(db.store(), {blu, verde}, 2026, 3, "2026-04-01T08:00:00.000000");
    close_settlements(db.store(), {blu}, 2026, 11, "2026-12-01T08:00:00.000000");
    pay_settlement(db.store(), blu, 2026, 3, Date{2026, 5, 2});  // a March month paid in May
    pay_settlement(db.store(), verde, 2026, 3, Date{2026, 4, 10});
    pay_settlement(db.store(), blu, 2026, 11, Date{2026, 12, 15});

    const Snapshot s = snap();
    const Withholding w = withholding(s, 2026);
    ASSERT_EQ(w.months.size(), 3u);
    EXPECT_EQ(w.months[0].month, 4);
    EXPECT_EQ(w.months[1].month, 5);
    EXPECT_EQ(w.months[2].month, 12);
    EXPECT_EQ(f24_text(w.months[1]), "F24 — codice tributo 1919 — entro il 16/06/2026");
    // 16/01/2027 is a Saturday.
    EXPECT_EQ(f24_text(w.months[2]), "F24 — codice tributo 1919 — entro il 18/01/2027");
    const PeriodTotals blu3 = settlement_totals(*find_settlement(s, blu, 2026, 3));
    EXPECT_EQ(w.months[1].withheld, withholding_on(blu3.gross - blu3.city_tax));
    EXPECT_EQ(w.months[1].settlements, 1);

    ASSERT_EQ(w.owners.size(), 1u);  // one fiscal code, two apartments
    EXPECT_EQ(w.owners[0].apartments, (std::vector<std::string>{"Casa Blu", "Casa Verde"}));
    double rents = 0, withheld = 0;
    for (const SettlementRec* r : settlements_in_order(s, std::nullopt)) {
        const PeriodTotals t = settlement_totals(*r);
        rents += t.gross - t.city_tax;
        withheld += withholding_on(t.gross - t.city_tax);  // rounded per settlement
    }
    EXPECT_DOUBLE_EQ(w.owners[0].rents, rents);
    EXPECT_DOUBLE_EQ(w.owners[0].withheld, withheld);
    EXPECT_TRUE(withholding(s, 2025).months.empty());

    const auto j = to_json(w);
    EXPECT_EQ(j["months"][1]["month"], "2026-05");
    EXPECT_EQ(j["months"][1]["due_on"], "2026-06-16");
    EXPECT_EQ(j["owners"][0]["fiscal_code"], "RSSMRA80A01H501U");
}

TEST(SettlementLines, AddUpToTheNetInCents) {
    PeriodTotals t;
    t.gross = 1000.004;
    t.city_tax = 10.004;
    t.platform = 150.004;
    t.cedolare = 207.904;
    t.pm = 126.424;
    t.cleaning = 50;
    t.extra = 0;
    t.pm_expenses = 20.004;
    t.owner_expenses = 45.5;
    t.final = t.gross - t.city_tax - t.platform - t.cedolare - t.pm - t.cleaning - t.extra +
              t.pm_expenses - t.owner_expenses;
    long long sum = 0;
    bool rounding = false;
    for (const auto& [label, v] : settlement_lines(t)) {
        sum += std::llround(v * 100);
        rounding |= label == "Arrotondamenti";
    }
    EXPECT_EQ(sum, std::llround(t.final * 100));
    EXPECT_TRUE(rounding);
}

// Each amount below the readers' bound is accepted, yet a hundred of them
// in a month pass what cents can hold: the close refuses the month instead
// of storing a statement whose sums wrapped.
TEST_F(Settlements, FiguresTooLargeForCentsAreRefusedNotWrapped) {
    const double huge = *typed_amount("999.999.999.999.999");
    ASSERT_LT(huge, NUM_LIMIT);
    const auto big = db.property("Casa Enorme", {{"pm", 20}, {"cedolare", 21}});
    contract(big, "Mario Rossi", "RSSMRA80A01H501U", "IT60X0542811101000000999999", 10);
    for (int i = 0; i < 100; ++i)
        db.booking(big, {{"platform", "Airbnb"},
                         {"guest", "Ospite"},
                         {"gross", huge},
                         {"checkin", "2026-03-01"},
                         {"checkout", "2026-03-02"}});
    try {
        close_settlements(db.store(), {blu, big}, 2026, 3);
        FAIL() << "closed";
    } catch (const SettlementError& e) {
        EXPECT_EQ(e.what(), out_of_range_text("Casa Enorme"));
    }
    // All or none: the other apartment is not closed either.
    EXPECT_FALSE(find_settlement(snap(), blu, 2026, 3));
    EXPECT_FALSE(find_settlement(snap(), big, 2026, 3));
    close_settlements(db.store(), {blu}, 2026, 3);
    EXPECT_TRUE(find_settlement(snap(), blu, 2026, 3));

    PeriodTotals t;
    t.gross = 100 * huge;
    t.final = t.gross;
    EXPECT_THROW(settlement_lines(t), CentsOverflow);
    // Each line fits, their sum does not.
    t.gross = 5e16;
    t.pm_expenses = 5e16;
    t.final = 0;
    EXPECT_THROW(settlement_lines(t), CentsOverflow);
}

TEST_F(Settlements, TheDocumentComesFromTheStoredSettlement) {
    save_manager_profile(db.store(), {"Gestioni Rossi Srl", "Via Roma 1, Roma", "01234567890",
                                      "info@gestioni.it", "06 1234567"});
    close_settlements(db.store(), {blu}, 2026, 3, "2026-04-02T09:30:00.000000");
    const auto before = load_settlement_detail(db.store(), blu, 2026, 3);
    ASSERT_TRUE(before);
    ASSERT_EQ(before->bookings.size(), 2u);
    EXPECT_EQ(before->bookings[0].guest, "Anna");

    // Later edits of the letterhead, the contract and the apartment.
    save_manager_profile(db.store(), {"Altro", "", "", "", ""});
    db.store().run("UPDATE owner_contracts SET iban = 'XX' WHERE property_id = ?", {blu});
    db.store().run("UPDATE properties SET name = 'Casa Blu 2' WHERE id = ?", {blu});
    const auto after = load_settlement_detail(db.store(), blu, 2026, 3);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->manager, before->manager);
    EXPECT_EQ(after->head.iban, "IT60X0542811101000000123456");
    EXPECT_EQ(after->head.property_name, "Casa Blu");

    const ReportDoc d = settlement_doc(*after);
    ASSERT_TRUE(d.footer);
    EXPECT_EQ(settlement_file_name(blu, 2026, 3),
              "estratto_" + std::to_string(blu) + "_2026-03.pdf");
}

TEST(SettlementSchema, MigrationSeesAMissingTable) {
    test::TempDir dir;
    {
        Store s(dir / "a.db");
        EXPECT_FALSE(migration_needed(s));
        s.run("DROP TABLE owner_settlements");
        EXPECT_TRUE(migration_needed(s));
    }
    Store again(dir / "a.db");
    EXPECT_FALSE(migration_needed(again));
    EXPECT_TRUE(again.backup().has_value());
}

// The clock fixed for one test, put back whatever the test does.
struct FixedClock {
    FixedClock(int y, int m, int d) { set_clock_local(y, m, d, 10, 0, 0); }
    ~FixedClock() { reset_clock(); }
};

TEST(SettlementMonths, AMonthClosesFromItsLastDay) {
    struct Case {
        Date today;
        int year, month;
        bool closable, running;
    };
    const Case cases[] = {
        {{2026, 3, 30}, 2026, 3, false, true},    // the day before its last
        {{2026, 3, 31}, 2026, 3, true, true},     // its last day: with a question
        {{2026, 4, 1}, 2026, 3, true, false},     // ended
        {{2026, 2, 28}, 2026, 2, true, true},     // February's last day
        {{2024, 2, 28}, 2024, 2, false, true},    // a leap year's February
        {{2026, 3, 31}, 2026, 4, false, false},   // next month
        {{2026, 3, 31}, 9999, 12, false, false},  // far ahead
        {{2027, 1, 1}, 2026, 12, true, false},    // across the year
        {{2026, 12, 1}, 2027, 1, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(month_closable(c.year, c.month, c.today), c.closable)
            << iso_date(c.today) << " " << c.month << "/" << c.year;
        EXPECT_EQ(month_running(c.year, c.month, c.today), c.running) << iso_date(c.today);
    }
    EXPECT_EQ(month_not_ended_text(2026, 4), "Il mese 04/2026 non è ancora finito.");
}

TEST_F(Settlements, AMonthNotEndedIsRefused) {
    FixedClock clock(2026, 3, 30);
    try {
        close_settlements(db.store(), {blu}, 2026, 3);
        FAIL() << "closed a running month";
    } catch (const SettlementError& e) {
        EXPECT_STREQ(e.what(), "Il mese 03/2026 non è ancora finito.");
    }
    EXPECT_THROW(close_settlements(db.store(), {blu}, 9999, 12), SettlementError);
    EXPECT_TRUE(db.store().all("SELECT id FROM owner_settlements").empty());
    set_clock_local(2026, 3, 31, 23, 0, 0);
    close_settlements(db.store(), {blu}, 2026, 3);
    EXPECT_TRUE(find_settlement(Snapshot::load(db.store()), blu, 2026, 3));
}

TEST_F(Settlements, UnreadableDatesAreCorrectedBeforeClosing) {
    FixedClock clock(2026, 5, 2);
    // A check-in that cannot be read counts in every month, so it blocks
    // every month of its apartment; a bad check-out only its own month.
    const auto typo = db.booking(blu, {{"platform", "Airbnb"},
                                       {"gross", 500},
                                       {"checkin", "2026-02-31"},
                                       {"checkout", "2026-03-02"}});
    const auto reversed = db.booking(blu, {{"platform", "Booking"},
                                           {"gross", 80},
                                           {"checkin", "2026-03-20"},
                                           {"checkout", "2026-03-18"}});
    db.booking(blu, {{"platform", "Booking"},
                     {"gross", 70},
                     {"checkin", "2026-04-20"},
                     {"checkout", "garbage"},
                     {"external_status", "cancelled"}});
    const std::string both =
        "Correggi prima le date di 2 prenotazioni di Casa Blu: " + std::to_string(typo) + ", " +
        std::to_string(reversed) + ".";
    const std::string one =
        "Correggi prima le date di 1 prenotazione di Casa Blu: " + std::to_string(typo) + ".";
    struct Case {
        std::vector<std::int64_t> pids;
        int month;
        std::string error;
    };
    const Case cases[] = {{{blu}, 3, both}, {{verde, blu}, 3, both}, {{blu}, 4, one}};
    for (const Case& c : cases) {
        try {
            close_settlements(db.store(), c.pids, 2026, c.month);
            ADD_FAILURE() << "closed month " << c.month;
        } catch (const SettlementError& e) {
            EXPECT_EQ(e.what(), c.error);
        }
    }
    EXPECT_TRUE(db.store().all("SELECT id FROM owner_settlements").empty());

    // The other apartment is not held back by them.
    close_settlements(db.store(), {verde}, 2026, 3);

    db.store().run("UPDATE bookings SET checkin = '2026-02-28' WHERE id = ?", {typo});
    db.store().run("UPDATE bookings SET checkout = '2026-03-22' WHERE id = ?", {reversed});
    close_settlements(db.store(), {blu}, 2026, 3);
    const Snapshot s = Snapshot::load(db.store());
    const SettlementRec* r = find_settlement(s, blu, 2026, 3);
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(settlement_totals(*r).gross, 333.33 + 512.77 + 80);
}

TEST(SettlementTexts, TheFirstTenIdsAreListed) {
    std::vector<std::int64_t> ids;
    for (std::int64_t i = 1; i <= 12; ++i) ids.push_back(i * 7);
    EXPECT_EQ(dates_to_correct_text("Casa Blu", ids),
              "Correggi prima le date di 12 prenotazioni di Casa Blu: 7, 14, 21, 28, 35, 42, 49, "
              "56, 63, 70, ...");
}

// A booking whose days do not read is under a heading of its own, not among
// the month's stays; a readable one in any stored form stays in the month.
TEST(SettlementDocument, BookingsWithUnreadableDaysListedApart) {
    SettlementDetail d;
    d.head.property_name = "Casa Blu";
    d.head.year = 2026;
    d.head.month = 12;
    d.head.closed_at = "2027-01-02T09:00:00.000000";
    d.head.payment_day = 10;
    d.bookings = {{1, "2026-12-03", "2026-12-05", "Anna", "Airbnb", 200, 150},
                  {2, "abc", "2022-03-09", "Bruno", "Diretto", 90, 70},
                  {3, "04/12/2026", "06/12/2026", "Carla", "Diretto", 120, 100},
                  {4, "02028-6-26", "2028-06-30", "Dario", "Diretto", 60, 40},
                  {5, " 07/03/2022", "09/03/2022", "Elena", "Diretto", 30, 20},
                  {6, "2026-12-10", "2026-12-10", "Franco", "Diretto", 10, 5}};
    const ReportDoc doc = settlement_doc(d);
    std::vector<std::vector<std::string>> month, to_fix;
    std::string section;
    int headings = 0;
    for (const DocBlock& b : doc.blocks) {
        if (const auto* p = std::get_if<DocParagraph>(&b)) {
            section = p->text;
            headings += p->text == UNREADABLE_STAYS_HEADING;
        }
        const auto* t = std::get_if<DocTable>(&b);
        if (!t) continue;
        if (section == "Prenotazioni del mese") month = t->rows;
        if (section == UNREADABLE_STAYS_HEADING) to_fix = t->rows;
    }
    EXPECT_EQ(headings, 1);
    auto guests = [](const std::vector<std::vector<std::string>>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.at(2));
        return out;
    };
    EXPECT_EQ(guests(month), (std::vector<std::string>{"Anna", "Carla"}));
    EXPECT_EQ(guests(to_fix), (std::vector<std::string>{"Bruno", "Dario", "Elena", "Franco"}));
    ASSERT_EQ(to_fix.size(), 4u);
    EXPECT_EQ(to_fix[0][0], "abc");         // as stored
    EXPECT_EQ(to_fix[0][1], "09/03/2022");  // a day that reads, the Italian way
    EXPECT_EQ(month[0][0], "03/12/2026");

    // None of them: the heading is not there.
    d.bookings.resize(1);
    for (const DocBlock& b : settlement_doc(d).blocks) {
        if (const auto* p = std::get_if<DocParagraph>(&b)) {
            EXPECT_NE(p->text, UNREADABLE_STAYS_HEADING);
        }
    }
}

}  // namespace
}  // namespace rr
