#include "model/totals.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "base/numbers.h"
#include "base/text.h"
#include "model_fixture.h"

namespace rr {
namespace {

using test::Cols;
using test::ModelDb;

const Date TODAY{2025, 6, 15};

// Example 1 of the booking economics, placed at a given check-in.
Cols example1_booking(const std::string& checkin, const std::string& checkout) {
    return {{"platform", "Airbnb"}, {"gross", 500},        {"extra", 10},  {"checkin", checkin},
            {"checkout", checkout}, {"adults_taxable", 2}, {"city_tax", 0}};
}

const Cols example1_settings = {{"airbnb_platform", 14},
                                {"pm", 20},
                                {"cedolare", 21},
                                {"cleaning", 0},
                                {"city_tax_pppn", 2},
                                {"pm_mode", "percentage"},
                                {"pm_basis", "minus_platform"}};

// A booking whose figures are simple: no tax, no commission, no cedolare.
Cols plain(double gross, const Value& checkin, const Value& status = Value()) {
    return {{"platform", "Diretto"},
            {"gross", gross},
            {"checkin", checkin},
            {"checkout", ""},
            {"external_status", status}};
}

const Cols plain_settings = {{"platform", 0}, {"cedolare", 0}, {"pm", 10}, {"cleaning", 0}};

PeriodFilter period(const std::string& prop, const std::string& month, const std::string& year) {
    return PeriodFilter{prop, month, year};
}

std::vector<std::int64_t> ids(const std::vector<const BookingRec*>& rows) {
    std::vector<std::int64_t> out;
    for (const auto* r : rows) out.push_back(r->id);
    return out;
}

void expect_totals(const PeriodTotals& t, const std::map<std::string, double>& want,
                   const std::string& name = "") {
    auto got = fields(t);
    for (const auto& [key, v] : want) {
        bool found = false;
        for (const auto& [k, g] : got) {
            if (key != k) continue;
            found = true;
            EXPECT_NEAR(g, v, 1e-9) << name << ": " << key;
        }
        EXPECT_TRUE(found) << key;
    }
}

TEST(Totals, ExampleA) {
    ModelDb db;
    auto blu = db.property("Casa Blu", example1_settings);
    auto other = db.property("Altra", plain_settings);
    db.booking(blu, example1_booking("2024-03-01", "2024-03-05"));
    db.booking(blu, example1_booking("2024-04-01", "2024-04-05"));
    db.booking(blu, example1_booking("2023-03-01", "2023-03-05"));
    db.booking(other, plain(300, "2024-03-10"));
    db.expense(blu, "2024-03-10", 100, "owner");
    db.expense(blu, "2024-03-20", 50, "pm");
    db.expense(blu, "2024-02-20", 70, "pm");
    db.expense(other, "2024-03-20", 40, "owner");
    db.expense(Value(), "2024-03-20", 25, "owner");

    Snapshot snap = Snapshot::load(db.store(), TODAY);
    PeriodTotals t = totals(snap, period("Casa Blu", "3", "2024"));
    expect_totals(t, {{"gross", 500},
                      {"city_tax", 16},
                      {"platform", 67.76},
                      {"cedolare", 101.64},
                      {"extra", 10},
                      {"cleaning", 0},
                      {"pm_booking_fixed", 0},
                      {"pm_monthly_fixed", 0},
                      {"pm_percentage_gross", 83.248},
                      {"pm_percentage_reduction", 10},
                      {"pm_percentage", 73.248},
                      {"pm", 73.248},
                      {"pm_clean_gross", 73.248},
                      {"pm_clean", 23.248},
                      {"pm_final", 23.248},
                      {"net", 231.352},
                      {"owner_expenses", 100},
                      {"pm_expenses", 50},
                      {"expenses", 150},
                      {"final", 181.352}});
}

TEST(Totals, ExampleBMonthsCoveredByContract) {
    ModelDb db;
    auto verde = db.property("Casa Verde",
                             {{"pm_mode", "percentage_fixed_monthly"}, {"pm_fixed_monthly", 100}});
    auto libera =
        db.property("Libera", {{"pm_mode", "percentage_fixed_monthly"}, {"pm_fixed_monthly", 100}});
    db.contract(verde, "2024-03-15", "10/10/2024");
    Snapshot snap = Snapshot::load(db.store(), TODAY);

    struct Case {
        const char* month;
        int months;
    };
    for (const Case& c :
         {Case{"Tutti", 8}, Case{"2", 0}, Case{"3", 1}, Case{"10", 1}, Case{"11", 0}}) {
        EXPECT_EQ(months_in_period(snap, verde, c.month, "2024"), c.months) << c.month;
        EXPECT_DOUBLE_EQ(pm_monthly_fixed_total(snap, period("Casa Verde", c.month, "2024")),
                         100.0 * c.months)
            << c.month;
        EXPECT_DOUBLE_EQ(totals(snap, period("Casa Verde", c.month, "2024")).pm_monthly_fixed,
                         100.0 * c.months);
    }
    EXPECT_DOUBLE_EQ(pm_monthly_fixed_total(snap, period("Libera", "Tutti", "2024")), 1200);
    EXPECT_DOUBLE_EQ(pm_monthly_fixed_total(snap, period(ALL, "Tutti", "2024")), 2000);
    EXPECT_EQ(months_in_period(snap, libera, "Tutti", "2024"), 12);
    EXPECT_EQ(months_in_period(snap, std::nullopt, "Tutti", "2024"), 0);
    EXPECT_EQ(months_in_period(snap, 0, "Tutti", "2024"), 0);
}

TEST(Totals, ContractLimitsByWholeDays) {
    ModelDb db;
    auto last_day = db.property("A");
    auto first_day = db.property("B");
    auto unreadable = db.property("C");
    db.contract(last_day, "2024-03-31", "");
    db.contract(first_day, "", "2024-03-01");
    db.contract(unreadable, "presto", "31/02/2024");
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    EXPECT_EQ(months_in_period(snap, last_day, "3", "2024"), 1);
    EXPECT_EQ(months_in_period(snap, last_day, "Tutti", "2024"), 10);
    EXPECT_EQ(months_in_period(snap, first_day, "3", "2024"), 1);
    EXPECT_EQ(months_in_period(snap, first_day, "Tutti", "2024"), 3);
    EXPECT_EQ(months_in_period(snap, unreadable, "Tutti", "2024"), 12);
    // No year (or none readable): the months of the current year.
    EXPECT_EQ(months_in_period(snap, last_day, "Tutti", ""), 12);
    EXPECT_EQ(months_in_period(snap, first_day, "Tutti", "20x4"), 0);
    ASSERT_TRUE(contract_for_property(snap, last_day));
    EXPECT_EQ(contract_for_property(snap, last_day)->get("start_date").text(), "2024-03-31");
    EXPECT_FALSE(contract_for_property(snap, std::nullopt));
    EXPECT_FALSE(contract_for_property(snap, 0));
    EXPECT_FALSE(contract_for_property(snap, 999));
}

TEST(Totals, ExampleCFloorAtZeroAndFinalAddsBackAllOfP) {
    ModelDb db;
    auto p = db.property(
        "Casa",
        {{"pm_mode", "fixed_booking"}, {"pm_fixed_booking", 30}, {"platform", 0}, {"cedolare", 0}});
    db.booking(p, plain(430, "2024-05-02"));
    db.expense(p, "2024-05-10", 50, "pm");
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    PeriodTotals t = totals(snap, period("Casa", "Tutti", "2024"));
    expect_totals(t, {{"pm_clean_gross", 30},
                      {"pm_expenses", 50},
                      {"owner_expenses", 0},
                      {"pm_percentage_reduction", 0},
                      {"net", 400},
                      {"pm_clean", 0},
                      {"pm_final", 0},
                      {"final", 450}});
}

TEST(FilteredBookings, StatusWordsExactAfterLowerCase) {
    ModelDb db;
    auto p = db.property("Casa", plain_settings);
    std::vector<std::int64_t> kept;
    for (const char* s : {"Cancelled", "CANCELED", "declined", "Deleted", "TRASH"})
        db.booking(p, plain(100, "2024-05-02", s));
    for (const Value& s :
         {Value("cancelled "), Value("pending"), Value(), Value(""), Value(" trash")})
        kept.push_back(db.booking(p, plain(100, "2024-05-02", s)));
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    EXPECT_EQ(ids(filtered_bookings(snap, {})), kept);
    EXPECT_EQ(ids(filtered_bookings(snap, period("Casa", "5", "2024"))), kept);
    EXPECT_DOUBLE_EQ(totals(snap, {}).gross, 500);
}

TEST(FilteredBookings, UnreadableCheckinPassesEveryPeriodOnce) {
    ModelDb db;
    auto p = db.property("Casa", plain_settings);
    auto empty = db.booking(p, plain(7, ""));
    auto odd = db.booking(p, plain(11, "2024-02-30"));
    auto jan = db.booking(p, plain(100, "28/01/2024"));
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    for (const std::string& prop : {std::string(ALL), std::string("Casa")}) {
        for (int m = 1; m <= 12; ++m) {
            for (const char* y : {"2019", "2024", ""}) {
                auto got = ids(filtered_bookings(snap, period(prop, std::to_string(m), y)));
                std::vector<std::int64_t> want = {empty, odd};
                if (m == 1 && std::string(y) != "2019") want.push_back(jan);
                EXPECT_EQ(got, want) << prop << " " << m << "/" << y;
            }
        }
        EXPECT_EQ(ids(filtered_bookings(snap, period(prop, "Tutti", ""))),
                  (std::vector<std::int64_t>{empty, odd, jan}));
        EXPECT_DOUBLE_EQ(totals(snap, period(prop, "Tutti", "")).gross, 118);
        EXPECT_DOUBLE_EQ(totals(snap, period(prop, "2", "2024")).gross, 18);
    }
}

TEST(FilteredBookings, StayCountsInMonthOfCheckin) {
    ModelDb db;
    auto p = db.property("Casa", plain_settings);
    Cols b = plain(100, "2024-01-28");
    b.push_back({"checkout", "2024-02-03"});
    auto id = db.booking(p, b);
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    EXPECT_EQ(ids(filtered_bookings(snap, period(ALL, "1", "2024"))),
              std::vector<std::int64_t>{id});
    EXPECT_TRUE(filtered_bookings(snap, period(ALL, "2", "2024")).empty());
}

TEST(Totals, MonthWithoutYearSumsEveryYearButOneMonthlyFee) {
    ModelDb db;
    auto p = db.property("Casa", {{"platform", 0},
                                  {"cedolare", 0},
                                  {"pm", 0},
                                  {"pm_mode", "percentage_fixed_monthly"},
                                  {"pm_fixed_monthly", 100}});
    auto q = db.property("Nuova", {{"platform", 0},
                                   {"cedolare", 0},
                                   {"pm", 0},
                                   {"pm_mode", "fixed_monthly"},
                                   {"pm_fixed_monthly", 40}});
    db.contract(q, "2025-04-01", "");  // starts after March of the current year
    db.booking(p, plain(100, "2023-03-05"));
    db.booking(p, plain(200, "2024-03-05"));
    db.booking(p, plain(400, "2024-04-05"));
    db.booking(q, plain(1000, "2024-03-05"));
    db.expense(p, "2023-03-01", 10, "owner");
    db.expense(p, "2024-03-01", 20, "owner");
    db.expense(p, "2024-05-01", 40, "owner");
    Snapshot snap = Snapshot::load(db.store(), TODAY);

    PeriodTotals t = totals(snap, period("Casa", "3", ""));
    EXPECT_DOUBLE_EQ(t.gross, 300);
    EXPECT_DOUBLE_EQ(t.owner_expenses, 30);
    EXPECT_DOUBLE_EQ(t.pm_monthly_fixed, 100);
    EXPECT_DOUBLE_EQ(totals(snap, period("Nuova", "3", "")).pm_monthly_fixed, 0);
    EXPECT_DOUBLE_EQ(totals(snap, period("Nuova", "5", "")).pm_monthly_fixed, 40);
    PeriodTotals all = totals(snap, period(ALL, "3", ""));
    EXPECT_DOUBLE_EQ(all.gross, 1300);
    EXPECT_DOUBLE_EQ(all.pm_monthly_fixed, 100);
}

TEST(Totals, YearTextNotAWholeNumberIsTheCurrentYear) {
    ModelDb db;
    auto p = db.property("Casa", {{"platform", 0},
                                  {"cedolare", 0},
                                  {"pm", 0},
                                  {"pm_mode", "fixed_monthly"},
                                  {"pm_fixed_monthly", 100}});
    db.contract(p, "2025-03-01", "");
    db.booking(p, plain(100, "2024-03-05"));
    db.booking(p, plain(200, "2025-03-05"));
    db.expense(p, "2024-03-01", 10, "owner");
    db.expense(p, "2025-03-01", 20, "owner");
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    for (const char* year : {"20x4", "2025.0", "+"}) {
        PeriodTotals t = totals(snap, period("Casa", "Tutti", year));
        EXPECT_DOUBLE_EQ(t.gross, 200) << year;
        EXPECT_DOUBLE_EQ(t.owner_expenses, 20) << year;
        EXPECT_DOUBLE_EQ(t.pm_monthly_fixed, 1000) << year;
    }
    EXPECT_DOUBLE_EQ(totals(snap, period("Casa", "Tutti", " 2024 ")).gross, 100);
    // A blank year selects every year, while the monthly fee is that of the
    // current year.
    PeriodTotals blank = totals(snap, period("Casa", "Tutti", "  "));
    EXPECT_DOUBLE_EQ(blank.gross, 300);
    EXPECT_DOUBLE_EQ(blank.pm_monthly_fixed, 1000);
}

TEST(Totals, AllTimeCarriesTwelveMonthsOfTheCurrentYear) {
    ModelDb db;
    auto p = db.property("Casa", {{"pm_mode", "fixed_monthly"}, {"pm_fixed_monthly", 100}});
    for (const char* d : {"2019-01-01", "2021-05-05", "2024-12-31"}) db.booking(p, plain(100, d));
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    EXPECT_DOUBLE_EQ(totals(snap, period("Casa", "Tutti", "")).pm_monthly_fixed, 1200);
    EXPECT_DOUBLE_EQ(totals(snap, {}).pm_monthly_fixed, 1200);
}

TEST(Totals, PropertyWithoutOwnRowTakesGlobalModeAndAmount) {
    ModelDb db;
    db.global("pm_mode", "fixed_monthly");
    db.global("pm_fixed_monthly", 50);
    db.property("Senza", {}, false);
    db.property("Con", {{"pm_mode", "percentage"}, {"pm_fixed_monthly", 999}});
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    EXPECT_DOUBLE_EQ(pm_monthly_fixed_total(snap, period("Senza", "Tutti", "2024")), 600);
    EXPECT_DOUBLE_EQ(pm_monthly_fixed_total(snap, period(ALL, "Tutti", "2024")), 600);
}

TEST(Totals, ExpensesOfChosenPropertyOnlyGeneralOnlyForAll) {
    ModelDb db;
    auto a = db.property("A", plain_settings);
    auto b = db.property("B", plain_settings);
    db.expense(a, "2024-01-01", 1, "owner");
    db.expense(b, "2024-01-01", 2, "owner");
    db.expense(Value(), "2024-01-01", 4, "owner");
    db.expense(Value(), "2024-01-01", 8, "PM");
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    EXPECT_DOUBLE_EQ(totals(snap, period("A", "Tutti", "")).expenses, 1);
    EXPECT_DOUBLE_EQ(totals(snap, period("B", "Tutti", "")).expenses, 2);
    PeriodTotals all = totals(snap, period(ALL, "Tutti", ""));
    EXPECT_DOUBLE_EQ(all.owner_expenses, 7);
    EXPECT_DOUBLE_EQ(all.pm_expenses, 8);
    EXPECT_DOUBLE_EQ(all.pm_percentage_reduction, 0);  // general: no reduction
    EXPECT_DOUBLE_EQ(all.final, all.net + 8 - 7);
}

TEST(Totals, ReductionUsesEachPropertysPercentAndIsCapped) {
    ModelDb db;
    auto a = db.property("A", {{"platform", 0}, {"cedolare", 0}, {"pm", 10}});
    auto b = db.property("B", {{"platform", 0}, {"cedolare", 0}, {"pm", 50}});
    auto c = db.property("C", {{"pm_mode", "fixed_booking"}, {"pm", 30}});
    db.booking(a, plain(1000, "2024-01-01"));  // pm_percentage 100
    db.expense(a, "2024-01-02", 100, "pm");    // R 10
    db.expense(b, "2024-01-02", 100, "Pm");    // R 50
    db.expense(c, "2024-01-02", 100, "pm");    // mode without percentage: no R
    db.expense(a, "2024-01-02", 100, " pm");   // the owner's
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    PeriodTotals all = totals(snap, {});
    EXPECT_DOUBLE_EQ(all.pm_percentage_reduction, 60);
    EXPECT_DOUBLE_EQ(all.pm_percentage, 40);
    EXPECT_DOUBLE_EQ(all.pm_expenses, 300);
    EXPECT_DOUBLE_EQ(all.owner_expenses, 100);

    // R above the summed percentage fees is held at that sum.
    db.expense(b, "2024-01-03", 1000, "pm");
    Snapshot more = Snapshot::load(db.store(), TODAY);
    PeriodTotals capped = totals(more, {});
    EXPECT_DOUBLE_EQ(capped.pm_percentage_gross, 100);
    EXPECT_DOUBLE_EQ(capped.pm_percentage_reduction, 100);
    EXPECT_DOUBLE_EQ(capped.pm_percentage, 0);
    EXPECT_DOUBLE_EQ(capped.net, 900 + 100);
    // For B alone there is no percentage fee, so nothing is reduced.
    EXPECT_DOUBLE_EQ(totals(more, period("B", "Tutti", "")).pm_percentage_reduction, 0);
}

TEST(Totals, PAbovePmCleanGross) {
    ModelDb db;
    auto a = db.property("A", {{"platform", 0}, {"cedolare", 0}, {"pm", 10}});
    db.booking(a, plain(1000, "2024-01-01"));
    db.expense(a, "2024-01-02", 500, "pm");
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    PeriodTotals t = totals(snap, {});
    // pm 100, R 50: pm_clean_gross 50, below P 500.
    expect_totals(
        t,
        {{"pm_clean_gross", 50}, {"pm_clean", 0}, {"pm_final", 0}, {"net", 950}, {"final", 1450}});
}

TEST(Totals, DeletedOrGeneralChoiceMeansEveryProperty) {
    ModelDb db;
    auto a = db.property("A", plain_settings);
    auto gone = db.property("Vecchia", plain_settings);
    db.booking(a, plain(100, "2024-01-01"));
    auto orphan = db.booking(gone, plain(50, "2024-01-01"));
    db.expense(gone, "2024-01-01", 5, "owner");
    db.store().run("DELETE FROM properties WHERE id = ?", {gone});
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    auto j_all = to_json(totals(snap, {}));
    for (const char* choice : {"Vecchia", GENERAL, ""})
        EXPECT_EQ(to_json(totals(snap, period(choice, "Tutti", ""))), j_all) << choice;
    EXPECT_DOUBLE_EQ(totals(snap, {}).gross, 150);
    auto rows = filtered_bookings(snap, {});
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_NE(rows[0]->imm, nullptr);
    EXPECT_EQ(*rows[0]->imm, "A");
    EXPECT_EQ(rows[1]->id, orphan);
    EXPECT_EQ(rows[1]->imm, nullptr);
}

// Two apartments of one name are both in the map, each under its shown
// name: every one's monthly fee counts in the total of all, and each is
// chosen alone; the plain shared name still finds the one read last.
TEST(Totals, DuplicateNamesEachCountAndEachCanBeChosen) {
    ModelDb db;
    auto first = db.property("Casa", {{"pm_mode", "fixed_monthly"}, {"pm_fixed_monthly", 10}});
    auto second = db.property("Casa", {{"pm_mode", "fixed_monthly"}, {"pm_fixed_monthly", 20}});
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    EXPECT_EQ(snap.prop_map.size(), 2u);
    const std::string one = "Casa (#" + std::to_string(first) + ")";
    const std::string two = "Casa (#" + std::to_string(second) + ")";
    EXPECT_EQ(snap.prop_map.find(one), first);
    EXPECT_EQ(snap.prop_map.find(two), second);
    EXPECT_DOUBLE_EQ(pm_monthly_fixed_total(snap, period(ALL, "1", "2024")), 30);
    EXPECT_DOUBLE_EQ(pm_monthly_fixed_total(snap, period(one, "1", "2024")), 10);
    EXPECT_DOUBLE_EQ(pm_monthly_fixed_total(snap, period(two, "1", "2024")), 20);
    auto mapped = snap.prop_map.find("Casa");
    ASSERT_TRUE(mapped);
    EXPECT_EQ(*mapped, second);
    EXPECT_DOUBLE_EQ(pm_monthly_fixed_total(snap, period("Casa", "1", "2024")), 20);
}

TEST(FilteredExpenseRows, DayDescendingWhateverTheFormThenIdDescending) {
    ModelDb db;
    auto a = db.property("A", plain_settings);
    auto e1 = db.expense(a, "2024-03-01", 1);
    auto e2 = db.expense(a, "2024-03-05", 1);
    auto e3 = db.expense(a, "2024-03-01", 1);
    auto e4 = db.expense(Value(), "2024-03-09", 1);
    auto e5 = db.expense(a, "", 1);
    auto e6 = db.expense(a, "2024-04-01", 1);
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    auto order = [](const std::vector<const ExpenseRec*>& rows) {
        std::vector<std::int64_t> out;
        for (const auto* r : rows) out.push_back(r->id);
        return out;
    };
    EXPECT_EQ(order(filtered_expense_rows(snap, period(ALL, "3", "2024"))),
              (std::vector<std::int64_t>{e4, e2, e3, e1, e5}));
    EXPECT_EQ(order(filtered_expense_rows(snap, period("A", "Tutti", ""))),
              (std::vector<std::int64_t>{e6, e2, e3, e1, e5}));
    auto rows = filtered_expense_rows(snap, period(ALL, "3", "2024"));
    EXPECT_EQ(rows[0]->imm, nullptr);
    ASSERT_NE(rows[1]->imm, nullptr);
    EXPECT_EQ(*rows[1]->imm, "A");
    // Days in the day/month/year form among the others, by day.
    auto e7 = db.expense(a, "06/03/2024", 1);
    auto e8 = db.expense(a, "2024-03-10", 1);
    Snapshot again = Snapshot::load(db.store(), TODAY);
    EXPECT_EQ(order(filtered_expense_rows(again, period(ALL, "3", "2024"))),
              (std::vector<std::int64_t>{e8, e4, e7, e2, e3, e1, e5}));
}

TEST(Totals, SumsOfBookingFigures) {
    ModelDb db;
    auto p = db.property("P", {{"booking_platform", 16},
                               {"pm", 10},
                               {"cedolare", 21},
                               {"cleaning", 40},
                               {"city_tax_pppn", 1.5},
                               {"tax_max_nights", 3},
                               {"pm_mode", "percentage_fixed_booking"},
                               {"pm_basis", "minus_both"},
                               {"pm_fixed_booking", 25}});
    Cols b = {{"platform", "Booking"},    {"gross", 800},        {"checkin", "2024-05-01"},
              {"checkout", "2024-05-06"}, {"adults_taxable", 2}, {"minors_taxable", 1},
              {"minors_exempt", 1}};
    db.booking(p, b);
    b.push_back({"manual_pm", 50});
    db.booking(p, b);
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    PeriodTotals t = totals(snap, period("P", "5", "2024"));
    expect_totals(t, {{"gross", 1600},
                      {"city_tax", 27},
                      {"platform", 251.68},
                      {"cedolare", 330.33},
                      {"cleaning", 80},
                      {"pm_booking_fixed", 50},
                      {"pm_percentage_gross", 99.099},
                      {"pm_percentage", 99.099},
                      {"pm", 74.5495 + 50},
                      {"pm_clean", 114.5495 + 90},
                      {"net", 380.9455 + 405.495},
                      {"final", 380.9455 + 405.495}});
    std::vector<std::string> keys;
    for (const auto& [k, v] : fields(t)) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"gross",
                                              "city_tax",
                                              "platform",
                                              "cedolare",
                                              "extra",
                                              "cleaning",
                                              "pm_booking_fixed",
                                              "pm_monthly_fixed",
                                              "pm_percentage_gross",
                                              "pm_percentage_reduction",
                                              "pm_percentage",
                                              "pm",
                                              "pm_clean_gross",
                                              "pm_clean",
                                              "pm_final",
                                              "net",
                                              "owner_expenses",
                                              "pm_expenses",
                                              "expenses",
                                              "final"}));
}

}  // namespace
}  // namespace rr

