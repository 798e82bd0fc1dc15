#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "store/store.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

using json = nlohmann::ordered_json;
using Result = test::RunResult;

// Attico: 2.50 a night, at most 5 nights; Bilocale: no rate, monthly.
class CityTaxCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        Store s(Store::default_file());
        s.run(
            "INSERT INTO properties (name, address, city, cin) VALUES "
            "('Attico Navigli', 'Via Roma 1', 'Milano', 'IT015146C2ABCDEF12')");
        attico = s.last_insert_id();
        s.run(
            "INSERT INTO property_settings (property_id, city_tax_pppn, tax_max_nights) "
            "VALUES (?, 2.5, 5)",
            {attico});
        s.run(
            "INSERT INTO properties (name, city, city_tax_period, city_tax_due_days) VALUES "
            "('Bilocale Brera', 'Milano', 'monthly', 16)");
        bilocale = s.last_insert_id();
        auto stay = [&](std::int64_t p, const char* in, const char* out, int adults, int exempt,
                        const char* by) {
            s.run(
                "INSERT INTO bookings (property_id, platform, checkin, checkout, adults_taxable, "
                "minors_exempt, guests, city_tax_collected_by) VALUES (?, 'Airbnb', ?, ?, ?, ?, "
                "?, ?)",
                {p, in, out, adults, exempt, adults + exempt, by});
        };
        stay(attico, "2026-03-30", "2026-04-03", 1, 0, "manager");  // Q1: 4 presences, 10.00
        stay(attico, "2026-05-01", "2026-05-08", 2, 1, "manager");  // Q2: 10 + 4 + 7, 25.00
        stay(attico, "2026-06-01", "2026-06-03", 2, 0, "portal");   // Q2 portal: 4, 10.00
    }

    Result run(const std::vector<std::string>& args) { return test::run_binary(args, home); }

    test::TempDir home;
    test::ScopedEnv env{"LOCALAPPDATA", home.path().string()};
    std::int64_t attico = 0, bilocale = 0;
};

TEST_F(CityTaxCommand, PaymentsAndTheReturnOfEachQuarter) {
    Result p1 =
        run({"city-tax", "pay", "--property", "Attico Navigli", "--year", "2026", "--period", "2",
             "--date", "2026-07-10", "--amount", "1.020,50", "--reference", "F24 luglio"});
    ASSERT_EQ(p1.status, 0) << p1.err;
    json paid = json::parse(p1.out);
    EXPECT_EQ(paid["amount"], 1020.5);
    EXPECT_EQ(paid["date"], "2026-07-10");
    EXPECT_EQ(paid["period"], 2);
    Result p2 = run({"city-tax", "pay", "--property", "Attico Navigli", "--year", "2026",
                     "--period", "2", "--date", "2026-07-01", "--amount", "4.5"});
    ASSERT_EQ(p2.status, 0) << p2.err;

    Result r = run({"city-tax", "--property", "Attico Navigli", "--year", "2026"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["property"], "Attico Navigli");
    EXPECT_EQ(j["year"], 2026);
    EXPECT_EQ(j["period_kind"], "quarterly");
    ASSERT_EQ(j["periods"].size(), 4u);
    const json q1 = j["periods"][0];
    EXPECT_EQ(q1["from"], "2026-01-01");
    EXPECT_EQ(q1["to"], "2026-03-31");
    EXPECT_EQ(q1["due_on"], "2026-04-15");
    EXPECT_EQ(q1["paying_presences"], 4);
    EXPECT_EQ(q1["tax_manager"], 10.0);
    EXPECT_EQ(q1["balance"], 10.0);
    const json expected_q2 = json::parse(R"({
        "period": 2, "from": "2026-04-01", "to": "2026-06-30", "due_on": "2026-07-15",
        "paying_presences": 10, "exempt_presences": 11, "portal_presences": 4,
        "tax_due": 35.0, "tax_manager": 25.0, "tax_portal": 10.0,
        "payments": [{"date": "2026-07-01", "amount": 4.5, "reference": ""},
                     {"date": "2026-07-10", "amount": 1020.5, "reference": "F24 luglio"}],
        "paid": 1025.0, "balance": -1000.0})");
    EXPECT_EQ(j["periods"][1], expected_q2);
    EXPECT_EQ(j["periods"][3]["due_on"], "2027-01-15");

    Result one =
        run({"city-tax", "--property", "Attico Navigli", "--year", "2026", "--period", "2"});
    ASSERT_EQ(one.status, 0) << one.err;
    const json jo = json::parse(one.out);
    ASSERT_EQ(jo["periods"].size(), 1u);
    EXPECT_EQ(jo["periods"][0], expected_q2);
}

