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
    EXPECT_EQ(report_rows(snap, {ALL, ALL_MONTHS, ""}).size(), 18u);
    auto one = report_rows(snap, {"Casa Blu", ALL_MONTHS, ""});
    ASSERT_EQ(one.size(), 20u);
    EXPECT_EQ(one[18], (SummaryLine{"Metodo PM", "Percentuale + importo fisso per prenotazione"}));
    EXPECT_EQ(one[19], (SummaryLine{"Base percentuale PM",
                                    "Lordo meno tassa, commissione piattaforma e cedolare"}));
    // A vanished name: every apartment, no label rows.
    EXPECT_EQ(report_rows(snap, {"Casa Rossa", ALL_MONTHS, ""}).size(), 18u);
}

TEST(ReportRows, NoApartmentsStillCountsGeneralExpenses) {
    ModelDb db;
    db.expense(Value(), "2024-02-01", 80, "owner");
    db.expense(Value(), "2023-02-01", 5, "pm");
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    auto rows = report_rows(snap, {ALL, ALL_MONTHS, "2024"});
    ASSERT_EQ(rows.size(), 18u);
    EXPECT_EQ(rows[12][1], "80,00 €");
    EXPECT_EQ(rows[13][1], "0,00 €");
    EXPECT_EQ(rows[16][1], "-80,00 €");
    // An empty year: every date.
    EXPECT_EQ(report_rows(snap, {ALL, ALL_MONTHS, ""})[14][1], "85,00 €");
}

}  // namespace
}  // namespace rr
