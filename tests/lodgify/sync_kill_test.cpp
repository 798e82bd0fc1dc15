// The headless Lodgify run killed while it writes, at the points where its
// statements and transactions are written and committed: the file must stay
// whole, and the next run must reach the rows of a run that was never
// interrupted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "lodgify/sync.h"
#include "net/fake_server.h"
#include "store/store.h"
#include "support/checkpoint_link.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

namespace fs = std::filesystem;
using test::Answer;
using test::FakeServer;

constexpr std::size_t KILLS = 10;
constexpr int RECORDS = 1000;
constexpr const char* FIRST = "/v2/reservations/bookings";

// A stay of its own for every id, so that no booking matches another's.
std::string day(int n) {
    using namespace std::chrono;
    year_month_day d{sys_days{days{22000 + n}}};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return buf;
}

Json record(int id, const std::string& status, double gross) {
    return Json{{"id", id},
                {"property_id", 1001 + id % 4},
                {"arrival", day(id)},
                {"departure", day(id + 3)},
                {"status", status},
                {"guest", {{"name", "Ospite " + std::to_string(id)}}},
                {"source", id % 3 ? "Airbnb" : "Booking.com"},
                {"total_amount", gross},
                {"people", 1 + id % 4}};
}

// Pages of 100 for the first path and style of the default window.
void serve(FakeServer& server, int from, int to, int cancelled_up_to, double extra) {
    DateWindow w = lodgify_sync_window(LodgifyFields{});
    for (int first = from, offset = 0; first <= to; first += 100, offset += 100) {
        Json page = Json::array();
        for (int id = first; id < first + 100 && id <= to; ++id)
            page.push_back(
                record(id, id <= cancelled_up_to ? "Cancelled" : "Booked", 100 + id + extra));
        server.answer(FIRST,
                      "start_date=" + w.start + "&end_date=" + w.end +
                          "&limit=100&offset=" + std::to_string(offset),
                      Answer{200, json_compact(page)});
        if (first + 100 > to)
            server.answer(FIRST,
                          "start_date=" + w.start + "&end_date=" + w.end +
                              "&limit=100&offset=" + std::to_string(offset + 100),
                          Answer{200, "[]"});
    }
}

class Raw {
  public:
    explicit Raw(const fs::path& file) { sqlite3_open(file.c_str(), &db_); }
    ~Raw() { sqlite3_close(db_); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;
    // Every row of the statement, columns joined by "|", rows by "\n".
    std::string text(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            return std::string("error: ") + sqlite3_errmsg(db_);
        std::string out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const unsigned char* t = sqlite3_column_text(st, i);
                out += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "~");
            }
            out += "\n";
        }
        sqlite3_finalize(st);
        return out;
    }

  private:
    sqlite3* db_ = nullptr;
};

// What a run must reach; time stamps left out.
constexpr const char* ROWS =
    "SELECT id, property_id, platform, guest, checkin, checkout, gross, guests, adults_taxable, "
    "minors_taxable, minors_exempt, other_exempt, extra, external_id, external_source, "
    "external_property_id, external_status, manual_override, "
    "CASE WHEN external_id IS NULL THEN notes ELSE instr(notes, 'Lodgify. Stato: booked') > 0 END "
    "FROM bookings ORDER BY id";

extern "C" char** environ;

// The program's run, at the test's instant, stopping at every checkpoint
// until the link lets it go on.
pid_t spawn_sync(test::CheckpointLink& link) {
    // Built before the fork: the test has threads (the fake server's).
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back(test::CheckpointLink::env_entry());
    env.push_back(std::string(TEST_CLOCK_ENV) + "=" + std::to_string(clock_epoch_us()));
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(RR_BINARY), const_cast<char*>("sync"),
                    const_cast<char*>("lodgify"), nullptr};
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        link.child_before_exec();
        ::execve(RR_BINARY, argv, envp.data());
        ::_exit(127);
    }
    link.parent();
    return pid;
}

