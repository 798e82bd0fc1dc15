#include "cli/period_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "model/snapshot.h"
#include "model/totals.h"
#include "store/store.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

namespace fs = std::filesystem;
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
        {{"--month", "Tutti", "--year", "02024"}, {ALL, "Tutti", "2024"}},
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

struct Listed {
    std::int64_t id;
    const char* imm;  // nullptr: the property no longer exists
    double gross;
    double net;
    std::int64_t nights;
};

// The fixture's bookings as the command must list them; the cancelled
// April stay (id 3) never appears.
const Listed B1 = {1, "Casa Blu", 500, 500 - 16 - 67.76 - 101.64 - 83.248 - 0.1, 4};
const Listed B2 = {2, "Casa Blu", 333.33, 149.0451, 4};
const Listed B4 = {4, "L'Àncora sul mare", 1234.56, 842.0864, 7};
const Listed B5 = {5, "L'Àncora sul mare", 99.99, 68.8931, 0};
const Listed B6 = {6, nullptr, 250, 119.4, 2};

TEST_F(PeriodCommands, BookingsListsEachPeriodsBookingsWithTheirFigures) {
    const std::vector<std::vector<Listed>> expected = {
        {B1, B2, B4, B5, B6},  // everything
        {B1, B2},              // Casa Blu, March 2024
        {B4, B5},              // the undated stay belongs to every period
        {B1, B2, B4, B5, B6},  // March 2024, every property
        {B1, B2, B4, B5, B6},  // the year 02024 reads as 2024
        {B1, B2, B4, B5, B6},  // the last --year counts
    };
    ASSERT_EQ(expected.size(), cli_cases().size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        std::vector<std::string> args = {"bookings"};
        args.insert(args.end(), cli_cases()[k].args.begin(), cli_cases()[k].args.end());
        Result r = run(args, home);
        ASSERT_EQ(r.status, 0) << r.err;
        json list = json::parse(r.out);
        ASSERT_EQ(list.size(), expected[k].size()) << "case " << k << ": " << r.out;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Listed& e = expected[k][i];
            const json& got = list[i];
            EXPECT_EQ(got["id"], e.id) << "case " << k;
            if (e.imm)
                EXPECT_EQ(got["imm"], e.imm);
            else
                EXPECT_TRUE(got["imm"].is_null());
            EXPECT_EQ(got["figures"].size(), 24u);
            EXPECT_DOUBLE_EQ(got["figures"]["gross"].get<double>(), e.gross);
            EXPECT_NEAR(got["figures"]["net"].get<double>(), e.net, 1e-9) << "id " << e.id;
            EXPECT_EQ(got["figures"]["nights"], e.nights);
        }
    }
}

TEST_F(PeriodCommands, BookingsOfAnEmptyPeriodIsAnEmptyArray) {
    Result r = run({"bookings", "--property", "Casa Blu", "--month", "4", "--year", "2024"}, home);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[]\n");
}

TEST(PeriodCommandsOutput, BookingsIsTwoSpaceIndentedJson) {
    test::TempDir home;
    test::ScopedEnv env{"LOCALAPPDATA", home.path().string()};
    {
        Store s(Store::default_file());
        s.run("INSERT INTO properties (name) VALUES ('Casa')");
        s.run(
            "INSERT INTO property_settings (property_id, platform, pm, cedolare) "
            "VALUES (1, 0, 25, 25)");
        // No composition: the one default guest counts as a taxable adult.
        s.run("INSERT INTO bookings (property_id, platform, gross) VALUES (1, 'Diretto', 100)");
    }
    Result r = test::run_binary({"bookings"}, home);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "[\n"
              "  {\n"
              "    \"id\": 1,\n"
              "    \"imm\": \"Casa\",\n"
              "    \"figures\": {\n"
              "      \"gross\": 100.0,\n"
              "      \"city_tax\": 0.0,\n"
              "      \"base\": 100.0,\n"
              "      \"platform\": 0.0,\n"
              "      \"pm\": 25.0,\n"
              "      \"pm_percentage\": 25.0,\n"
              "      \"pm_booking_fixed\": 0.0,\n"
              "      \"pm_base\": 100.0,\n"
              "      \"pm_mode\": \"percentage\",\n"
              "      \"pm_basis\": \"minus_platform\",\n"
              "      \"cleaning\": 0.0,\n"
              "      \"pm_clean\": 25.0,\n"
              "      \"cedolare\": 25.0,\n"
              "      \"extra\": 0.0,\n"
              "      \"net\": 50.0,\n"
              "      \"nights\": 0,\n"
              "      \"taxable_nights\": 0,\n"
              "      \"taxable_guests\": 1,\n"
              "      \"exempt_guests\": 0,\n"
              "      \"adults_taxable\": 1,\n"
              "      \"minors_taxable\": 0,\n"
              "      \"minors_exempt\": 0,\n"
              "      \"other_exempt\": 0,\n"
              "      \"total_guests\": 1\n"
              "    },\n"
              "    \"currency\": \"EUR\"\n"
              "  }\n"
              "]\n");
}

TEST(PeriodCommandsOutput, InvalidUtf8InANameBecomesReplacementCharacter) {
    test::TempDir home;
    test::ScopedEnv env{"LOCALAPPDATA", home.path().string()};
    {
        Store s(Store::default_file());
        s.run("INSERT INTO properties (name) VALUES (?)", {std::string("Casa \xff\xfe Blu")});
        s.run("INSERT INTO bookings (property_id, gross) VALUES (1, 10)");
    }
    for (const char* cmd : {"bookings", "totals"}) {
        Result r = test::run_binary({cmd}, home);
        EXPECT_EQ(r.status, 0) << cmd << ": " << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(json::accept(r.out)) << r.out;
    }
    json list = json::parse(test::run_binary({"bookings"}, home).out);
    EXPECT_EQ(list[0]["imm"], "Casa \xEF\xBF\xBD\xEF\xBF\xBD Blu");
}

TEST(PeriodCommandsOutput, DamagedFileGetsTheItalianSentence) {
    test::TempDir home;
    fs::create_directories(home / "Varnolt" / "Rorora Rovorez");
    std::ofstream(home / "Varnolt" / "Rorora Rovorez" / "rorora_rovorez.db", std::ios::binary)
        << std::string(4096, 'x');
    Result r = test::run_binary({"totals"}, home);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(": Il file del database è danneggiato o non è un database. (file is "
                         "not a database)\n"),
              std::string::npos)
        << r.err;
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
        {"--year", "abc"},
        {"--year", "2025abc"},
        {"--year", "20.25"},
        {"--year", "0"},
        {"--year", "99999"},
        {"--year", ""},
    };
    for (const char* cmd : {"totals", "bookings", "occupancy"}) {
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

TEST_F(PeriodCommands, UnknownApartmentExitsOneAndPrintsNothing) {
    // Another letter case is another name: the stored name is the key.
    for (const char* name : {"Nessuna", "casa blu", "Casa Blu "}) {
        for (const char* cmd : {"totals", "bookings", "occupancy"}) {
            Result r = run({cmd, "--property", name}, home);
            EXPECT_EQ(r.status, 1) << cmd << " " << name;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, std::string("Immobile non trovato: ") + name + ".\n");
        }
    }
    EXPECT_EQ(run({"totals", "--property", ALL}, home).status, 0);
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
