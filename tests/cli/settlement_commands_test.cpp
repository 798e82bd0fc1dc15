#include "cli/settlement_commands.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "model/rent_collection.h"
#include "model/snapshot.h"
#include "model/totals.h"
#include "store/store.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

using json = nlohmann::ordered_json;
using Result = test::RunResult;

class SettlementCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        Store s(Store::default_file());
        auto prop = [&](const std::string& name, int day, const char* cf) {
            s.run("INSERT INTO properties (name) VALUES (?)", {name});
            auto id = s.last_insert_id();
            s.run("INSERT INTO property_settings (property_id, pm, cedolare) VALUES (?, 20, 21)",
                  {id});
            s.run(
                "INSERT INTO owner_contracts (property_id, owner_name, fiscal_code, iban, "
                "payment_day, start_date, end_date) VALUES (?, 'Lucia Bianchi', ?, 'IT00', ?, "
                "'2025-01-01', '')",
                {id, cf, day});
            return id;
        };
        auto a = prop("Attico Navigli", 31, "BNCLCU70B41F205X");
        auto b = prop("Bilocale Brera", 12, "BNCLCU70B41F205X");
        s.run(
            "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross) "
            "VALUES (?, 'Airbnb', 'Ospite', '2026-04-03', '2026-04-06', 640.5), "
            "(?, 'Booking', 'Altro', '2026-04-10', '2026-04-12', 310.25)",
            {a, b});
    }

    Result run(const std::vector<std::string>& args) { return test::run_binary(args, home); }

    test::TempDir home;
    test::ScopedEnv env{"LOCALAPPDATA", home.path().string()};
};

const std::vector<std::string> CLOSE = {"settlement", "close", "--property", "Attico Navigli",
                                        "--month",    "4",     "--year",     "2026"};

TEST_F(SettlementCommands, CloseListPayAndWithholding) {
    Result c = run(CLOSE);
    ASSERT_EQ(c.status, 0) << c.err;
    const json closed = json::parse(c.out);
    EXPECT_EQ(closed["property"], "Attico Navigli");
    EXPECT_EQ(closed["owner"], "Lucia Bianchi");
    EXPECT_EQ(closed["month"], 4);
    EXPECT_EQ(closed["due_on"], "2026-05-31");
    EXPECT_TRUE(closed["paid_on"].is_null());
    EXPECT_EQ(closed["figures"].size(), 20u);
    {
        Store s(Store::default_file());
        EXPECT_EQ(closed["figures"],
                  to_json(totals(Snapshot::load(s), PeriodFilter{"Attico Navigli", "4", "2026"})));
    }
    EXPECT_EQ(closed["difference"], 0.0);

    Result again = run(CLOSE);
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "La liquidazione di Attico Navigli per 04/2026 è già chiusa.\n");
    EXPECT_TRUE(again.out.empty());

    Result open_pay = run({"settlement", "pay", "--property", "Bilocale Brera", "--month", "4",
                           "--year", "2026", "--date", "2026-05-10"});
    EXPECT_EQ(open_pay.status, 1);
    EXPECT_EQ(open_pay.err, "La liquidazione di Bilocale Brera per 04/2026 non è chiusa.\n");

    ASSERT_EQ(run({"settlement", "close", "--property", "Bilocale Brera", "--month", "4", "--year",
                   "2026"})
                  .status,
              0);
    Result paid = run({"settlement", "pay", "--property", "Bilocale Brera", "--month", "4",
                       "--year", "2026", "--date", "2099-06-01"});
    ASSERT_EQ(paid.status, 0) << paid.err;
    EXPECT_EQ(json::parse(paid.out)["paid_on"], "2099-06-01");
    Result twice = run({"settlement", "pay", "--property", "Bilocale Brera", "--month", "4",
                        "--year", "2026", "--date", "2099-06-02"});
    EXPECT_EQ(twice.status, 1);
    EXPECT_EQ(twice.err,
              "La liquidazione di Bilocale Brera per 04/2026 è già stata pagata il 01/06/2099.\n");

    // A booking added later moves the current figures, not the stored ones.
    {
        Store s(Store::default_file());
        s.run(
            "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross) "
            "SELECT id, 'Airbnb', 'Tardi', '2026-04-20', '2026-04-22', 200 FROM properties "
            "WHERE name = 'Attico Navigli'");
    }
    Result list = run({"settlements", "--year", "2026"});
    ASSERT_EQ(list.status, 0) << list.err;
    const json items = json::parse(list.out);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["property"], "Attico Navigli");
    EXPECT_EQ(items[0]["figures"], closed["figures"]);
    EXPECT_EQ(items[0]["difference"].get<double>(), items[0]["current"]["final"].get<double>() -
                                                        items[0]["figures"]["final"].get<double>());
    EXPECT_GT(items[0]["difference"].get<double>(), 0);
    EXPECT_EQ(items[1]["property"], "Bilocale Brera");
    EXPECT_EQ(json::parse(run({"settlements", "--year", "2025"}).out), json::array());

    EXPECT_EQ(json::parse(run({"withholding", "--year", "2026"}).out)["months"], json::array());
    // Paid in a later year: the tax belongs to the year of the payment.
    Result w = run({"withholding", "--year", "2099"});
    ASSERT_EQ(w.status, 0) << w.err;
    const json wj = json::parse(w.out);
    ASSERT_EQ(wj["months"].size(), 1u);
    EXPECT_EQ(wj["months"][0]["month"], "2099-06");
    EXPECT_EQ(wj["months"][0]["due_on"], "2099-07-16");
    EXPECT_EQ(wj["months"][0]["settlements"], 1);
    const json& brera = items[1]["figures"];
    EXPECT_EQ(wj["months"][0]["withheld"].get<double>(),
              withholding_on(brera["gross"].get<double>() - brera["city_tax"].get<double>()));
    EXPECT_EQ(wj["months"][0]["portal_withheld"].get<double>(), 0.0);
    EXPECT_EQ(wj["certification_due_on"], "2100-03-16");
    ASSERT_EQ(wj["owners"].size(), 1u);
    EXPECT_EQ(wj["owners"][0]["apartments"], json::array({"Bilocale Brera"}));
}

