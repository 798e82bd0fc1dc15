// Headless runs while another program writes to the same file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "store/store.h"
#include "support/held_writer.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

class HeadlessWithWriter : public ::testing::Test {
  protected:
    void SetUp() override {
        {
            Store s(file);
            s.run("INSERT INTO properties (name) VALUES ('Casa')");
        }
        Store seeded(file);  // seeds Casa's settings: nothing is left to migrate
    }

    // A property that the next start must seed settings for.
    void add_unseeded_property() {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "INSERT INTO properties (name) VALUES ('Nuova')", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }

    test::TempDir home;
    test::ScopedEnv env{"LOCALAPPDATA", home.path().string()};
    fs::path file = Store::default_file();
};

TEST_F(HeadlessWithWriter, TotalsRunsWhileAnotherProgramHoldsTheWriteLock) {
    // Held until the run has ended.
    test::HeldWriter w(file, "INSERT INTO bookings (property_id, gross) VALUES (1, 10)");
    test::RunResult r = test::run_binary({"totals"}, home);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(r.out)["gross"], 0.0);  // the open transaction is not seen
}

TEST_F(HeadlessWithWriter, TotalsThatMustMigrateWaitsForTheWriter) {
    add_unseeded_property();
    auto t0 = std::chrono::steady_clock::now();
    test::HeldWriter w(file, 1000ms, "INSERT INTO bookings (property_id, gross) VALUES (1, 10)");
    test::RunResult r = test::run_binary({"totals"}, home);
    EXPECT_GT(std::chrono::steady_clock::now() - t0, 900ms);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(r.out)["gross"], 10.0);
    Store s(file);
    EXPECT_EQ(s.one("SELECT count(*) FROM property_settings")->at(0).as_int(), 2);
}

// Every transaction of the writer adds a booking of 100 and an owner's
// expense of 100, so in every committed state the gross equals the owner's
// expenses; every tenth also adds a property that the next start seeds.
TEST_F(HeadlessWithWriter, TwoHundredRunsUnderACommitEvery50msSeeOneStateEach) {
    std::atomic<bool> stop{false};
    std::atomic<int> commits{0};
    std::string writer_error;
    std::thread writer([&] {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_busy_timeout(db, 5000);
        auto exec = [&](const char* sql) {
            char* err = nullptr;
            int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
            if (rc != SQLITE_OK && writer_error.empty())
                writer_error = std::string(sql) + ": " + (err ? err : "");
            sqlite3_free(err);
            return rc == SQLITE_OK;
        };
        while (!stop) {
            bool ok = exec("BEGIN IMMEDIATE") &&
                      exec("INSERT INTO bookings (property_id, gross) VALUES (1, 100)");
            // Holding the lock a while makes the readers meet it.
            std::this_thread::sleep_for(5ms);
            ok = ok &&
                 exec(
                     "INSERT INTO expenses (property_id, date, amount, charged_to) "
                     "VALUES (1, '2024-03-01', 100, 'owner')") &&
                 (commits % 10 != 9 || exec("INSERT INTO properties (name) VALUES ('Nuova')")) &&
                 exec("COMMIT");
            if (!ok) {
                exec("ROLLBACK");
                break;
            }
            ++commits;
            std::this_thread::sleep_for(50ms);
        }
        sqlite3_close(db);
    });

    int failures = 0, mixed = 0, backwards = 0;
    double last = -1;
    for (int i = 0; i < 200; ++i) {
        test::RunResult r = test::run_binary({"totals"}, home);
        if (r.status != 0) {
            ++failures;
            ADD_FAILURE() << "run " << i << ": " << r.err;
            continue;
        }
        json t = json::parse(r.out);
        double gross = t["gross"].get<double>();
        double owner = t["owner_expenses"].get<double>();
        if (gross != owner || std::fmod(gross, 100.0) != 0) {
            ++mixed;
            ADD_FAILURE() << "run " << i << " mixes two states: " << r.out;
        }
        if (gross < last) ++backwards;
        last = gross;
    }
    stop = true;
    writer.join();
    EXPECT_EQ(writer_error, "");
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(backwards, 0);
    EXPECT_GT(commits.load(), 100);
    std::cout << "[ figures  ] 200 runs, " << commits.load() << " commits meanwhile, last gross "
              << last << "\n";
}

}  // namespace
}  // namespace rr