int wait_exit(pid_t pid) {
    int st = 0;
    ::waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(LodgifySyncKill, KilledWhileWritingThenRunAgainReachesTheSameRows) {
    // The run and the answers of the fake server share one date window.
    set_clock_local(2026, 6, 10, 10, 0, 0);
    test::TempDir home, config, keep;
    test::ScopedEnv local("LOCALAPPDATA", home.path().string());
    test::ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
    fs::path file = Store::default_file();
    fs::path pristine = keep / "pristine.db";
    FakeServer server;
    {
        // Four mapped apartments, 300 bookings imported by an earlier run,
        // and manual bookings that this run will merge (251-300) and link
        // (301-350).
        Store s(file);
        LodgifyFields f;
        f.key = "k-kill";
        f.base = server.base();
        for (int i = 0; i < 4; ++i) {
            s.run("INSERT INTO properties (name) VALUES (?)", {"Casa " + std::to_string(i)});
            std::int64_t pid = s.last_insert_id();
            std::string lid = std::to_string(1001 + i);
            s.run("INSERT INTO lodgify_properties (lodgify_id, name) VALUES (?, ?)", {lid, lid});
            s.run("INSERT INTO lodgify_property_mapping VALUES (?, ?, ?)", {pid, lid, lid});
        }
        serve(server, 1, 300, 0, 0);
        ASSERT_TRUE(lodgify_sync(s, f, true).completed);
        for (int id = 251; id <= 350; ++id) {
            Json r = record(id, "Booked", 100 + id);
            s.run(
                "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross, "
                "notes) VALUES (?, ?, ?, ?, ?, ?, 'a mano')",
                {1 + id % 4, id % 3 ? "Airbnb" : "Booking", r["guest"]["name"].get<std::string>(),
                 r["arrival"].get<std::string>(), r["departure"].get<std::string>(), 100.0 + id});
        }
    }
    fs::copy_file(file, pristine);
    // This run: 1-100 cancelled, every amount changed, 1,000 bookings in all.
    serve(server, 1, RECORDS, 100, 0.5);
    auto restore = [&] {
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
        fs::copy_file(pristine, file);
    };

    restore();
    std::vector<std::string> points;
    {
        test::CheckpointLink link;
        pid_t pid = spawn_sync(link);
        points = link.pass_all();
        ASSERT_EQ(wait_exit(pid), 0);
    }
    ASSERT_GT(std::count(points.begin(), points.end(), "statement-committed"), RECORDS / 2)
        << "the run writes a record at a time";
    const std::string reference = Raw(file).text(ROWS);
    ASSERT_EQ(std::count(reference.begin(), reference.end(), '\n'), RECORDS - 100);
    EXPECT_EQ(reference.find("|0\n"), std::string::npos) << "a Lodgify row without its marker";
    const std::string before = Raw(pristine).text(ROWS);

    // Kills spread over the run's points: every other one on the point
    // itself (a statement just committed), the others let go on and killed
    // at once, wherever the run is then; and one inside every transaction,
    // written and not committed.
    std::vector<std::pair<std::size_t, bool>> kills;
    for (std::size_t k = 0; k < KILLS; ++k)
        kills.emplace_back((2 * k + 1) * points.size() / (2 * KILLS), k % 2 == 0);
    for (std::size_t i = 0; i < points.size(); ++i)
        if (points[i] == "transaction-written") kills.emplace_back(i, true);
    int mid_write = 0, ended = 0;
    for (std::size_t k = 0; k < kills.size(); ++k) {
        restore();
        const auto [at, on_the_point] = kills[k];
        bool killed = false;
        {
            test::CheckpointLink link;
            pid_t pid = spawn_sync(link);
            killed = link.kill_at(pid, at, on_the_point);
        }
        if (on_the_point) {
            EXPECT_TRUE(killed) << "kill " << k << " at " << points[at];
        }
        ended += !killed;
        {
            Raw db(file);
            ASSERT_EQ(db.text("PRAGMA integrity_check"), "ok\n") << "kill " << k;
            std::string rows = db.text(ROWS);
            mid_write += rows != before && rows != reference;
        }
        test::CheckpointLink link;
        pid_t pid = spawn_sync(link);
        link.pass_all();
        ASSERT_EQ(wait_exit(pid), 0) << "kill " << k;
        EXPECT_EQ(Raw(file).text(ROWS), reference) << "kill " << k;
    }
    EXPECT_GT(mid_write, 0) << "no kill landed while the run was writing";
    std::cout << "[ figures  ] a whole run passes " << points.size() << " checkpoints; "
              << kills.size() << " kills, " << mid_write << " while it was writing, " << ended
              << " after the run ended\n";
}

}  // namespace
}  // namespace rr