namespace rr {
namespace {

// The period tests written out plainly, to check the indexed selection.
bool passes(const std::optional<Date>& d, const PeriodFilter& f, const Date& today) {
    if (!d) return true;
    if (!trim(f.year).empty()) {
        auto y = reads_whole(f.year);
        if (d->year != (y ? *y : today.year)) return false;
    }
    if (f.month != "Tutti") {
        auto m = reads_whole(f.month);
        if (d->month != (m ? *m : today.month)) return false;
    }
    return true;
}

TEST(FilteredBookings, IndexedSelectionMatchesPlainScan) {
    test::ModelDb db;
    std::vector<std::int64_t> pids = {db.property("A"), db.property("B"), db.property("C")};
    const char* dates[] = {"2023-01-05", "",           "05/01/2024", "2024-02-30", "2024-1-9",
                           "2024-12-31", "31/12/2023", "x",          "2025-06-01", "2024-06-15"};
    const char* statuses[] = {"", "Cancelled", "pending"};
    for (int i = 0; i < 120; ++i) {
        std::int64_t pid = i % 7 == 0 ? 999 : pids[static_cast<std::size_t>(i) % 3];
        db.booking(pid, {{"gross", 10 + i},
                         {"checkin", dates[(i * 7) % 10]},
                         {"external_status", statuses[i % 11 == 0 ? 1 : (i % 2) * 2]}});
        db.expense(i % 5 == 0 ? Value() : Value(pids[static_cast<std::size_t>(i) % 3]),
                   dates[(i * 3) % 10], 1 + i, i % 2 ? "pm" : "owner");
    }
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    for (const char* prop : {ALL, "A", "C", "Z"}) {
        for (const char* month : {"Tutti", "1", "6", "12"}) {
            for (const char* year : {"", "2024", "2023", "20x4", "1999"}) {
                PeriodFilter f{prop, month, year};
                auto pid = prop_id(snap.prop_map, prop);
                std::vector<std::int64_t> want, got;
                for (const auto& b : snap.bookings)
                    if (!b.cancelled && (!pid || b.property_id == pid) &&
                        passes(parse_date(b.checkin), f, TODAY))
                        want.push_back(b.id);
                for (const auto* b : filtered_bookings(snap, f)) got.push_back(b->id);
                EXPECT_EQ(got, want) << prop << " " << month << " " << year;

                double owner = 0;
                for (const auto& e : snap.expenses)
                    if ((!pid || e.property_id == pid) && !e.by_pm &&
                        passes(parse_date(e.date), f, TODAY))
                        owner += e.amount;
                EXPECT_DOUBLE_EQ(totals(snap, f).owner_expenses, owner)
                    << prop << " " << month << " " << year;
            }
        }
    }
}

}  // namespace
}  // namespace rr
