#include "model/pm_rows.h"

#include <gtest/gtest.h>

#include "base/numbers.h"
#include "model/occupancy.h"
#include "model/report_rows.h"
#include "model_fixture.h"

namespace rr {
namespace {

using test::Cols;
using test::ModelDb;

const Date TODAY{2025, 6, 15};

Cols plain(double gross, const std::string& checkin) {
    return {{"platform", "Diretto"}, {"gross", gross}, {"checkin", checkin}, {"checkout", ""}};
}

class PmRowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Names out of order on purpose: rows come by name.
        verde = db.property("Casa Verde", {{"platform", 10},
                                           {"cedolare", 20},
                                           {"pm", 10},
                                           {"cleaning", 30},
                                           {"pm_mode", "percentage_fixed_monthly"},
                                           {"pm_basis", "gross_after_tax"},
                                           {"pm_fixed_monthly", 50}});
        blu = db.property("Casa Blu", {{"platform", 0},
                                       {"cedolare", 0},
                                       {"pm", 20},
                                       {"cleaning", 0},
                                       {"pm_mode", "fixed_booking"},
                                       {"pm_basis", "minus_both"},
                                       {"pm_fixed_booking", 25}});
        db.booking(verde, plain(1000, "2024-03-05"));
        db.booking(blu, plain(200, "2024-04-01"));
        db.booking(blu, plain(300, "2023-04-01"));
        db.expense(verde, "2024-03-10", 40, "pm");
        db.expense(blu, "2024-03-10", 15, "owner");
        db.expense(Value(), "2024-08-01", 60, "pm");  // general, borne by the manager
    }
    Snapshot snap() { return Snapshot::load(db.store(), TODAY); }

    ModelDb db;
    std::int64_t verde = 0, blu = 0;
};

TEST_F(PmRowsTest, OneRowPerApartmentByName) {
    auto s = snap();
    auto rows = pm_rows(s, {ALL, ALL_MONTHS, "2024"});
    // Casa Verde: base 1000, commission 100, cedolare 200, fee 100 + 12 months
    // of 50, cleaning 30; its own manager expense 40 reduces the fee by 4.
    const std::vector<PmRow> want = {
        {"Casa Blu", "Importo fisso per prenotazione",
         "Lordo meno tassa, commissione piattaforma e cedolare", "200,00 €", "0,00 €", "0,00 €",
         "25,00 €", "0,00 €", "0,00 €", "25,00 €", "0", "0,0 %"},
        {"Casa Verde", "Percentuale + importo fisso mensile", "Lordo meno tassa di soggiorno",
         "1000,00 €", "100,00 €", "200,00 €", "696,00 €", "30,00 €", "40,00 €", "686,00 €", "0",
         "0,0 %"},
    };
    EXPECT_EQ(rows, want);
}

// The totals line adds the apartments' unrounded amounts: three bookings of
// 0,004 € each show 0,00 € a row but add up to 0,01 €.
TEST_F(PmRowsTest, TotalLineAddsTheUnroundedAmountsOfTheRowsShown) {
    auto s = snap();
    const PmTable t = pm_table(s, {ALL, ALL_MONTHS, "2024"});
    EXPECT_EQ(t.rows, pm_rows(s, {ALL, ALL_MONTHS, "2024"}));
    EXPECT_EQ(t.total,
              (PmRow{"Totale degli appartamenti elencati", "", "", "1200,00 €", "100,00 €",
                     "200,00 €", "721,00 €", "30,00 €", "40,00 €", "711,00 €", "0", "0,0 %"}));
    EXPECT_EQ(pm_total_row(s, {"Casa Blu", ALL_MONTHS, "2024"}),
              (PmRow{"Totale", "", "", "200,00 €", "0,00 €", "0,00 €", "25,00 €", "0,00 €",
                     "0,00 €", "25,00 €", "0", "0,0 %"}));

    ModelDb tiny;
    for (const char* name : {"A", "B", "C"}) {
        const auto id = tiny.property(name, {{"platform", 0}, {"cedolare", 0}, {"pm", 0}});
        tiny.booking(id, {{"platform", "Diretto"},
                          {"gross", 0.004},
                          {"checkin", "2024-01-02"},
                          {"checkout", std::string(name) == "A" ? "2024-01-12" : "2024-01-03"}});
    }
    const Snapshot ts = Snapshot::load(tiny.store(), TODAY);
    const PmTable small = pm_table(ts, {ALL, ALL_MONTHS, "2024"});
    ASSERT_EQ(small.rows.size(), 3u);
    for (const PmRow& r : small.rows) EXPECT_EQ(r[3], "0,00 €");
    EXPECT_EQ(small.total[3], "0,01 €");
    // Nights add up; the occupancy is of every night of the three together.
    EXPECT_EQ(small.rows[0][10], "10");
    EXPECT_EQ(small.total[10], "12");
    EXPECT_EQ(small.total[11], occupancy_text(12.0 / (3 * 366)));
}

