#include "model/report_rows.h"

#include <gtest/gtest.h>

#include "model_fixture.h"

namespace rr {
namespace {

using test::ModelDb;

const Date TODAY{2025, 6, 15};

TEST(ReportRows, EighteenAmountsInOrderEachFromItsKey) {
    ModelDb db;
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    PeriodTotals t;
    double v = 1;
    // Distinct values in the order of the lines.
    for (double* f : {&t.gross, &t.city_tax, &t.platform, &t.cedolare, &t.pm_percentage,
                      &t.pm_booking_fixed, &t.pm_monthly_fixed, &t.pm, &t.cleaning,
                      &t.pm_clean_gross, &t.pm_clean, &t.extra, &t.owner_expenses, &t.pm_expenses,
                      &t.expenses, &t.pm_percentage_reduction, &t.final, &t.pm_final})
        *f = v++;
    t.net = 500;
    t.pm_percentage_gross = 501;
    const char* labels[] = {"Incasso lordo",
                            "Tassa soggiorno",
                            "Commissioni piattaforme",
                            "Cedolare secca",
                            "PM percentuale",
                            "PM fisso per prenotazione",
                            "PM fisso mensile",
                            "Compenso PM totale",
                            "Pulizie",
                            "PM + pulizie lordo",
                            "PM + pulizie netto spese PM",
                            "Extra",
                            "Spese a carico proprietario",
                            "Spese a carico PM",
                            "Totale spese considerate",
                            "Riduzione percentuale PM",
                            "Netto finale proprietario",
                            "Netto finale PM"};
    auto rows = report_rows(snap, t, std::nullopt);
    ASSERT_EQ(rows.size(), REPORT_AMOUNT_ROWS);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0], labels[i]);
        EXPECT_EQ(rows[i][1], std::to_string(i + 1) + ",00 €") << labels[i];
    }
}

TEST(ReportRows, OneApartmentAddsMethodAndBasis) {
    ModelDb db;
    db.property("Casa Blu", {{"pm_mode", "percentage_fixed_booking"}, {"pm_basis", "minus_both"}});
    db.property("Casa Verde");
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    EXPECT_EQ(report_rows(snap, {ALL, ALL_MONTHS, ""}).size(), 22u);
    auto one = report_rows(snap, {"Casa Blu", ALL_MONTHS, ""});
    ASSERT_EQ(one.size(), 24u);
    EXPECT_EQ(one[18], (SummaryLine{"Metodo PM", "Percentuale + importo fisso per prenotazione"}));
    EXPECT_EQ(one[19], (SummaryLine{"Base percentuale PM",
                                    "Lordo meno tassa, commissione piattaforma e cedolare"}));
    // A vanished name: every apartment, no label rows.
    EXPECT_EQ(report_rows(snap, {"Casa Rossa", ALL_MONTHS, ""}).size(), 22u);
}

TEST(ReportRows, NoApartmentsStillCountsGeneralExpenses) {
    ModelDb db;
    db.expense(Value(), "2024-02-01", 80, "owner");
    db.expense(Value(), "2023-02-01", 5, "pm");
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    auto rows = report_rows(snap, {ALL, ALL_MONTHS, "2024"});
    ASSERT_EQ(rows.size(), 22u);
    EXPECT_EQ(rows[12][1], "80,00 €");
    EXPECT_EQ(rows[13][1], "0,00 €");
    EXPECT_EQ(rows[16][1], "-80,00 €");
    // An empty year: every date.
    EXPECT_EQ(report_rows(snap, {ALL, ALL_MONTHS, ""})[14][1], "85,00 €");
}

TEST(ReportRows, NightsSoldOccupancyAdrAndRevparAfterTheRows) {
    ModelDb db;
    const std::int64_t a = db.property("Casa Blu", {{"city_tax_pppn", 0}});
    db.property("Casa Verde", {{"city_tax_pppn", 0}});
    // Four nights at 150, two of them in May.
    db.booking(a, {{"checkin", "2024-05-30"}, {"checkout", "2024-06-03"}, {"gross", 600}});
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    auto rows = report_rows(snap, {ALL, "5", "2024"});
    ASSERT_EQ(rows.size(), 22u);
    EXPECT_EQ(rows[17][0], "Netto finale PM");
    EXPECT_EQ(rows[18], (SummaryLine{"Notti vendute", "2"}));
    EXPECT_EQ(rows[19], (SummaryLine{"Occupazione", "3,2 %"}));
    EXPECT_EQ(rows[20], (SummaryLine{"ADR", "150,00 €"}));
    EXPECT_EQ(rows[21], (SummaryLine{"RevPAR", "4,84 €"}));
    // One apartment: after its method and basis.
    auto one = report_rows(snap, {"Casa Verde", "5", "2024"});
    ASSERT_EQ(one.size(), 24u);
    EXPECT_EQ(one[19][0], "Base percentuale PM");
    EXPECT_EQ(one[20], (SummaryLine{"Notti vendute", "0"}));
    EXPECT_EQ(one[22], (SummaryLine{"ADR", "\xE2\x80\x94"}));
}

}  // namespace
}  // namespace rr
