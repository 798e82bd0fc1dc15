#include "model/city_tax_returns.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/clock.h"
#include "model/bin_records.h"
#include "model/model_fixture.h"
#include "model/report_docs.h"
#include "model/totals.h"
#include "reports/csv/csv_export.h"

namespace rr {
namespace {

using test::Cols;

// An apartment at 2.50 per person and night, at most 5 nights taxed.
struct Db : test::ModelDb {
    std::int64_t apt = property("Attico Navigli", {{"city_tax_pppn", 2.5}, {"tax_max_nights", 5}});

    std::int64_t stay(const std::string& in, const std::string& out, int adults, int minors_exempt,
                      const char* by = "manager") {
        return booking(apt, {{"platform", "Booking"},
                             {"checkin", in},
                             {"checkout", out},
                             {"gross", 500.0},
                             {"adults_taxable", adults},
                             {"minors_exempt", minors_exempt},
                             {"guests", adults + minors_exempt},
                             {"city_tax_collected_by", by}});
    }

    CityTaxReturn ret(int year) {
        Snapshot snap = Snapshot::load(store());
        return city_tax_return(snap, city_tax_payments(store(), apt, year), apt, year);
    }
};

struct StayCase {
    const char* name;
    const char* checkin;
    const char* checkout;
    int adults;
    int minors_exempt;
    const char* by;
    int period;  // the quarter it must count in
    std::int64_t paying, exempt, portal;
    double tax_manager, tax_portal;
};

class OneStay : public ::testing::TestWithParam<StayCase> {};

TEST_P(OneStay, CountsInItsQuarterOnly) {
    const StayCase& c = GetParam();
    Db db;
    db.stay(c.checkin, c.checkout, c.adults, c.minors_exempt, c.by);
    CityTaxReturn r = db.ret(2026);
    ASSERT_EQ(r.periods.size(), 4u);
    EXPECT_EQ(r.terms.kind, TaxPeriodKind::quarterly);
    for (const PeriodReturn& p : r.periods) {
        SCOPED_TRACE(p.period);
        const bool here = p.period == c.period;
        EXPECT_EQ(p.paying_presences, here ? c.paying : 0);
        EXPECT_EQ(p.exempt_presences, here ? c.exempt : 0);
        EXPECT_EQ(p.portal_presences, here ? c.portal : 0);
        EXPECT_DOUBLE_EQ(p.tax_manager, here ? c.tax_manager : 0);
        EXPECT_DOUBLE_EQ(p.tax_portal, here ? c.tax_portal : 0);
        EXPECT_DOUBLE_EQ(p.tax_due(), here ? c.tax_manager + c.tax_portal : 0);
        EXPECT_EQ(p.stays.size(), here ? 1u : 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneStay,
    ::testing::Values(
        // 7 nights, 5 taxed: 2 adults pay 10 presences, the 2 nights past the
        // cap are 4 exempt presences.
        StayCase{"over_the_cap", "2026-05-01", "2026-05-08", 2, 0, "manager", 2, 10, 4, 0, 25.0, 0},
        // 3 nights, 2 adults and a child under the exempt age.
        StayCase{"minor_exempt", "2026-08-10", "2026-08-13", 2, 1, "manager", 3, 6, 3, 0, 15.0, 0},
        // Collected by the portal: its presences apart, nothing the manager owes.
        StayCase{"portal", "2026-11-02", "2026-11-04", 2, 1, "portal", 4, 0, 0, 4, 0, 10.0},
        // Counted in the quarter of its check-in with all four nights.
        StayCase{"across_quarters", "2026-03-30", "2026-04-03", 1, 0, "manager", 1, 4, 0, 0, 10.0,
                 0},
        // The cap and an exempt child together: 6 nights, 5 taxed.
        StayCase{"cap_and_child", "2026-12-26", "2027-01-01", 1, 1, "manager", 4, 5, 7, 0, 12.5,
                 0}),
    [](const ::testing::TestParamInfo<StayCase>& i) { return std::string(i.param.name); });

TEST(CityTaxReturn, TwoPaymentsLeaveTheBalanceAndMarkTheDeadline) {
    Db db;
    db.stay("2026-05-01", "2026-05-08", 2, 0);  // 25.00
    db.stay("2026-06-10", "2026-06-12", 2, 0);  // 10.00
    db.stay("2026-06-20", "2026-06-22", 2, 0, "portal");
    add_city_tax_payment(db.store(), {db.apt, 2026, 2, "2026-07-10", 20.0, "F24 1"});
    add_city_tax_payment(db.store(), {db.apt, 2026, 2, "2026-07-12", 5.5, " PagoPA 2 "});
    add_city_tax_payment(db.store(), {db.apt, 2026, 3, "2026-10-01", 1.0, ""});
    add_city_tax_payment(db.store(), {db.apt, 2025, 2, "2025-07-01", 99.0, ""});

    CityTaxReturn r = db.ret(2026);
    const PeriodReturn& q2 = r.periods[1];
    EXPECT_EQ(iso_date(q2.from), "2026-04-01");
    EXPECT_EQ(iso_date(q2.to), "2026-06-30");
    EXPECT_EQ(iso_date(q2.due_on), "2026-07-15");
    EXPECT_DOUBLE_EQ(q2.tax_manager, 35.0);
    EXPECT_DOUBLE_EQ(q2.tax_portal, 10.0);
    ASSERT_EQ(q2.payments.size(), 2u);
    EXPECT_EQ(q2.payments[1].reference, "PagoPA 2");
    EXPECT_DOUBLE_EQ(q2.paid, 25.5);
    EXPECT_DOUBLE_EQ(q2.balance(), 9.5);
    EXPECT_FALSE(q2.overdue(Date{2026, 7, 15}));
    EXPECT_TRUE(q2.overdue(Date{2026, 7, 16}));
    // Overpaid periods are never late.
    EXPECT_DOUBLE_EQ(r.periods[2].balance(), -1.0);
    EXPECT_FALSE(r.periods[2].overdue(Date{2027, 1, 1}));
    // Settled exactly.
    add_city_tax_payment(db.store(), {db.apt, 2026, 2, "2026-07-20", 9.5, ""});
    EXPECT_FALSE(db.ret(2026).periods[1].overdue(Date{2027, 1, 1}));
}

TEST(CityTaxReturn, PeriodKindsNumberTheYearAndDueDaysMoveTheDeadline) {
    struct Case {
        const char* code;
        int periods;
        int period;
        const char* from;
        const char* to;
        int due_days;
        const char* due_on;
    };
    const Case cases[] = {
        {"monthly", 12, 2, "2028-02-01", "2028-02-29", 16, "2028-03-16"},
        {"quarterly", 4, 4, "2026-10-01", "2026-12-31", 15, "2027-01-15"},
        {"half-yearly", 2, 2, "2026-07-01", "2026-12-31", 0, "2026-12-31"},
        {"yearly", 1, 1, "2026-01-01", "2026-12-31", 30, "2027-01-30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Db db;
        db.store().run("UPDATE properties SET city_tax_period = ?, city_tax_due_days = ?",
                       {c.code, c.due_days});
        const int year = std::stoi(std::string(c.from).substr(0, 4));
        CityTaxReturn r = db.ret(year);
        EXPECT_STREQ(tax_period_code(r.terms.kind), c.code);
        ASSERT_EQ(static_cast<int>(r.periods.size()), c.periods);
        const PeriodReturn& p = r.periods[static_cast<std::size_t>(c.period - 1)];
        EXPECT_EQ(iso_date(p.from), c.from);
        EXPECT_EQ(iso_date(p.to), c.to);
        EXPECT_EQ(iso_date(p.due_on), c.due_on);
        EXPECT_THROW(add_city_tax_payment(db.store(), {db.apt, year, c.periods + 1, c.from, 1, ""}),
                     std::invalid_argument);
        EXPECT_NO_THROW(add_city_tax_payment(db.store(), {db.apt, year, c.periods, c.from, 1, ""}));
    }
}

TEST(CityTaxReturn, NewColumnsTakeTheirDefaults) {
    Db db;
    db.stay("2026-01-10", "2026-01-12", 1, 0);
    Row p = *db.store().one("SELECT city_tax_period, city_tax_due_days FROM properties");
    EXPECT_EQ(p["city_tax_period"].text(), "quarterly");
    EXPECT_EQ(p["city_tax_due_days"].as_int(), 15);
    db.booking(db.apt, {{"checkin", "2026-01-01"}});
    for (const Row& b : db.store().all("SELECT city_tax_collected_by FROM bookings"))
        EXPECT_EQ(b.at(0).text(), "manager");
    // A value nobody wrote reads as the defaults.
    CityTaxTerms t = city_tax_terms(Row());
    EXPECT_EQ(t.kind, TaxPeriodKind::quarterly);
    EXPECT_EQ(t.due_days, 15);
}

TEST(CityTaxReturn, APaymentKeepsItsMonthsWhenTheKindChanges) {
    Db db;
    add_city_tax_payment(db.store(), {db.apt, 2026, 3, "2026-10-05", 12.0, ""});  // Q3
    db.store().run("UPDATE properties SET city_tax_period = 'monthly'");
    CityTaxReturn monthly = db.ret(2026);
    EXPECT_EQ(monthly.periods[6].payments.size(), 1u);  // July, the quarter's first month
    db.store().run("UPDATE properties SET city_tax_period = 'half-yearly'");
    EXPECT_DOUBLE_EQ(db.ret(2026).periods[1].paid, 12.0);
}

TEST(CityTaxPayment, DeletedPaymentGoesToTheBinAndComesBack) {
    Db db;
    std::int64_t id = add_city_tax_payment(db.store(), {db.apt, 2026, 1, "2026-04-10", 7.5, "R1"});
    rr::set_clock_local(2026, 4, 11, 9, 0, 0);
    EXPECT_TRUE(delete_city_tax_payment(db.store(), id));
    EXPECT_FALSE(delete_city_tax_payment(db.store(), id));
    EXPECT_TRUE(city_tax_payments(db.store(), db.apt, 2026).empty());
    auto entries = bin_entries(db.store());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind_text, "Versamento imposta di soggiorno");
    EXPECT_EQ(entries[0].description, "Attico Navigli - 2026-04-10 - 7,50 € - R1");
    EXPECT_EQ(bin_restore(db.store(), entries).restored, 1);
    auto back = city_tax_payments(db.store(), db.apt, 2026);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].id, id);
    EXPECT_DOUBLE_EQ(back[0].amount, 7.5);
    rr::reset_clock();
}

TEST(CityTaxPayment, RefusesWhatIsNoPayment) {
    Db db;
    EXPECT_THROW(add_city_tax_payment(db.store(), {db.apt + 9, 2026, 1, "2026-04-10", 1, ""}),
                 std::invalid_argument);
    EXPECT_THROW(add_city_tax_payment(db.store(), {db.apt, 2026, 0, "2026-04-10", 1, ""}),
                 std::invalid_argument);
    EXPECT_THROW(add_city_tax_payment(db.store(), {db.apt, 2026, 1, "2026-02-30", 1, ""}),
                 std::invalid_argument);
    EXPECT_THROW(add_city_tax_payment(db.store(), {db.apt, 2026, 1, "2026-04-10", 0, ""}),
                 std::invalid_argument);
    EXPECT_THROW(add_city_tax_payment(db.store(), {db.apt, 2026, 1, "2026-04-10", -5, ""}),
                 std::invalid_argument);
    EXPECT_TRUE(city_tax_payments(db.store(), std::nullopt, 2026).empty());
}

TEST(CityTaxPayment, AmountInTheItalianOrThePlainForm) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"1234.56", 1234.56},
        {"1234,56", 1234.56},
        {"1.234,56", 1234.56},
        {"12.345.678,9", 12345678.9},
        {"1.234,56 €", 1234.56},
        {" 80 ", 80.0},
        {"0,5", 0.5},
        {"1.234", std::nullopt},
        {"1.2345", std::nullopt},
        {"1,234.56", std::nullopt},
        {"12.34,5", std::nullopt},
        {"1.23.456,00", std::nullopt},
        {"1,2,3", std::nullopt},
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"1e3", std::nullopt},
        {",5", std::nullopt},
        {"5,", 5.0},
        {"0,001", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = read_payment_amount(c.text);
        ASSERT_EQ(v.has_value(), c.value.has_value());
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.value);
        }
    }
}

