// A process that uses the store, killed while it writes and while it
// migrates an older file, at the checkpoints it passes (and straight after
// them): after every kill the file must be whole, keep every committed row,
// and no backup may be empty or partial.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "store/schema.h"
#include "store/store.h"
#include "support/checkpoint_link.h"
#include "support/store_files.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

// The bookings' columns of the whole new layout.
std::int64_t bookings_columns() {
    for (const auto& [table, cols] : rr::schema_columns())
        if (table == "bookings") return static_cast<std::int64_t>(cols.size());
    return -1;
}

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

// Runs body in a child process that stops at every checkpoint until the
// link lets it go on; returns its pid and the read end of a pipe the child
// writes its progress to.
template <typename Body>
std::pair<pid_t, int> spawn(test::CheckpointLink& link, Body body) {
    int p[2];
    EXPECT_EQ(::pipe(p), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        link.child_in_process();
        int status = 0;
        try {
            body(p[1]);
        } catch (...) {
            status = 3;
        }
        ::_exit(status);
    }
    ::close(p[1]);
    link.parent();
    return {pid, p[0]};
}

TEST(StoreKill, WriterKilledAtItsCommitsKeepsEveryCommittedRow) {
    TempDir dir;
    fs::path file = dir / "rorora_rovorez.db";
    { Store s(file); }
    std::int64_t acked = 0;  // the highest booking id a child saw committed
    int killed = 0, mid_transaction = 0;
    for (int k = 0; k < KILLS; ++k) {
        const std::int64_t had = Raw(file).number("SELECT count(*) FROM bookings");
        // A round of the child passes its transaction written, then
        // committed, and every seventh round a plain write committed.
        static const char* const points[] = {"transaction-written", "transaction-committed",
                                             "statement-committed"};
        const std::string want = points[k % 3];
        const std::int64_t want_round = 1 + k % 5;
        const bool on_the_point = k % 2 == 0;
        test::CheckpointLink link;
        auto [pid, fd] = spawn(link, [&](int out) {
            Store s(file);
            checkpoint("writer-open");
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
        // Let through to the wanted point of the wanted round (or straight
        // after it), counting the child's commits on the way.
        while (link.next() != "writer-open") link.go();
        link.go();
        std::int64_t rounds_done = 0;
        while (true) {
            auto n = link.next();
            ASSERT_TRUE(n) << "kill " << k << ": the writer ended";
            if (*n == "transaction-committed") ++rounds_done;
            const std::int64_t current = rounds_done + (*n == "transaction-written");
            if (*n == want && current >= want_round) break;
            link.go();
        }
        if (!on_the_point) link.go();
        ::kill(pid, SIGKILL);
        int st = 0;
        ::waitpid(pid, &st, 0);
        killed += WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL;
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
        if (on_the_point) {
            // Killed at the point itself: what committed is there, a
            // transaction written and not committed is not.
            EXPECT_EQ(bookings, had + rounds_done) << "kill " << k << " at " << want;
        }
        mid_transaction += top > acked;
    }
    EXPECT_EQ(killed, KILLS);
    EXPECT_GT(mid_transaction, 0) << "no kill between a commit and its acknowledgement";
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

TEST(StoreKill, MigrationKilledAtEachStepLeavesOldOrNewAndWholeBackups) {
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
    // The points a whole start passes: the kills land on each of them in
    // turn, and straight after each. The schema's list of columns is built
    // once per program: built here, the children inherit it and all pass the
    // same points.
    schema_columns();
    restore();
    std::vector<std::string> points;
    {
        test::CheckpointLink link;
        auto [whole_pid, whole_fd] = spawn(link, [&](int) { Store s(file); });
        points = link.pass_all();
        int st = 0;
        ::waitpid(whole_pid, &st, 0);
        ::close(whole_fd);
        ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    // The backup's start, and the migration's commit after it.
    const std::size_t backup_at = static_cast<std::size_t>(
        std::find(points.begin(), points.end(), "backup-started") - points.begin());
    const std::size_t migrated_at = static_cast<std::size_t>(
        std::find(points.begin() + static_cast<std::ptrdiff_t>(std::min(backup_at, points.size())),
                  points.end(), "transaction-committed") -
        points.begin());
    ASSERT_LT(backup_at, points.size());
    ASSERT_LT(migrated_at, points.size());
    ASSERT_NE(std::find(points.begin(), points.end(), "backup-renamed"), points.end());

    int before_backup = 0, during_migration = 0, migrated = 0, ended = 0, temps_left = 0;
    for (int k = 0; k < KILLS; ++k) {
        restore();
        const std::size_t at = static_cast<std::size_t>(k) % points.size();
        const bool on_the_point = (static_cast<std::size_t>(k) / points.size()) % 2 == 0;
        test::CheckpointLink link;
        auto [pid, fd] = spawn(link, [&](int) { Store s(file); });
        bool killed = link.kill_at(pid, at, on_the_point);
        ::close(fd);
        ended += !killed;
        if (on_the_point) {
            EXPECT_TRUE(killed) << "kill " << k << " at " << at << " " << points[at];
        }

        bool done;
        {
            Raw db(file);
            ASSERT_EQ(db.text("PRAGMA integrity_check"), "ok") << "kill " << k;
            EXPECT_EQ(db.number("SELECT count(*) FROM bookings"), rows) << "kill " << k;
            std::int64_t cols = db.number("SELECT count(*) FROM pragma_table_info('bookings')");
            done = cols == bookings_columns();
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
        // On the point itself, each step leaves what it must: the old file
        // and no backup up to the backup's start, then the old file and its
        // whole backup until the migration commits.
        if (on_the_point) {
            const std::string& step = points[at];
            const bool backed_up = at > backup_at;
            const bool committed = backed_up && at >= migrated_at;
            EXPECT_EQ(done, committed) << "kill " << k << " at " << step;
            EXPECT_EQ(baks.size(), backed_up ? 1u : 0u) << "kill " << k << " at " << step;
        }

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
    EXPECT_GT(before_backup, 0);
    EXPECT_GT(during_migration, 0);
    EXPECT_GT(migrated, 0);
    std::cout << "[ figures  ] migration (a whole start passes " << points.size()
              << " checkpoints): " << KILLS << " kills; " << before_backup
              << " before the backup was "
              << "complete, " << during_migration << " after it during the migration, " << migrated
              << " once migrated (" << ended << " starts ended before the kill); " << temps_left
              << " temporary files left, removed by the next start\n";
}

}  // namespace
}  // namespace rr