TEST_F(CityTaxCommand, ExitCodesOfTheContract) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err_start;
    };
    const std::vector<Case> cases = {
        {{"city-tax", "--property", "Nessuno", "--year", "2026"},
         1,
         "Immobile non trovato: Nessuno."},
        {{"city-tax", "--property", "Attico Navigli", "--year", "2026", "--period", "5"},
         2,
         "Periodo non valido: 5 (da 1 a 4"},
        {{"city-tax", "--property", "Bilocale Brera", "--year", "2026", "--period", "13"},
         2,
         "Periodo non valido: 13 (da 1 a 12"},
        {{"city-tax", "--property", "Attico Navigli", "--year", "2026", "--period", "0"},
         2,
         "Periodo non valido"},
        {{"city-tax", "--property", "Attico Navigli"}, 2, "Serve --year"},
        {{"city-tax", "--year", "2026"}, 2, "Serve --property"},
        {{"city-tax", "--property", "Attico Navigli", "--year", "duemila"}, 2, "Anno non valido"},
        {{"city-tax", "--property", "Attico Navigli", "--year", "2026", "--month", "1"},
         2,
         "Opzione sconosciuta: --month"},
        {{"city-tax", "pay", "--property", "Nessuno", "--year", "2026", "--period", "1", "--date",
          "2026-04-10", "--amount", "5"},
         1,
         "Immobile non trovato: Nessuno."},
        {{"city-tax", "pay", "--property", "Attico Navigli", "--year", "2026", "--period", "5",
          "--date", "2026-04-10", "--amount", "5"},
         2,
         "Periodo non valido: 5"},
        {{"city-tax", "pay", "--property", "Attico Navigli", "--year", "2026", "--period", "1",
          "--date", "10/04/2026", "--amount", "5"},
         2,
         "Data non valida"},
        {{"city-tax", "pay", "--property", "Attico Navigli", "--year", "2026", "--period", "1",
          "--date", "2026-04-10", "--amount", "-5"},
         2,
         "Importo non valido"},
        {{"city-tax", "pay", "--property", "Attico Navigli", "--year", "2026", "--period", "1",
          "--date", "2026-04-10"},
         2,
         "Serve --amount"},
        {{"city-tax", "declaration"}, 2, "Serve --year"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size() > 2 ? c.args[1] + " " + c.args[2] : c.args[0]);
        Result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err.rfind(c.err_start, 0), 0u) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    // None of the refused payments was written.
    Store s(Store::default_file());
    EXPECT_EQ(s.one("SELECT count(*) FROM city_tax_payments")->at(0).as_int(), 0);
}

TEST_F(CityTaxCommand, DeclarationOfTheYearPerApartmentInNameOrder) {
    ASSERT_EQ(run({"city-tax", "pay", "--property", "Attico Navigli", "--year", "2026", "--period",
                   "1", "--date", "2027-01-20", "--amount", "10"})
                  .status,
              0);
    Result r = run({"city-tax", "declaration", "--year", "2026"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    ASSERT_EQ(j.size(), 2u);
    const json expected_attico = json::parse(R"({
        "property": "Attico Navigli", "address": "Via Roma 1", "comune": "Milano",
        "cin": "IT015146C2ABCDEF12",
        "quarters": [
          {"quarter": 1, "tariff": 2.5, "paying_presences": 4, "exempt_presences": 0,
           "reduced_presences": 0, "tax": 10.0},
          {"quarter": 2, "tariff": 2.5, "paying_presences": 10, "exempt_presences": 11,
           "reduced_presences": 0, "tax": 25.0},
          {"quarter": 3, "tariff": 2.5, "paying_presences": 0, "exempt_presences": 0,
           "reduced_presences": 0, "tax": 0.0},
          {"quarter": 4, "tariff": 2.5, "paying_presences": 0, "exempt_presences": 0,
           "reduced_presences": 0, "tax": 0.0}],
        "payments": [{"date": "2027-01-20", "amount": 10.0, "reference": ""}],
        "portal_presences": 4, "portal_tax": 10.0, "to_check": []})");
    EXPECT_EQ(j[0], expected_attico);
    EXPECT_EQ(j[1]["property"], "Bilocale Brera");
    EXPECT_TRUE(j[1]["cin"].is_null());
    EXPECT_EQ(j[1]["to_check"], json::array());

    // A year without any stay still gives every apartment's zeros.
    Result empty = run({"city-tax", "declaration", "--year", "2019"});
    ASSERT_EQ(empty.status, 0) << empty.err;
    const json e = json::parse(empty.out);
    ASSERT_EQ(e.size(), 2u);
    for (const json& d : e) {
        ASSERT_EQ(d["quarters"].size(), 4u);
        for (const json& q : d["quarters"]) {
            EXPECT_EQ(q["paying_presences"], 0);
            EXPECT_EQ(q["tax"], 0.0);
        }
        EXPECT_EQ(d["payments"], json::array());
    }
}

}  // namespace
}  // namespace rr