TEST_F(SettlementCommands, FaultsAndUsage) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err_start;
    } cases[] = {
        {{"settlement", "close", "--property", "Nessuno", "--month", "4", "--year", "2026"},
         1,
         "Immobile non trovato: Nessuno.\n"},
        {{"settlement", "close", "--property", "Tutti gli appartamenti", "--month", "4", "--year",
          "2026"},
         1,
         "Immobile non trovato: Tutti gli appartamenti.\n"},
        {{"settlement"}, 2, "Azione mancante"},
        {{"settlement", "open"}, 2, "Azione sconosciuta: open"},
        {{"settlement", "close", "--property", "Attico Navigli", "--year", "2026"}, 2, "Servono"},
        {{"settlement", "close", "--property", "Attico Navigli", "--month", "Tutti", "--year",
          "2026"},
         2,
         "Mese non valido: Tutti"},
        {{"settlement", "close", "--property", "Attico Navigli", "--month", "4", "--year", "2026",
          "--date", "2026-13-01"},
         2,
         "Data non valida"},
        {{"settlement", "pay", "--property", "Attico Navigli", "--month", "4", "--year", "2026",
          "--date", "31/02/2026"},
         2,
         "Data non valida"},
        {{"withholding"}, 2, "Serve --year"},
        {{"withholding", "--year", "abc"}, 2, "Anno non valido"},
        {{"settlements", "--month", "3"}, 2, "Opzione sconosciuta"},
    };
    for (const Case& c : cases) {
        Result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.size() << " " << r.err;
        EXPECT_EQ(r.err.rfind(c.err_start, 0), 0u) << r.err;
    }
    // Nothing was stored by any of them.
    EXPECT_EQ(json::parse(run({"settlements"}).out), json::array());

    Result help = run({"--help"});
    for (const char* cmd : {"rorora-rovorez settlement close|pay", "rorora-rovorez settlements",
                            "rorora-rovorez withholding"})
        EXPECT_NE(help.out.find(cmd), std::string::npos) << cmd;
}

