// Two apartments of one name on the command line: the name alone is refused
// by every command, the forms the program shows name each one.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "store/store.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

using json = nlohmann::ordered_json;

class PropertyChoice : public ::testing::Test {
  protected:
    void SetUp() override {
        Store s(Store::default_file());
        auto prop = [&](const char* name, const char* city, double gross) {
            s.run("INSERT INTO properties (name, city) VALUES (?, ?)", {name, city});
            const auto id = s.last_insert_id();
            s.run("INSERT INTO property_settings (property_id, pm, cedolare) VALUES (?, 20, 21)",
                  {id});
            s.run(
                "INSERT INTO owner_contracts (property_id, owner_name, fiscal_code, iban, "
                "payment_day, start_date, end_date) VALUES (?, 'Lucia Bianchi', "
                "'BNCLCU70B41F205X', 'IT00', 10, '2025-01-01', '')",
                {id});
            s.run(
                "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross) "
                "VALUES (?, 'Airbnb', 'Ospite', '2026-04-03', '2026-04-06', ?)",
                {id, gross});
            return id;
        };
        roma = prop("Casa Blu", "Roma", 100);
        milano = prop("Casa Blu", "Milano", 200);
        nowhere = prop("Casa Blu", "", 400);
    }
    test::RunResult run(const std::vector<std::string>& args) {
        return test::run_binary(args, home);
    }

    test::TempDir home;
    test::ScopedEnv env{"LOCALAPPDATA", home.path().string()};
    std::int64_t roma = 0, milano = 0, nowhere = 0;
};

TEST_F(PropertyChoice, TheSharedNameIsRefusedByEveryCommand) {
    const std::string ics = (home / "cal.ics").string();
    std::ofstream(ics)
        << "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:u1\r\nDTSTART;VALUE=DATE:"
           "20260501\r\nDTEND;VALUE=DATE:20260503\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const std::string csv = (home / "righe.csv").string();
    std::ofstream(csv) << "checkin;checkout;id\n2026-05-01;2026-05-03;X1\n";
    const std::string text =
        "Più immobili si chiamano Casa Blu: Casa Blu (Roma), Casa Blu "
        "(Milano), Casa Blu (#" +
        std::to_string(nowhere) + ").\n";
    const std::vector<std::string> commands[] = {
        {"totals", "--property", "Casa Blu"},
        {"bookings", "--property", "Casa Blu", "--month", "4", "--year", "2026"},
        {"occupancy", "--property", "Casa Blu", "--month", "4", "--year", "2026"},
        {"overlaps", "--property", "Casa Blu"},
        {"settlement", "close", "--property", "Casa Blu", "--month", "4", "--year", "2026"},
        {"import", "ical", ics, "--property", "Casa Blu"},
        {"import", "csv", csv, "--property", "Casa Blu"},
    };
    for (const auto& args : commands) {
        test::RunResult r = run(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.err, text) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
    }
    Store s(Store::default_file());
    EXPECT_EQ(s.one("SELECT count(*) FROM bookings")->at(0).as_int(), 3);
    EXPECT_FALSE(s.one("SELECT 1 FROM owner_settlements"));
}

TEST_F(PropertyChoice, TheShownFormsNameEachApartment) {
    const struct {
        std::string choice;
        double gross;
    } cases[] = {{"Casa Blu (Roma)", 100},
                 {"Casa Blu (Milano)", 200},
                 {"Casa Blu (#" + std::to_string(nowhere) + ")", 400},
                 {"Casa Blu (#" + std::to_string(roma) + ")", 100}};
    for (const auto& c : cases) {
        test::RunResult r =
            run({"totals", "--property", c.choice, "--month", "4", "--year", "2026"});
        ASSERT_EQ(r.status, 0) << c.choice << r.err;
        EXPECT_EQ(json::parse(r.out)["gross"], c.gross) << c.choice;
    }
    // The other one's month closes from the command line.
    test::RunResult c = run({"settlement", "close", "--property", "Casa Blu (Milano)", "--month",
                             "4", "--year", "2026"});
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(json::parse(c.out)["figures"]["gross"], 200);
    const std::string csv = (home / "righe.csv").string();
    std::ofstream(csv) << "checkin;checkout;id\n2026-05-01;2026-05-03;X1\n";
    test::RunResult i = run({"import", "csv", csv, "--property", "Casa Blu (Roma)"});
    ASSERT_EQ(i.status, 0) << i.err;
    Store s(Store::default_file());
    EXPECT_EQ(s.one("SELECT property_id FROM bookings WHERE external_id = 'X1'")->at(0).as_int(),
              roma);
    test::RunResult none = run({"totals", "--property", "Casa Blu (Napoli)"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "Immobile non trovato: Casa Blu (Napoli).\n");
}

}  // namespace
}  // namespace rr
