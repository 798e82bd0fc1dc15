// The headless CSV and calendar imports killed while they write: the file
// stays whole, holds the first bookings of an uninterrupted run and nothing
// else, and the next run reaches the rows of a run that was never stopped.
// Each kill waits for a batch to land, then strikes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "base/dates.h"
#include "sources/writes.h"
#include "store/store.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

namespace fs = std::filesystem;

constexpr int RECORDS = 5 * static_cast<int>(BATCH_BOOKINGS) + 300;

class Raw {
  public:
    explicit Raw(const fs::path& file) { sqlite3_open(file.c_str(), &db_); }
    ~Raw() { sqlite3_close(db_); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;
    // Every row of the statement, columns joined by "|", rows by "\n".
    std::vector<std::string> rows(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            return {std::string("error: ") + sqlite3_errmsg(db_)};
        std::vector<std::string> out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const unsigned char* t = sqlite3_column_text(st, i);
                row += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "~");
            }
            out.push_back(row);
        }
        sqlite3_finalize(st);
        return out;
    }

  private:
    sqlite3* db_ = nullptr;
};

// What a run must reach; its time stamps left out.
constexpr const char* ROWS =
    "SELECT id, property_id, platform, guest, checkin, checkout, gross, platform_pct, pm_pct, "
    "cedolare_pct, clean_cost, notes, guests, external_id, external_source, ical_feed "
    "FROM bookings ORDER BY id";

pid_t spawn(const std::vector<std::string>& args) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<char*> argv{const_cast<char*>(RR_BINARY)};
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(RR_BINARY, argv.data());
        ::_exit(127);
    }
    return pid;
}

int wait_exit(pid_t pid) {
    int st = 0;
    ::waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// True once the child has ended; else false when the store shows at least
// rows bookings.
bool ended_before(pid_t pid, const fs::path& file, std::size_t rows) {
    for (;;) {
        int st = 0;
        if (::waitpid(pid, &st, WNOHANG) == pid) return true;
        if (Raw(file).rows("SELECT id FROM bookings").size() >= rows) return false;
        std::this_thread::yield();
    }
}

std::string compact(const Date& d) {
    const std::string t = iso_date(d);
    return t.substr(0, 4) + t.substr(5, 2) + t.substr(8, 2);
}

struct Kind {
    const char* what;
    std::vector<std::string> args;  // after the file
    std::string (*text)();
};

std::string csv_text() {
    std::string out = "id;immobile;checkin;checkout;ospite;lordo\n";
    const std::int64_t start = parse_date("2026-01-01")->serial();
    for (int i = 0; i < RECORDS; ++i)
        out += "K" + std::to_string(i) + ";Casa " + std::to_string(i % 3) + ";" +
               iso_date(date_of_serial(start + i / 3 * 4)) + ";" +
               iso_date(date_of_serial(start + i / 3 * 4 + 2)) + ";Ospite " + std::to_string(i) +
               ";" + std::to_string(100 + i) + "\n";
    return out;
}

std::string ics_text() {
    std::string out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    const std::int64_t start = parse_date("2026-01-01")->serial();
    for (int i = 0; i < RECORDS; ++i)
        out += "BEGIN:VEVENT\r\nUID:k-" + std::to_string(i) +
               "\r\nDTSTART;VALUE=DATE:" + compact(date_of_serial(start + 3 * i)) +
               "\r\nDTEND;VALUE=DATE:" + compact(date_of_serial(start + 3 * i + 2)) +
               "\r\nSUMMARY:Ospite " + std::to_string(i) + "\r\nEND:VEVENT\r\n";
    return out + "END:VCALENDAR\r\n";
}

TEST(ImportKill, KilledBetweenBatchesThenRunAgainReachesTheSameRows) {
    const Kind kinds[] = {
        {"csv", {}, csv_text},
        {"ical", {"--property", "Casa 1"}, ics_text},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        test::TempDir home, keep;
        test::ScopedEnv local("LOCALAPPDATA", home.path().string());
        const fs::path file = Store::default_file();
        const fs::path pristine = keep / "pristine.db";
        const fs::path input = keep / (std::string("prenotazioni.") + kind.what);
        std::ofstream(input, std::ios::binary) << kind.text();
        {
            Store s(file);
            for (int i = 0; i < 3; ++i)
                s.run("INSERT INTO properties (name) VALUES (?)", {"Casa " + std::to_string(i)});
            // One booking of an earlier run, which the import leaves alone.
            s.run(
                "INSERT INTO bookings (property_id, guest, checkin, checkout, external_id, "
                "external_source) VALUES (1, 'Prima', '2025-01-01', '2025-01-03', 'K5', 'CSV')");
        }
        fs::copy_file(file, pristine);
        auto restore = [&] {
            for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
            fs::copy_file(pristine, file);
        };
        std::vector<std::string> args = {"import", kind.what, input.string()};
        args.insert(args.end(), kind.args.begin(), kind.args.end());

        restore();
        ASSERT_EQ(wait_exit(spawn(args)), 0);
        const std::vector<std::string> reference = Raw(file).rows(ROWS);
        ASSERT_GT(reference.size(), 5 * BATCH_BOOKINGS);

        int mid_run = 0;
        for (std::size_t batches = 1; batches <= 5; ++batches) {
            restore();
            const pid_t pid = spawn(args);
            if (!ended_before(pid, file, 1 + batches * BATCH_BOOKINGS)) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
                ++mid_run;
            }
            {
                Raw db(file);
                ASSERT_EQ(db.rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
                // The first bookings of the whole run, each whole, and no other.
                const std::vector<std::string> rows = db.rows(ROWS);
                ASSERT_LE(rows.size(), reference.size());
                for (std::size_t i = 0; i < rows.size(); ++i)
                    ASSERT_EQ(rows[i], reference[i])
                        << "after " << batches << " batches, row " << i;
            }
            ASSERT_EQ(wait_exit(spawn(args)), 0) << "after " << batches << " batches";
            EXPECT_EQ(Raw(file).rows(ROWS), reference) << "after " << batches << " batches";
        }
        EXPECT_GT(mid_run, 0) << "no kill landed while the import was writing";
        std::cout << "[ figures  ] " << kind.what << ": " << mid_run << " kills of 5 mid-run\n";
    }
}

}  // namespace
}  // namespace rr
