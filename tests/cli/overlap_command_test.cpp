#include "cli/overlap_command.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "base/json_out.h"
#include "model/overlaps.h"
#include "store/store.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

using json = nlohmann::ordered_json;

class OverlapCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        Store s(Store::default_file());
        auto prop = [&](const std::string& name) {
            s.run("INSERT INTO properties (name) VALUES (?)", {name});
            return s.last_insert_id();
        };
        // Stored in this order so that neither ids nor insertion decide.
        zeta = prop("Zeta");
        alfa = prop("Alfa");
        auto book = [&](std::int64_t pid, const Value& guest, const char* ci, const char* co,
                        const Value& gross, const Value& source, const Value& ext) {
            s.run(
                "INSERT INTO bookings (property_id, guest, platform, checkin, checkout, gross,"
                " external_source, external_id) VALUES (?, ?, 'Airbnb', ?, ?, ?, ?, ?)",
                {pid, guest, ci, co, gross, source, ext});
            return s.last_insert_id();
        };
        z1 = book(zeta, "Rossi", "2024-03-01", "2024-03-05", 500.5, Value(), Value());
        z2 = book(zeta, "Rossi", "01/03/2024", "05/03/2024", "12,5", "iCal", "u@x");
        a1 = book(alfa, Value(), "2024-05-01", "2024-05-10", 0, "Lodgify", "L1");
        a2 = book(alfa, "Bianchi", "2024-05-08", "2024-05-12", 300, Value(), Value());
        a3 = book(alfa, "Verdi", "2024-04-01", "2024-04-03", 100, Value(), Value());
        a4 = book(alfa, "Neri", "2024-04-02", "2024-04-04", 100, Value(), Value());
    }

    test::TempDir home;
    test::ScopedEnv env{"LOCALAPPDATA", home.path().string()};
    std::int64_t zeta = 0, alfa = 0, z1 = 0, z2 = 0, a1 = 0, a2 = 0, a3 = 0, a4 = 0;
};

TEST_F(OverlapCommand, PrintsUncheckedPairsInApartmentNightAndIdOrder) {
    test::RunResult r = test::run_binary({"overlaps"}, home);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const json got = json::parse(r.out);
    auto b = [](std::int64_t id, const char* guest, const char* source, const char* ci,
                const char* co, double gross) {
        return json{{"id", id},      {"guest", guest}, {"platform", "Airbnb"}, {"source", source},
                    {"checkin", ci}, {"checkout", co}, {"gross", gross}};
    };
    const json want = json::array({
        {{"property", "Alfa"},
         {"kind", "overlap"},
         {"nights", 1},
         {"first", b(a3, "Verdi", "", "2024-04-01", "2024-04-03", 100)},
         {"second", b(a4, "Neri", "", "2024-04-02", "2024-04-04", 100)}},
        {{"property", "Alfa"},
         {"kind", "overlap"},
         {"nights", 2},
         {"first", b(a1, "", "Lodgify", "2024-05-01", "2024-05-10", 0)},
         {"second", b(a2, "Bianchi", "", "2024-05-08", "2024-05-12", 300)}},
        {{"property", "Zeta"},
         {"kind", "duplicate"},
         {"nights", 4},
         {"first", b(z1, "Rossi", "", "2024-03-01", "2024-03-05", 500.5)},
         // A calendar event never edited counts in no figure.
         {"second", b(z2, "Rossi", "iCal", "01/03/2024", "05/03/2024", 0)}},
    });
    EXPECT_EQ(got, want) << r.out;
    // Byte for byte the layout of the program's other JSON outputs.
    EXPECT_EQ(r.out, json_text(got, 2) + "\n");
}

TEST_F(OverlapCommand, TextsThatNeedEscapingAndBrokenBytes) {
    {
        Store s(Store::default_file());
        s.run("UPDATE bookings SET guest = ? WHERE id = ?", {"Zoë \"la\" \\ O'Hara\t\x01", z1});
        s.run("UPDATE bookings SET guest = ? WHERE id = ?", {std::string("bad \xC3( byte"), z2});
    }
    test::RunResult r = test::run_binary({"overlaps", "--property", "Zeta"}, home);
    ASSERT_EQ(r.status, 0) << r.err;
    const json got = json::parse(r.out);
    EXPECT_EQ(got[0]["first"]["guest"], "Zoë \"la\" \\ O'Hara\t\x01");
    EXPECT_EQ(got[0]["second"]["guest"], "bad \xEF\xBF\xBD( byte");
    EXPECT_EQ(r.out, json_text(got, 2) + "\n");
}

// Amounts of every size come out as the library writes them.
TEST_F(OverlapCommand, AmountsReadAsTheFiguresReadThem) {
    const double amounts[] = {0.1, 1234567.89, -5, 1e-7, 987654321012.34, 0.30000000000000004, 0};
    for (double a : amounts) {
        {
            Store s(Store::default_file());
            s.run("UPDATE bookings SET gross = ? WHERE id = ?", {a, z1});
        }
        test::RunResult r = test::run_binary({"overlaps", "--property", "Zeta"}, home);
        ASSERT_EQ(r.status, 0) << r.err;
        const json got = json::parse(r.out);
        EXPECT_EQ(got[0]["first"]["gross"].get<double>(), a);
        EXPECT_EQ(r.out, json_text(got, 2) + "\n") << a;
    }
}

TEST_F(OverlapCommand, OnePropertyCheckedPairsAndEmptyResult) {
    test::RunResult r = test::run_binary({"overlaps", "--property", "Zeta"}, home);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(r.out).size(), 1u);
    {
        Store s(Store::default_file());
        mark_not_duplicate(s, z1, z2);
    }
    r = test::run_binary({"overlaps", "--property", "Zeta"}, home);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[]\n");
    EXPECT_EQ(json::parse(test::run_binary({"overlaps"}, home).out).size(), 2u);
}

TEST_F(OverlapCommand, UnknownApartmentAndUsageErrors) {
    test::RunResult r = test::run_binary({"overlaps", "--property", "Casa Nessuna"}, home);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Immobile non trovato: Casa Nessuna.\n");
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"overlaps", "--property"}, {"overlaps", "--month", "3"}, {"overlaps", "x"}}) {
        r = test::run_binary(args, home);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Uso: rorora-rovorez overlaps [--property NOME]"), std::string::npos)
            << r.err;
    }
    r = test::run_binary({"--help"}, home);
    EXPECT_NE(r.out.find("rorora-rovorez overlaps [--property NOME]"), std::string::npos);
}

// 451 stays of one apartment on the same nights: 101,475 pairs, of which
// the first 100,000 are written and the rest counted.
TEST_F(OverlapCommand, TheOutputStopsAtAHundredThousandPairs) {
    {
        Store s(Store::default_file());
        s.transaction([&] {
            for (int i = 0; i < 449; ++i)
                s.run(
                    "INSERT INTO bookings (property_id, guest, platform, checkin, checkout, "
                    "gross) VALUES (?, 'Ospite', 'Airbnb', '2024-03-01', '2024-03-05', 10)",
                    {zeta});
        });
    }
    test::RunResult r = test::run_binary({"overlaps", "--property", "Zeta"}, home);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Coppie: 101.475, mostrate le prime 100.000.\n");
    EXPECT_EQ(json::parse(r.out).size(), 100000u);
    EXPECT_EQ(overlaps_cut_text(1000000), "Coppie: 1.000.000, mostrate le prime 100.000.");
    // Fewer pairs: all written, nothing said.
    r = test::run_binary({"overlaps", "--property", "Alfa"}, home);
    EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace rr