// The statement of each quarter's bookings and the worksheet's quarter come
// from the same figures: sums of the statement's own columns.
TEST(CityTaxDeclaration, QuartersEqualTheStatementOfTheSameStays) {
    Db db;
    db.store().run("UPDATE properties SET address = 'Via Roma 1', city = 'Milano', cin = ''");
    std::int64_t other = db.property("Bilocale Brera", {{"city_tax_pppn", 1.75}});
    db.stay("2026-01-05", "2026-01-12", 2, 1);
    db.stay("2026-03-30", "2026-04-03", 3, 0);
    db.stay("2026-05-01", "2026-05-04", 1, 2);
    db.stay("2026-05-20", "2026-05-21", 2, 0, "portal");
    db.stay("2026-09-09", "2026-09-19", 4, 0);
    db.booking(db.apt, {{"checkin", "2026-10-01"},
                        {"checkout", "2026-10-04"},
                        {"guests", 3},
                        {"city_tax", 4.99}});  // tax typed by hand
    db.booking(db.apt, {{"checkin", "2026-12-30"},
                        {"checkout", "2027-01-02"},
                        {"adults_taxable", 1},
                        {"external_status", "cancelled"}});
    db.booking(other,
               {{"checkin", "2026-02-01"}, {"checkout", "2026-02-03"}, {"adults_taxable", 2}});
    db.booking(db.apt,
               {{"checkin", "2025-12-30"}, {"checkout", "2026-01-02"}, {"adults_taxable", 1}});

    Snapshot snap = Snapshot::load(db.store());
    auto decl = city_tax_declaration(snap, city_tax_payments(db.store(), std::nullopt, 2026), 2026);
    ASSERT_EQ(decl.size(), 2u);
    const CityTaxDeclaration& d = decl[0];
    EXPECT_EQ(d.property, "Attico Navigli");
    EXPECT_EQ(d.comune, "Milano");
    EXPECT_EQ(d.cin, "");
    double all_tax = d.portal_tax;
    for (int q = 1; q <= 4; ++q) {
        SCOPED_TRACE(q);
        std::int64_t paying = 0, exempt = 0, portal = 0;
        double tax = 0;
        for (int m = (q - 1) * 3 + 1; m <= q * 3; ++m) {
            for (const BookingRec* b : filtered_bookings(
                     snap, PeriodFilter{"Attico Navigli", std::to_string(m), "2026"})) {
                const BookingFigures& f = b->figures;
                if (b->city_tax_by_portal) {
                    portal += f.taxable_nights * f.taxable_guests;
                    continue;
                }
                paying += f.taxable_nights * f.taxable_guests;
                exempt += (f.minors_exempt + f.other_exempt) * f.nights +
                          (f.nights - f.taxable_nights) * f.taxable_guests;
                tax += f.city_tax;
            }
        }
        const DeclarationQuarter& dq = d.quarters[static_cast<std::size_t>(q - 1)];
        EXPECT_EQ(dq.quarter, q);
        EXPECT_DOUBLE_EQ(dq.tariff, 2.5);
        EXPECT_EQ(dq.paying_presences, paying);
        EXPECT_EQ(dq.exempt_presences, exempt);
        EXPECT_EQ(dq.reduced_presences, 0);
        EXPECT_DOUBLE_EQ(dq.tax, cents(tax));
        all_tax += dq.tax;
        if (q == 2) {
            EXPECT_EQ(d.portal_presences, portal);
        }
    }
    // And the year's statement file totals the same.
    CityTaxCsv statement = city_tax_csv(snap, PeriodFilter{"Attico Navigli", "Tutti", "2026"});
    EXPECT_DOUBLE_EQ(cents(statement.total), cents(all_tax));
    // The return's periods too.
    CityTaxReturn r = city_tax_return(snap, {}, db.apt, 2026);
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(r.periods[q].paying_presences, d.quarters[q].paying_presences);
        EXPECT_EQ(r.periods[q].exempt_presences, d.quarters[q].exempt_presences);
        EXPECT_DOUBLE_EQ(r.periods[q].tax_manager, d.quarters[q].tax);
    }
    // The booking without guest counts is to be checked; the typed tax is used.
    ASSERT_EQ(d.to_check.size(), 1u);
    EXPECT_NE(d.to_check[0].find("Prenotazione "), std::string::npos);
    EXPECT_DOUBLE_EQ(d.quarters[3].tax, 4.99);
}

