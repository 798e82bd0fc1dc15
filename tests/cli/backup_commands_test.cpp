// Daily copies, backup FILE and restore FILE, through the store and the
// program itself.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "cli/cli.h"
#include "store/backup.h"
#include "store/store.h"
#include "support/run_binary.h"
#include "support/store_files.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// File system type handed to the start-up checks in place of the real one, so results don't depend
// on the disk the tests run on. It counts as a local disk.
constexpr long EXT4 = 0xEF53;

// Every file under dir (relative name) with its bytes and mode.
std::map<std::string, std::string> folder_state(const fs::path& dir) {
    // Sorted by name, so two states can be compared with == whatever order the folder is read in.
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        struct stat st {};
        ::stat(e.path().c_str(), &st);
        std::string rel = fs::relative(e.path(), dir).string();
        // For a folder just its presence and mode count, as its content is hashed as an empty
        // string. File times are left out: a rewrite with the same bytes and mode looks unchanged.
        out[rel] = std::to_string(st.st_mode) + ":" +
                   std::to_string(std::hash<std::string>()(
                       e.is_regular_file() ? test::read_bytes(e.path()) : std::string()));
    }
    return out;
}

// Permission bits alone, without the file type, so the result compares directly with 0600. A
// missing file gives 0, because the structure starts zeroed.
int mode_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return static_cast<int>(st.st_mode & 07777);
}

