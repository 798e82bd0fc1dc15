// A process that uses the store, killed at random moments: while it writes
// and while it migrates an older file. After every kill the file must be
// whole, keep every committed row, and no backup may be empty or partial.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <random>
#include <thread>

#include "store/store.h"
#include "support/store_files.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr int KILLS = 50;

// Plain SQLite, so that the checks do not depend on the store under test.
class Raw {
  public:
    explicit Raw(const fs::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK) << file;
    }
    ~Raw() { sqlite3_close(db_); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;
    std::string text(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            return std::string("error: ") + sqlite3_errmsg(db_);
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return out;
    }
    std::int64_t number(const std::string& sql) { return std::stoll("0" + text(sql)); }

  private:
    sqlite3* db_ = nullptr;
};

// Runs body in a child process; returns its pid and the read end of a pipe
// the child writes its progress to.
template <typename Body>
std::pair<pid_t, int> spawn(Body body) {
    int p[2];
    EXPECT_EQ(::pipe(p), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        int status = 0;
        try {
            body(p[1]);
        } catch (...) {
            status = 3;
        }
        ::_exit(status);
    }
    ::close(p[1]);
    return {pid, p[0]};
}

// SIGKILLs the child after delay (unless it ended first); true when killed.
bool kill_after(pid_t pid, std::chrono::microseconds delay) {
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    int st = 0;
    ::waitpid(pid, &st, 0);
    return WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL;
}

