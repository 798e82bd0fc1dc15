#include "cli/period_commands.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "model/snapshot.h"
#include "model/totals.h"
#include "store/store.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

using json = nlohmann::ordered_json;

using Result = test::RunResult;

Result run(const std::vector<std::string>& args, const test::TempDir& home) {
    return test::run_binary(args, home);
}

class PeriodCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        Store s(Store::default_file());
        auto prop = [&](const std::string& name, const Params& st) {
            s.run("INSERT INTO properties (name) VALUES (?)", {name});
            auto id = s.last_insert_id();
            Params p = {id};
            p.insert(p.end(), st.begin(), st.end());
            s.run(
                "INSERT INTO property_settings (property_id, airbnb_platform, pm, cedolare,"
                " city_tax_pppn, pm_mode, pm_fixed_monthly) VALUES (?, ?, ?, ?, ?, ?, ?)",
                p);
            return id;
        };
        auto blu = prop("Casa Blu", {14, 20, 21, 2, "percentage", 0});
        auto mare = prop("L'Àncora sul mare", {15, 10, 21, 1, "percentage_fixed_monthly", 80});
        auto book = [&](std::int64_t pid, const char* platform, double gross, const char* ci,
                        const char* co, const Value& status) {
            s.run(
                "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross,"
                " extra, adults_taxable, external_status) VALUES (?, ?, 'Ospite', ?, ?, ?, 0.1,"
                " 2, ?)",
                {pid, platform, ci, co, gross, status});
        };
        book(blu, "Airbnb", 500, "2024-03-01", "2024-03-05", Value());
        book(blu, "Booking", 333.33, "05/03/2024", "09/03/2024", "confirmed");
        book(blu, "Airbnb", 700, "2024-04-01", "2024-04-03", "Cancelled");
        book(mare, "Vrbo", 1234.56, "2024-03-10", "2024-03-17", Value());
        book(mare, "Diretto", 99.99, "", "", Value());
        book(999, "Airbnb", 250, "2024-03-02", "2024-03-04", Value());
        auto spend = [&](const Value& pid, const char* date, double amount, const char* who) {
            s.run(
                "INSERT INTO expenses (property_id, date, category, description, amount,"
                " charged_to) VALUES (?, ?, 'Varie', '', ?, ?)",
                {pid, date, amount, who});
        };
        spend(blu, "2024-03-10", 100, "owner");
        spend(blu, "2024-03-20", 50, "pm");
        spend(mare, "2024-03-21", 12.5, "pm");
        spend(Value(), "2024-03-22", 30, "owner");
        s.run("INSERT INTO owner_contracts (property_id, start_date, end_date) VALUES (?, ?, ?)",
              {mare, "2024-03-15", ""});
    }

    json library_totals(const PeriodFilter& f) {
        Store s(Store::default_file());
        return to_json(totals(Snapshot::load(s), f));
    }

    json library_bookings(const PeriodFilter& f) {
        Store s(Store::default_file());
        Snapshot snap = Snapshot::load(s);
        json list = json::array();
        for (const BookingRec* b : filtered_bookings(snap, f)) {
            json item = json::object();
            item["id"] = b->id;
            item["imm"] = b->imm ? json(*b->imm) : json();
            item["figures"] = to_json(b->figures);
            list.push_back(item);
        }
        return list;
    }

    test::TempDir home;
    test::ScopedEnv env{"LOCALAPPDATA", home.path().string()};
};

struct CliCase {
    std::vector<std::string> args;
    PeriodFilter filter;
};

const std::vector<CliCase>& cli_cases() {
    static const std::vector<CliCase> cases = {
        {{}, {}},
        {{"--property", "Casa Blu", "--month", "3", "--year", "2024"}, {"Casa Blu", "3", "2024"}},
        {{"--property", "L'Àncora sul mare", "--year", "2024"},
         {"L'Àncora sul mare", "Tutti", "2024"}},
        {{"--month", "03", "--year", "2024"}, {ALL, "3", "2024"}},
        {{"--month", "Tutti", "--year", "20x4"}, {ALL, "Tutti", "20x4"}},
        {{"--property", "Nessuna", "--month", "3"}, {ALL, "3", ""}},
        {{"--year", "2023", "--year", "2024"}, {ALL, "Tutti", "2024"}},
    };
    return cases;
}

TEST_F(PeriodCommands, TotalsPrintsTheLibraryFigures) {
    for (const auto& c : cli_cases()) {
        std::vector<std::string> args = {"totals"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = run(args, home);
        ASSERT_EQ(r.status, 0) << r.err;
        json got = json::parse(r.out);
        EXPECT_EQ(got.size(), 20u);
        EXPECT_EQ(got, library_totals(c.filter)) << r.out;
    }
}

TEST_F(PeriodCommands, BookingsPrintsTheFilteredListWithFigures) {
    for (const auto& c : cli_cases()) {
        std::vector<std::string> args = {"bookings"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = run(args, home);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(json::parse(r.out), library_bookings(c.filter)) << r.out;
    }
    Result march = run({"bookings", "--month", "3", "--year", "2024"}, home);
    json list = json::parse(march.out);
    ASSERT_EQ(list.size(), 5u);  // the cancelled April stay is out, the undated one in
    EXPECT_EQ(list[0]["imm"], "Casa Blu");
    EXPECT_TRUE(list[4]["imm"].is_null());  // property 999 does not exist
    EXPECT_NEAR(list[0]["figures"]["net"].get<double>(), 500 - 16 - 67.76 - 101.64 - 83.248 - 0.1,
                1e-9);
    EXPECT_EQ(list[0]["figures"].size(), 24u);
}

TEST_F(PeriodCommands, UsageErrorsExitTwoWithNothingOnStdout) {
    const std::vector<std::vector<std::string>> bad = {
        {"--month", "13"},
        {"--month", "0"},
        {"--month", "abc"},
        {"--month", ""},
        {"--month", "tutti"},
        {"--bogus", "1"},
        {"--year"},
        {"--property"},
        {"2024"},
        {"--month", "3", "x"},
    };
    for (const char* cmd : {"totals", "bookings"}) {
        for (const auto& b : bad) {
            std::vector<std::string> args = {cmd};
            args.insert(args.end(), b.begin(), b.end());
            Result r = run(args, home);
            EXPECT_EQ(r.status, 2) << cmd << " " << (b.empty() ? "" : b[0]);
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find("Uso:"), std::string::npos) << r.err;
        }
    }
}

TEST(PeriodArgs, ParsesOptionsLastOneWins) {
    std::string error;
    auto f = parse_period_args({"--month", "12", "--property", "A", "--month", "+1"}, error);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->property, "A");
    EXPECT_EQ(f->month, "1");
    EXPECT_EQ(f->year, "");
    auto d = parse_period_args({}, error);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->property, ALL);
    EXPECT_EQ(d->month, "Tutti");
    EXPECT_FALSE(parse_period_args({"--month", "12.0"}, error));
    EXPECT_NE(error.find("12.0"), std::string::npos);
}

}  // namespace
}  // namespace rr