TEST(CityTaxDeclaration, AYearWithoutStaysIsStillADeclarationOfZeros) {
    Db db;
    db.store().run("UPDATE properties SET cin = 'IT015146C2ABCDEF12'");
    db.property("Bilocale Brera");  // no rate at all, no stays: nothing to check
    db.stay("2026-05-01", "2026-05-08", 2, 0);
    Snapshot snap = Snapshot::load(db.store());
    auto decl = city_tax_declaration(snap, {}, 2025);
    ASSERT_EQ(decl.size(), 2u);
    EXPECT_EQ(decl[0].property, "Attico Navigli");
    EXPECT_EQ(decl[1].property, "Bilocale Brera");
    for (const CityTaxDeclaration& d : decl) {
        for (const DeclarationQuarter& q : d.quarters) {
            EXPECT_EQ(q.paying_presences, 0);
            EXPECT_EQ(q.exempt_presences, 0);
            EXPECT_DOUBLE_EQ(q.tax, 0);
        }
        EXPECT_TRUE(d.payments.empty());
        EXPECT_TRUE(d.to_check.empty());
    }
    auto j = to_json(decl);
    EXPECT_EQ(j[0]["cin"], "IT015146C2ABCDEF12");
    EXPECT_TRUE(j[1]["cin"].is_null());
    EXPECT_EQ(j[1]["quarters"].size(), 4u);
}

TEST(CityTaxDeclaration, StaysWithoutARateAreToCheck) {
    Db db;
    std::int64_t bare = db.property("Bilocale Brera");
    db.booking(bare,
               {{"checkin", "2026-02-01"}, {"checkout", "2026-02-03"}, {"adults_taxable", 2}});
    Snapshot snap = Snapshot::load(db.store());
    auto decl = city_tax_declaration(snap, {}, 2026);
    ASSERT_EQ(decl.size(), 2u);
    EXPECT_TRUE(decl[0].to_check.empty());
    ASSERT_EQ(decl[1].to_check.size(), 1u);
    EXPECT_NE(decl[1].to_check[0].find("senza tariffa"), std::string::npos);
    EXPECT_EQ(decl[1].quarters[0].paying_presences, 4);
}

}  // namespace
}  // namespace rr