TEST(StoreKill, WriterKilledAtRandomMomentsKeepsEveryCommittedRow) {
    TempDir dir;
    fs::path file = dir / "rorora_rovorez.db";
    { Store s(file); }
    std::mt19937 rng(20240301);
    std::int64_t acked = 0;  // the highest booking id a child saw committed
    int killed = 0, mid_transaction = 0;
    for (int k = 0; k < KILLS; ++k) {
        auto [pid, fd] = spawn([&](int out) {
            Store s(file);
            for (;;) {
                // One booking and its expense per transaction, then a plain
                // one-statement write now and then.
                std::int64_t id = 0;
                s.transaction([&] {
                    s.run("INSERT INTO bookings (guest, gross) VALUES ('Ospite', 100)");
                    id = s.last_insert_id();
                    s.run("INSERT INTO expenses (description, amount) VALUES (?, 100)",
                          {std::to_string(id)});
                });
                if (::write(out, &id, sizeof id) != sizeof id) return;
                if (id % 7 == 0) s.run("INSERT INTO lodgify_sync_log (level) VALUES ('OK')");
            }
        });
        killed += kill_after(pid, std::chrono::microseconds(rng() % 60'000));
        std::int64_t id = 0;
        while (::read(fd, &id, sizeof id) == sizeof id) acked = std::max(acked, id);
        ::close(fd);

        Raw db(file);
        ASSERT_EQ(db.text("PRAGMA integrity_check"), "ok") << "kill " << k;
        std::int64_t bookings = db.number("SELECT count(*) FROM bookings");
        std::int64_t top = db.number("SELECT coalesce(max(id), 0) FROM bookings");
        EXPECT_GE(top, acked) << "kill " << k << ": a committed booking is gone";
        EXPECT_EQ(bookings, top) << "kill " << k << ": ids have a gap";
        // A booking without its expense would be half a transaction.
        EXPECT_EQ(db.number("SELECT count(*) FROM expenses"), bookings) << "kill " << k;
        mid_transaction += top > acked;
    }
    EXPECT_EQ(killed, KILLS);
    std::cout << "[ figures  ] writer: " << killed << " kills, " << acked
              << " committed transactions acknowledged, " << mid_transaction
              << " kills between a commit and its acknowledgement\n";
}

// An old-layout file big enough that the backup and the migration take a
// while, so that kills land in each phase.
void write_big_old_layout(const fs::path& file) {
    test::write_old_layout(file);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < 20000) INSERT INTO bookings (property_id, guest, checkin, "
                           "gross, notes) SELECT 1 + i % 4, 'Ospite ' || i, '2024-03-01', i, "
                           "hex(randomblob(40)) FROM n",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

void remove_all_but(const fs::path& dir, const fs::path& keep) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path() != keep) fs::remove(e.path());
}

TEST(StoreKill, MigrationKilledAtRandomMomentsLeavesOldOrNewAndWholeBackups) {
    TempDir src, dir;
    fs::path pristine = src / "old.db";
    write_big_old_layout(pristine);
    const std::string old_bytes = test::read_bytes(pristine);
    const std::int64_t rows = Raw(pristine).number("SELECT count(*) FROM bookings");
    fs::path file = dir / "rorora_rovorez.db";

    auto restore = [&] {
        remove_all_but(dir.path(), file);
        fs::remove(file);
        fs::copy_file(pristine, file);
    };
    // How long a whole start takes here, to spread the kills over it.
    restore();
    auto t0 = std::chrono::steady_clock::now();
    auto [whole_pid, whole_fd] = spawn([&](int) { Store s(file); });
    int st = 0;
    ::waitpid(whole_pid, &st, 0);
    ::close(whole_fd);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    auto span = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - t0);

    // The whole new layout's columns, as a fresh file has them.
    const std::int64_t current_booking_columns = [] {
        Store fresh(":memory:");
        return fresh.one("SELECT count(*) FROM pragma_table_info('bookings')")->at(0).as_int();
    }();
    std::mt19937 rng(1234);
    int before_backup = 0, during_migration = 0, migrated = 0, ended = 0, temps_left = 0;
    for (int k = 0; k < KILLS; ++k) {
        restore();
        auto [pid, fd] = spawn([&](int) { Store s(file); });
        bool killed = kill_after(
            pid, std::chrono::microseconds(rng() % static_cast<unsigned>(span.count() + 1)));
        ::close(fd);
        ended += !killed;

        bool done;
        {
            Raw db(file);
            ASSERT_EQ(db.text("PRAGMA integrity_check"), "ok") << "kill " << k;
            EXPECT_EQ(db.number("SELECT count(*) FROM bookings"), rows) << "kill " << k;
            std::int64_t cols = db.number("SELECT count(*) FROM pragma_table_info('bookings')");
            done = cols == current_booking_columns;
            // All or nothing: the old layout untouched, or the whole new one.
            if (done) {
                EXPECT_EQ(db.number("SELECT count(*) FROM property_settings"), 4) << k;
            } else {
                EXPECT_EQ(cols, 17) << "kill " << k;
                EXPECT_EQ(db.text("SELECT name FROM sqlite_master WHERE name = "
                                  "'property_settings'"),
                          "")
                    << "kill " << k;
            }
        }
        if (!done) {
            EXPECT_EQ(test::read_bytes(file), old_bytes) << "kill " << k;
        }
        auto baks = test::backups(dir.path());
        EXPECT_LE(baks.size(), 1u);
        for (const fs::path& b : baks) {
            Raw copy(b);
            EXPECT_EQ(copy.text("PRAGMA integrity_check"), "ok") << b;
            EXPECT_EQ(copy.number("SELECT count(*) FROM bookings"), rows) << b;
            EXPECT_EQ(copy.number("SELECT count(*) FROM pragma_table_info('bookings')"), 17);
        }
        if (done)
            ++migrated;
        else if (baks.empty())
            ++before_backup;
        else
            ++during_migration;

        // The next start cleans up what a killed one left and succeeds.
        for (const auto& e : fs::directory_iterator(dir.path()))
            temps_left += e.path().filename().string().find(".tmp-backup-") != std::string::npos;
        {
            Store s(file);
            EXPECT_EQ(s.one("SELECT count(*) FROM bookings")->at(0).as_int(), rows);
        }
        for (const auto& e : fs::directory_iterator(dir.path()))
            EXPECT_EQ(e.path().filename().string().find(".tmp-backup-"), std::string::npos)
                << e.path();
    }
    EXPECT_GT(before_backup + during_migration, 0);
    std::cout << "[ figures  ] migration (a whole start " << span.count() / 1000
              << " ms): " << KILLS << " kills; " << before_backup << " before the backup was "
              << "complete, " << during_migration << " after it during the migration, " << migrated
              << " once migrated (" << ended << " starts ended before the kill); " << temps_left
              << " temporary files left, removed by the next start\n";
}

}  // namespace
}  // namespace rr