TEST_F(PmRowsTest, GeneralExpensesOnlyInTheReport) {
    auto s = snap();
    PeriodFilter all{ALL, ALL_MONTHS, "2024"};
    std::vector<std::string> pm_expenses;
    for (const auto& r : pm_rows(s, all)) pm_expenses.push_back(r[8]);
    EXPECT_EQ(pm_expenses, (std::vector<std::string>{"0,00 €", "40,00 €"}));
    auto rep = report_rows(s, all);
    ASSERT_EQ(rep.size(), REPORT_AMOUNT_ROWS + 4);
    EXPECT_EQ(rep[13], (SummaryLine{"Spese a carico PM", "100,00 €"}));
}

TEST_F(PmRowsTest, ChosenApartmentGivesOneRowEvenWithoutBookings) {
    auto s = snap();
    auto rows = pm_rows(s, {"Casa Blu", "7", "2024"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "Casa Blu");
    EXPECT_EQ(rows[0][1], "Importo fisso per prenotazione");
    for (std::size_t c = 3; c < 10; ++c) EXPECT_EQ(rows[0][c], "0,00 €") << c;
    EXPECT_EQ(rows[0][10], "0");
    EXPECT_EQ(rows[0][11], "0,0 %");
    // A name that no longer exists filters nothing: every apartment.
    EXPECT_EQ(pm_rows(s, {"Casa Rossa", "7", "2024"}).size(), 2u);
    EXPECT_EQ(pm_rows(s, {"", "7", "2024"}).size(), 2u);
}

TEST(PmRows, NightsSoldAndOccupancyOfEachApartment) {
    ModelDb db;
    const std::int64_t b = db.property("B");
    const std::int64_t a = db.property("A");
    // Two stays of A sharing a night, and one of B across the month end.
    db.booking(a, {{"checkin", "2024-06-01"}, {"checkout", "2024-06-04"}});
    db.booking(a, {{"checkin", "2024-06-03"}, {"checkout", "2024-06-07"}});
    db.booking(b, {{"checkin", "2024-06-29"}, {"checkout", "2024-07-03"}});
    const Snapshot s = Snapshot::load(db.store(), TODAY);
    auto rows = pm_rows(s, {ALL, "6", "2024"});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "A");
    EXPECT_EQ(rows[0][10], "6");
    EXPECT_EQ(rows[0][11], "20,0 %");
    EXPECT_EQ(rows[1][10], "2");
    EXPECT_EQ(rows[1][11], "6,7 %");
    auto one = pm_rows(s, {"B", "7", "2024"});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0][10], "2");
    EXPECT_EQ(one[0][11], "6,5 %");
}

TEST(PmRows, LabelsOfStoredCodes) {
    ModelDb db;
    db.property("A vuoto", {{"pm_mode", ""}, {"pm_basis", ""}});
    db.property("B ignoto", {{"pm_mode", "a_ore"}, {"pm_basis", "netto"}});
    db.property("C globale", {}, false);
    db.global("pm_mode", "fixed_monthly");
    db.global("pm_basis", "minus_cedolare");
    auto rows = pm_rows(Snapshot::load(db.store(), TODAY), {});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][1], "Percentuale");
    EXPECT_EQ(rows[0][2], "Lordo meno tassa e commissione piattaforma");
    EXPECT_EQ(rows[1][1], "valore non riconosciuto (a_ore)");
    EXPECT_EQ(rows[1][2], "valore non riconosciuto (netto)");
    EXPECT_EQ(rows[2][1], "Importo fisso mensile");
    EXPECT_EQ(rows[2][2], "Lordo meno tassa e cedolare secca");
}