// Gives -1 when the file can't be read or the table is missing, so neither is mistaken for an
// empty table. Read-only mode also keeps a missing file from being created. The table name is
// joined into the text because SQL parameters can't stand for names.
std::int64_t count(const fs::path& file, const char* table) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::int64_t n = -1;
    if (sqlite3_prepare_v2(db, (std::string("SELECT count(*) FROM ") + table).c_str(), -1, &st,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    // The statement goes before the connection: sqlite3_close refuses to close while one is still
    // open.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

// Every test starts with a temporary home and a database holding one property, Casa. The Store of
// SetUp is closed again, so no connection is open when a test begins.
class Copies : public ::testing::Test {
  protected:
    void SetUp() override {
        Store s(file);
        s.run("INSERT INTO properties (name) VALUES ('Casa')");
        s.init();  // seeds Casa's settings: nothing is left to migrate
    }

    // Runs a command inside the test process, which lets the test choose the day and the file
    // system type. Tests that need a separate process use test::run_binary instead.
    int cli(const std::vector<std::string>& args, const StartEnv& start, std::string* err_text) {
        std::vector<std::string> all = {"rorora-rovorez"};
        all.insert(all.end(), args.begin(), args.end());
        // The pointers lead into the strings of all, which must not grow or change after this
        // point.
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        std::ostringstream out, err;
        int rc = run_cli(static_cast<int>(argv.size()), argv.data(), out, err, {}, start);
        if (err_text) *err_text = err.str();
        return rc;
    }

    // Members are initialised in this order and each needs the one before: the variable points to
    // the temporary home, and the default file is looked up through it. Moved above env, file
    // would name a database outside the test's folder.
    test::TempDir home;
    test::ScopedEnv env{"LOCALAPPDATA", home.path().string()};
    fs::path file = Store::default_file();
    fs::path data = file.parent_path();
};

TEST_F(Copies, OneCopyAtTheFirstStartOfADayAndTheNewestFourteenKept) {
    Store s(file);
    // Fifteen days against a limit of fourteen, so exactly one copy has to go: that of 1 March.
    for (int d = 1; d <= 15; ++d) {
        Date day{2025, 3, d};
        StartNotes first = after_open(s, {day, EXT4});
        EXPECT_TRUE(first.first_of_day) << d;
        ASSERT_TRUE(first.copy) << first.copy_problem;
        EXPECT_EQ(*first.copy, daily_copy_path(file, day));
        // A second start on the same day makes no copy and reports no problem either; having
        // nothing to do is not a failure.
        StartNotes second = after_open(s, {day, EXT4});
        EXPECT_FALSE(second.first_of_day);
        EXPECT_FALSE(second.copy);
        EXPECT_EQ(second.copy_problem, "");
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(data / "backup"))
        names.push_back(e.path().filename().string());
    // Folder entries come in no fixed order. Sorting the names also sorts the days, since the date
    // is written year first with fixed width.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 14u);
    EXPECT_EQ(names.front(), "rorora_rovorez-20250302.db");
    EXPECT_EQ(names.back(), "rorora_rovorez-20250315.db");
    EXPECT_EQ(mode_of(data / "backup"), 0700);
    const fs::path last = data / "backup" / names.back();
    EXPECT_EQ(mode_of(last), 0600);
    EXPECT_EQ(copy_problem(last), "");
    EXPECT_EQ(count(last, "properties"), 1);
    // A plain file: no WAL mark, nothing beside it.
    EXPECT_EQ(test::read_bytes(last).substr(18, 2), std::string("\x01\x01", 2));
}

TEST_F(Copies, EveryCommandStartMakesTheDaysCopyOnceAndWarnsOfANetworkFolderEachTime) {
    std::string err;
    const Date day{2025, 6, 1};
    ASSERT_EQ(cli({"totals"}, {day, EXT4}, &err), 0);
    EXPECT_EQ(err, "");
    EXPECT_TRUE(fs::exists(daily_copy_path(file, day)));
    // Taken after the day's first start, so the later starts are compared with a folder that
    // already holds its copy.
    auto before = folder_state(data / "backup");
    // Each of these types counts as a network folder. The warning returns at every start, unlike
    // the copy, which is made once a day.
    for (long type : {0x6969L, 0xFF534D42L, 0xFE534D42L, 0x517BL, 0x65735546L}) {
        ASSERT_EQ(cli({"totals"}, {day, type}, &err), 0);
        EXPECT_EQ(err, std::string(NETWORK_FOLDER_WARNING) + "\n") << std::hex << type;
    }
    EXPECT_EQ(folder_state(data / "backup"), before);  // no second copy that day
    for (long type : {EXT4, 0x01021994L /* tmpfs */, 0x9123683EL /* btrfs */})
        EXPECT_FALSE(is_network_fs(type)) << std::hex << type;
}

TEST_F(Copies, AnUnwritableBackupFolderNeverStopsTheStart) {
    { std::ofstream(data / "backup") << "not a folder"; }
    // A plain file now stands where the folder should be, which makes the copy fail even for a
    // user whom permissions would not stop.
    const std::string db_bytes = test::read_bytes(file);
    std::string err;
    ASSERT_EQ(cli({"totals"}, {Date{2025, 6, 2}, EXT4}, &err), 0);
    // rfind with position 0 tests for a beginning: the fixed text must come first, and the cause
    // may follow it.
    EXPECT_EQ(err.rfind(DAILY_COPY_FAILED, 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_EQ(test::read_bytes(file), db_bytes);
}

// The program itself under a file-size limit smaller than the copy: the
// write of the copy fails half-way, as on a full disk.
TEST_F(Copies, AWriteFailureHalfWayLeavesTheDatabaseAndTheStartIntact) {
    {
        Store s(file);
        // One transaction for all 4000 rows, so there is a single commit. Their notes alone take
        // 4000 x 400 = 1.6 million bytes.
        s.transaction([&] {
            for (int i = 0; i < 4000; ++i)
                s.run("INSERT INTO bookings (property_id, guest, notes) VALUES (1, ?, ?)",
                      {"Ospite " + std::to_string(i), std::string(400, 'n')});
        });
    }
    const std::string db_bytes = test::read_bytes(file);
    // The limit below has an effect only if the database is larger than it, so this is checked
    // before the program runs.
    ASSERT_GT(db_bytes.size(), 1000000u);
    std::string errfile = (home / "err.txt").string();
    // Going over the limit normally kills a process by signal. Ignoring XFSZ, which the program
    // inherits from the shell, turns that into a failed write it can report. POSIX counts ulimit
    // -f in blocks of 512 bytes, so 1000 blocks are 512000 bytes.
    std::string cmd = "trap '' XFSZ; ulimit -f 1000; LOCALAPPDATA='" + home.path().string() +
                      "' '" RR_BINARY "' totals >/dev/null 2>'" + errfile + "'";
    int st = std::system(cmd.c_str());
    // The exit status has a meaning only when the process ended by itself, so that is asserted
    // first.
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    std::string err = test::read_bytes(errfile);
    EXPECT_EQ(err.rfind(DAILY_COPY_FAILED, 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(test::read_bytes(file), db_bytes);
    EXPECT_TRUE(fs::is_empty(data / "backup"));  // no partial copy left
}

// Every transaction of the writer adds a booking of 100 and an owner's
// expense of 100: a copy that holds one committed state has equal sums.
TEST_F(Copies, ACopyMadeWhileAnotherProgramCommitsEvery50msHoldsOneCommittedState) {
    std::atomic<bool> stop{false};
    std::atomic<int> commits{0};
    // Uses SQLite directly, not Store, to behave like an unrelated program writing to the same
    // file.
    std::thread writer([&] {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_busy_timeout(db, 5000);
        std::string filler(2000, 'x');
        while (!stop) {
            // Takes the write lock at once, so the waiting is done here, for up to 5 seconds, and
            // not halfway through the inserts.
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            for (int i = 0; i < 20; ++i)
                sqlite3_exec(db,
                             ("INSERT INTO bookings (property_id, gross, notes) VALUES (1, 5, '" +
                              filler + "')")
                                 .c_str(),
                             nullptr, nullptr, nullptr);
            // Holds the transaction open with 20 x 5 = 100 of income and no expense yet. A copy
            // that caught this moment would show unequal sums.
            std::this_thread::sleep_for(5ms);
            sqlite3_exec(db,
                         "INSERT INTO expenses (property_id, date, amount) VALUES (1, "
                         "'2024-03-01', 100)",
                         nullptr, nullptr, nullptr);
            // Counts successful commits only; the main thread waits for three of them before it
            // starts copying.
            if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) ++commits;
            std::this_thread::sleep_for(50ms);
        }
        sqlite3_close(db);
    });
    while (commits < 3) std::this_thread::yield();
    std::vector<fs::path> copies;
    for (int i = 0; i < 6; ++i) {
        fs::path c = home / ("copia" + std::to_string(i) + ".db");
        test::RunResult r = test::run_binary({"backup", c.string()}, home);
        // These checks don't end the test on failure. Leaving the function here would destroy a
        // thread that is still running, which terminates the whole test program.
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.string() + "\n");
        copies.push_back(c);
    }
    stop = true;
    writer.join();
    // The backup commands also count as starts of the day, so the daily copy was made during the
    // same writes and is checked with the others.
    for (const fs::directory_entry& e : fs::directory_iterator(data / "backup"))
        copies.push_back(e.path());
    for (const fs::path& c : copies) {
        EXPECT_EQ(copy_problem(c), "") << c;
        sqlite3* db = nullptr;
        sqlite3_open_v2(c.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT (SELECT coalesce(sum(gross), 0) FROM bookings), "
                           "(SELECT coalesce(sum(amount), 0) FROM expenses)",
                           -1, &st, nullptr);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_double(st, 0), sqlite3_column_double(st, 1)) << c;
        // Rules out a copy with both tables empty, where 0 = 0 would pass the comparison above.
        EXPECT_GT(sqlite3_column_double(st, 1), 0) << c;
        sqlite3_finalize(st);
        sqlite3_close(db);
        EXPECT_EQ(mode_of(c), 0600);
    }
}

TEST_F(Copies, BackupCommandRefusesTheDatabaseItselfAndAMissingFolder) {
    test::RunResult r = test::run_binary({"backup", file.string()}, home);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Copia non riuscita: la copia non può sostituire il database in uso\n");
    // The files beside the database belong to it, so writing a copy over one of them is refused
    // with the same message.
    for (const char* own : {"-wal", "-shm", ".lock"}) {
        r = test::run_binary({"backup", file.string() + own}, home);
        EXPECT_EQ(r.status, 1) << own;
        EXPECT_EQ(r.err, "Copia non riuscita: la copia non può sostituire il database in uso\n");
    }
    // A missing folder is reported, not created. Status 1 stands for a refused copy, while 2 below
    // is for a wrong number of arguments.
    r = test::run_binary({"backup", (home / "manca" / "x.db").string()}, home);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("non esiste"), std::string::npos) << r.err;
    EXPECT_EQ(test::run_binary({"backup"}, home).status, 2);
    EXPECT_EQ(test::run_binary({"restore", "a", "b"}, home).status, 2);
}

TEST_F(Copies, RestoreRefusesBadCopiesChangingNothing) {
    // A copy whose table page is overwritten, a file of another program, a
    // text file, a missing file.
    fs::path damaged = home / "danneggiata.db";
    {
        Store s(file);
        write_copy(s, damaged);
    }
    {
        // More than eight pages of 4096 bytes, so the page in the middle is well away from the
        // first one, which holds the file header.
        const auto size = static_cast<std::streamoff>(fs::file_size(damaged));
        ASSERT_GT(size, 8 * 4096);
        std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
        // The division drops the remainder: a size of 45056 gives 22528, then page 5, so writing
        // starts at 20480. The header stays intact and the file still looks like a database.
        f.seekp(size / 2 / 4096 * 4096);  // a whole page of the schema's tables
        f << std::string(4096, '\x7f');
    }
    fs::path other = home / "altro.db";
    {
        sqlite3* db = nullptr;
        sqlite3_open(other.c_str(), &db);
        // A valid database with a settings table, so the message must name just the two tables it
        // lacks.
        sqlite3_exec(db, "CREATE TABLE clienti (id INTEGER, nome TEXT); CREATE TABLE settings (x)",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    fs::path text = home / "note.txt";
    { std::ofstream(text) << "non sono un database\n"; }
    // Adds a property the damaged copy doesn't have, so a restore that went through by mistake
    // would change the file. The temporary Store closes at the end of the statement, before the
    // folder's state is taken.
    Store(file).run("INSERT INTO properties (name) VALUES ('Seconda')");
    const auto before = folder_state(data);
    const std::pair<fs::path, std::string> cases[] = {
        {damaged, "Copia non valida: il "},
        {other,
         "Copia non valida: non è un database di Varnolt Rorora Rovorez (mancano le tabelle "
         "properties, bookings)\n"},
        {text, "Copia non valida: il file non è un database\n"},
        {home / "manca.db",
         "Copia non valida: il file " + (home / "manca.db").string() + " non esiste\n"},
        {file, "Copia non valida: è il database in uso\n"},
    };
    for (const auto& [copy, message] : cases) {
        test::RunResult r = test::run_binary({"restore", copy.string()}, home);
        EXPECT_EQ(r.status, 1) << copy;
        EXPECT_EQ(r.err.rfind(message, 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
        // Also shows that a refused restore leaves neither a daily copy nor a temporary file
        // behind.
        EXPECT_EQ(folder_state(data), before) << copy;
    }
}

TEST_F(Copies, AGoodCopyComesBackAndTheFormerFileIsKept) {
    fs::path copy = home / "copia.db";
    {
        Store s(file);
        write_copy(s, copy);
        // Added after the copy, so the two files can be told apart: one property in the copy, two
        // in the database it replaces.
        s.run("INSERT INTO properties (name) VALUES ('Dopo la copia')");
    }
    test::RunResult r = test::run_binary({"restore", copy.string()}, home);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<fs::path> kept = test::backups(data);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(r.out, "Copia ripristinata in " + file.string() +
                         "\nDatabase precedente conservato in " + kept[0].string() + "\n");
    EXPECT_EQ(kept[0].filename().string().rfind("rorora_rovorez.db.bak-", 0), 0u);
    // The former file is kept with its latest data, including the property that the restore takes
    // away.
    EXPECT_EQ(count(kept[0], "properties"), 2);
    EXPECT_EQ(mode_of(file), 0600);
    // A temporary name left in the folder would mean the replacement was not finished or not
    // cleaned up.
    for (const auto& e : fs::directory_iterator(data))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    test::RunResult t = test::run_binary({"totals"}, home);
    EXPECT_EQ(t.status, 0) << t.err;
    Store s(file);
    EXPECT_EQ(s.one("SELECT count(*) FROM properties")->at(0).as_int(), 1);
    EXPECT_EQ(copy_problem(copy), "");  // the copy itself is left as it was
}

TEST_F(Copies, RestoreIsRefusedWhileTheWindowOrAnotherProgramHasTheDatabaseOpen) {
    fs::path copy = home / "copia.db";
    {
        Store s(file);
        write_copy(s, copy);
    }
    const std::string db_bytes = test::read_bytes(file);
    {
        DatabaseLock window(file);
        // A wait of zero: nobody else holds the lock here, so it must be granted at once.
        ASSERT_TRUE(window.share(0ms));
        // Taken with the lock already held, so anything that locking adds to the folder is in both
        // states.
        const auto before = folder_state(data);
        test::RunResult r = test::run_binary({"restore", copy.string()}, home);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string(CLOSE_PROGRAM_FIRST) + "\n");
        EXPECT_EQ(folder_state(data), before);
    }
    {
        Store other(file);  // another program's connection, without the window's lock
        test::RunResult r = test::run_binary({"restore", copy.string()}, home);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string(CLOSE_PROGRAM_FIRST) + "\n");
    }
    // Compared after both blocks have ended, when the lock and the other connection are released
    // and the file is at rest.
    EXPECT_EQ(test::read_bytes(file), db_bytes);
    EXPECT_TRUE(test::backups(data).empty());
    // Closed: it goes through.
    EXPECT_EQ(test::run_binary({"restore", copy.string()}, home).status, 0);
}

TEST_F(Copies, ADamagedDatabaseCanBeReplacedByItsCopy) {
    fs::path copy = home / "copia.db";
    {
        Store s(file);
        write_copy(s, copy);
    }
    { std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(8192, 'z'); }
    // Confirms that the program can't start on the overwritten file, so the success at the end is
    // due to the restore.
    EXPECT_NE(test::run_binary({"totals"}, home).status, 0);
    test::RunResult r = test::run_binary({"restore", copy.string()}, home);
    ASSERT_EQ(r.status, 0) << r.err;
    // The replaced file is kept byte for byte even though it can't be read as a database.
    EXPECT_EQ(test::read_bytes(test::backups(data).at(0)), std::string(8192, 'z'));
    EXPECT_EQ(test::run_binary({"totals"}, home).status, 0);
}

}  // namespace
}  // namespace rr