TEST_F(SettlementCommands, PayBeforeTheClosingIsRefused) {
    ASSERT_EQ(run(CLOSE).status, 0);
    Result r = run({"settlement", "pay", "--property", "Attico Navigli", "--month", "4", "--year",
                    "2026", "--date", "2020-01-01"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("La data di pagamento non può precedere la chiusura", 0), 0u) << r.err;
}

TEST_F(SettlementCommands, AMonthClosedAndPaidInThePastKeepsItsDates) {
    std::vector<std::string> close = CLOSE;
    close.insert(close.end(), {"--date", "2026-05-02"});
    Result c = run(close);
    ASSERT_EQ(c.status, 0) << c.err;
    const json closed = json::parse(c.out);
    EXPECT_EQ(closed["closed_at"].get<std::string>().substr(0, 11), "2026-05-02T");
    const json& f = closed["figures"];
    const double rent = f["gross"].get<double>() - f["city_tax"].get<double>();
    EXPECT_EQ(closed["withheld"].get<double>(), withholding_on(rent));
    EXPECT_EQ(closed["portal_withheld"].get<double>(), 0.0);
    EXPECT_EQ(closed["warning"], nullptr);
    EXPECT_DOUBLE_EQ(closed["to_transfer"].get<double>(),
                     f["final"].get<double>() + f["cedolare"].get<double>() - withholding_on(rent));

    // The payment still may not precede the closing.
    Result early = run({"settlement", "pay", "--property", "Attico Navigli", "--month", "4",
                        "--year", "2026", "--date", "2026-05-01"});
    EXPECT_EQ(early.status, 1);
    EXPECT_EQ(early.err,
              "La data di pagamento non può precedere la chiusura della liquidazione "
              "(02/05/2026).\n");
    Result paid = run({"settlement", "pay", "--property", "Attico Navigli", "--month", "4",
                       "--year", "2026", "--date", "2026-05-20"});
    ASSERT_EQ(paid.status, 0) << paid.err;

    // Listed under its payment month of 2026, with the F24 of then.
    const json w = json::parse(run({"withholding", "--year", "2026"}).out);
    ASSERT_EQ(w["months"].size(), 1u);
    EXPECT_EQ(w["months"][0]["month"], "2026-05");
    EXPECT_EQ(w["months"][0]["due_on"], "2026-06-16");
    EXPECT_EQ(w["certification_due_on"], "2027-03-16");
    ASSERT_EQ(w["owners"].size(), 1u);
    const json& o = w["owners"][0];
    EXPECT_EQ(o["rents"].get<double>(), rent);
    EXPECT_EQ(o["portal_rents"].get<double>(), 0.0);
    EXPECT_EQ(o["cedolare"].get<double>(), f["cedolare"].get<double>());
    EXPECT_EQ(o["warning"], nullptr);
}

TEST_F(SettlementCommands, AClosingDateAfterTodayIsRefused) {
    std::vector<std::string> close = CLOSE;
    close.insert(close.end(), {"--date", "9999-12-31"});
    Result r = run(close);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("La data di chiusura non può essere successiva a oggi (", 0), 0u)
        << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(json::parse(run({"settlements"}).out), json::array());
}

// Nothing wrong is frozen into a settlement: a month still to come, or a
// booking whose dates cannot be read, refuses the closing until corrected.
TEST_F(SettlementCommands, UnendedMonthsAndUnreadableDatesAreNotClosed) {
    for (const char* year : {"9999", "2099"}) {
        Result r = run({"settlement", "close", "--property", "Attico Navigli", "--month", "12",
                        "--year", year});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("Il mese 12/") + year + " non è ancora finito.\n");
        EXPECT_TRUE(r.out.empty());
    }
    std::int64_t typo = 0;
    {
        Store s(Store::default_file());
        s.run(
            "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross) "
            "SELECT id, 'Booking', 'Refuso', '2026-04-31', '2026-05-02', 500 FROM properties "
            "WHERE name = 'Attico Navigli'");
        typo = s.last_insert_id();
    }
    Result refused = run(CLOSE);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Correggi prima le date di 1 prenotazione di Attico Navigli: " +
                               std::to_string(typo) + ".\n");
    // Counted in every month, it holds back any month of its apartment.
    Result march = run(
        {"settlement", "close", "--property", "Attico Navigli", "--month", "3", "--year", "2026"});
    EXPECT_EQ(march.status, 1);
    {
        Store s(Store::default_file());
        EXPECT_TRUE(s.all("SELECT id FROM owner_settlements").empty());
        s.run("UPDATE bookings SET checkin = '2026-04-30' WHERE id = ?", {typo});
    }
    Result closed = run(CLOSE);
    ASSERT_EQ(closed.status, 0) << closed.err;
    EXPECT_EQ(json::parse(closed.out)["figures"]["gross"], 640.5 + 500);
}

}  // namespace
}  // namespace rr
