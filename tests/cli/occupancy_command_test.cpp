#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/json_out.h"
#include "model/occupancy.h"
#include "model/snapshot.h"
#include "model/totals.h"
#include "store/store.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

using json = nlohmann::ordered_json;

class OccupancyCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        Store s(Store::default_file());
        auto prop = [&](const std::string& name) {
            s.run("INSERT INTO properties (name) VALUES (?)", {name});
            const std::int64_t id = s.last_insert_id();
            s.run("INSERT INTO property_settings (property_id, city_tax_pppn) VALUES (?, 0)", {id});
            return id;
        };
        // Stored in this order so that neither ids nor insertion decide.
        const std::int64_t zeta = prop("Zeta");
        const std::int64_t alfa = prop("L'Àncora");
        auto book = [&](std::int64_t pid, const char* ci, const char* co, double gross, double tax,
                        const Value& status) {
            s.run(
                "INSERT INTO bookings (property_id, platform, checkin, checkout, gross, city_tax,"
                " external_status) VALUES (?, 'Airbnb', ?, ?, ?, ?, ?)",
                {pid, ci, co, gross, tax, status});
        };
        // Zeta: four nights at 100 from 30 March, two of them shared with a
        // second stay of 3 nights at 60; Alfa: a city tax above its gross.
        book(zeta, "2024-03-30", "2024-04-03", 400, 0, Value());
        book(zeta, "01/04/2024", "04/04/2024", 180, 0, "confirmed");
        book(zeta, "2024-04-10", "2024-04-12", 999, 0, "cancelled");
        book(alfa, "2024-04-20", "2024-04-22", 50, 80, Value());
    }

    test::TempDir home;
    test::ScopedEnv env{"LOCALAPPDATA", home.path().string()};
};

TEST_F(OccupancyCommand, PrintsTheFiguresOfThePeriodAndEachApartment) {
    test::RunResult r = test::run_binary({"occupancy", "--month", "4", "--year", "2024"}, home);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const json got = json::parse(r.out);
    // April: Zeta's first stay has the nights of 1 and 2 April (half of 400),
    // the second those of 1 to 3 (180): three distinct nights. Alfa's two
    // nights bring nothing.
    const double revenue = 200.0 + 180.0;
    const json want = {
        {"days", 30},
        {"apartments", 2},
        {"nights_available", 60},
        {"nights_sold", 5},
        {"room_revenue", revenue},
        {"occupancy", 5.0 / 60},
        {"adr", revenue / 5},
        {"revpar", revenue / 60},
        {"properties", json::array({
                           {{"property", "L'Àncora"},
                            {"nights_available", 30},
                            {"nights_sold", 2},
                            {"room_revenue", 0.0},
                            {"occupancy", 2.0 / 30},
                            {"adr", 0.0},
                            {"revpar", 0.0}},
                           {{"property", "Zeta"},
                            {"nights_available", 30},
                            {"nights_sold", 3},
                            {"room_revenue", revenue},
                            {"occupancy", 3.0 / 30},
                            {"adr", revenue / 3},
                            {"revpar", revenue / 30}},
                       })},
    };
    EXPECT_EQ(got, want) << r.out;
    // The program's own layout: two-space indented, one line break at the end.
    EXPECT_EQ(r.out, json_text(got) + "\n");
}

TEST_F(OccupancyCommand, OneApartmentAndEveryYear) {
    test::RunResult r = test::run_binary({"occupancy", "--property", "Zeta"}, home);
    ASSERT_EQ(r.status, 0) << r.err;
    const json got = json::parse(r.out);
    EXPECT_EQ(got["days"], 366);
    EXPECT_EQ(got["apartments"], 1);
    EXPECT_EQ(got["nights_sold"], 5);  // 30 March to 3 April
    EXPECT_EQ(got["room_revenue"], 580.0);
    ASSERT_EQ(got["properties"].size(), 1u);
    EXPECT_EQ(got["properties"][0]["property"], "Zeta");
}

TEST_F(OccupancyCommand, NullWhereTheDivisorIsZero) {
    // No night of any stay in 2030: nothing sold, ADR without a divisor.
    test::RunResult r = test::run_binary({"occupancy", "--year", "2030"}, home);
    ASSERT_EQ(r.status, 0) << r.err;
    const json got = json::parse(r.out);
    EXPECT_EQ(got["nights_sold"], 0);
    EXPECT_TRUE(got["adr"].is_null());
    EXPECT_EQ(got["occupancy"], 0.0);
    // An empty store: no apartment, no days, every ratio null.
    test::TempDir empty;
    test::RunResult e = test::run_binary({"occupancy"}, empty);
    ASSERT_EQ(e.status, 0) << e.err;
    const json none = json::parse(e.out);
    EXPECT_EQ(none["days"], 0);
    EXPECT_EQ(none["apartments"], 0);
    for (const char* k : {"occupancy", "adr", "revpar"}) EXPECT_TRUE(none[k].is_null()) << k;
    EXPECT_EQ(none["properties"], json::array());
}

TEST_F(OccupancyCommand, SameFiguresAsTheLibrary) {
    Store s(Store::default_file());
    const Snapshot snap = Snapshot::load(s);
    const std::vector<std::pair<std::vector<std::string>, PeriodFilter>> cases = {
        {{}, {}},
        {{"--month", "3"}, {ALL, "3", ""}},
        {{"--property", "L'Àncora", "--year", "2024"}, {"L'Àncora", ALL_MONTHS, "2024"}},
    };
    for (const auto& [args, filter] : cases) {
        std::vector<std::string> full = {"occupancy"};
        full.insert(full.end(), args.begin(), args.end());
        test::RunResult r = test::run_binary(full, home);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(json::parse(r.out), to_json(occupancy(snap, filter))) << r.out;
    }
}

TEST_F(OccupancyCommand, FailuresAndUsage) {
    test::RunResult u = test::run_binary({"occupancy", "--property", "zeta"}, home);
    EXPECT_EQ(u.status, 1);
    EXPECT_EQ(u.out, "");
    EXPECT_EQ(u.err, "Immobile non trovato: zeta.\n");
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--month", "13"}, {"--year", "0"}, {"--year"}, {"--bogus", "1"}, {"2024"}}) {
        std::vector<std::string> args = {"occupancy"};
        args.insert(args.end(), bad.begin(), bad.end());
        test::RunResult r = test::run_binary(args, home);
        EXPECT_EQ(r.status, 2) << bad[0];
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Uso: rorora-rovorez occupancy [--property NOME]"), std::string::npos)
            << r.err;
    }
    test::RunResult h = test::run_binary({"--help"}, home);
    EXPECT_NE(h.out.find("rorora-rovorez occupancy [--property NOME] [--month Tutti|1..12] "
                         "[--year ANNO]"),
              std::string::npos)
        << h.out;
}

}  // namespace
}  // namespace rr