TEST(PmRows, NoApartmentsNoRows) {
    ModelDb db;
    EXPECT_TRUE(pm_rows(Snapshot::load(db.store(), TODAY), {}).empty());
}

TEST(PmColumns, HeadingsWidthsAlignment) {
    const auto& c = pm_columns();
    EXPECT_STREQ(c[0].heading, "Appartamento");
    EXPECT_EQ(c[2].width, 410);
    EXPECT_STREQ(c[9].heading, "Netto PM");
    EXPECT_STREQ(c[10].heading, "Notti");
    EXPECT_STREQ(c[11].heading, "Occupazione");
    for (std::size_t i = 0; i < PM_COLUMNS; ++i) EXPECT_EQ(c[i].right, i >= 3) << i;
}

// Two apartments of one name are two rows, each chosen by its shown name;
// the listed total is the sum of the rows, and the bookings of a deleted
// apartment are on a line of their own, so that rows and line add up to the
// report's gross and nights.
TEST(PmTable, SameNameTwoRowsAndDeletedApartmentsOnTheirOwnLine) {
    ModelDb db;
    const Cols none{{"platform", 0}, {"cedolare", 0}, {"pm", 0}};
    const auto roma = db.property("Casa Blu", none);
    const auto milano = db.property("Casa Blu", none);
    const auto gone = db.property("Vecchia", none);
    db.store().run("UPDATE properties SET city = 'Roma' WHERE id = ?", {roma});
    db.store().run("UPDATE properties SET city = 'Milano' WHERE id = ?", {milano});
    auto stay = [](double gross, const char* in, const char* out) {
        return Cols{{"platform", "Diretto"}, {"gross", gross}, {"checkin", in}, {"checkout", out}};
    };
    db.booking(roma, stay(100, "2024-03-01", "2024-03-03"));
    db.booking(milano, stay(250, "2024-03-05", "2024-03-10"));
    db.booking(gone, stay(40, "2024-03-11", "2024-03-12"));
    db.booking(gone, stay(60, "2024-03-20", "2024-03-23"));
    db.store().run("DELETE FROM properties WHERE id = ?", {gone});
    const Snapshot s = Snapshot::load(db.store(), TODAY);
    const PeriodFilter all{ALL, "3", "2024"};

    const PmTable t = pm_table(s, all);
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0][0], "Casa Blu (Roma)");
    EXPECT_EQ(t.rows[0][3], "100,00 €");
    EXPECT_EQ(t.rows[1][0], "Casa Blu (Milano)");
    EXPECT_EQ(t.rows[1][3], "250,00 €");
    EXPECT_EQ(t.total[0], "Totale degli appartamenti elencati");
    EXPECT_EQ(t.total[3], "350,00 €");
    EXPECT_EQ(t.total[10], "7");
    EXPECT_EQ(t.others,
              "Altre prenotazioni (appartamenti eliminati): 2 prenotazioni, lordo "
              "100,00 €, 4 notti");
    EXPECT_EQ(euro(totals(s, all).gross), "450,00 €");  // 350 listed + 100 on the line

    // One apartment chosen by its shown name: its own figures, "Totale", no line.
    const PeriodFilter one{"Casa Blu (Milano)", "3", "2024"};
    const PmTable m = pm_table(s, one);
    ASSERT_EQ(m.rows.size(), 1u);
    EXPECT_EQ(m.rows[0][0], "Casa Blu (Milano)");
    EXPECT_EQ(m.total[0], "Totale");
    EXPECT_EQ(m.total[3], euro(totals(s, one).gross));
    EXPECT_EQ(m.total[3], "250,00 €");
    EXPECT_TRUE(m.others.empty());
}

}  // namespace
}  // namespace rr
