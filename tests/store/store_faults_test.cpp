// The store under faults: statements with a tail, a second writer, a failed
// migration, file modes and the texts the user reads.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/numbers.h"
#include "store/protect.h"
#include "store/schema.h"
#include "store/store.h"
#include "support/held_writer.h"
#include "support/store_files.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::backups;
using test::read_bytes;
using test::TempDir;

std::int64_t count(Store& s, const std::string& table) {
    return s.one("SELECT count(*) FROM " + table)->at(0).as_int();
}

unsigned mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

TEST(StoreValues, StoredRealsReadBackInPlainNotation) {
    TempDir dir;
    Store s(dir / "x.db");
    for (double gross : {100000.0, 20000000.0, 12.5, 1234.565, 0.0001}) {
        s.run("INSERT INTO bookings (gross) VALUES (?)", {gross});
        Value v = s.one("SELECT gross FROM bookings WHERE id = ?", {s.last_insert_id()})->at(0);
        ASSERT_TRUE(v.is_real());
        EXPECT_EQ(v.text().find('e'), std::string::npos) << v.text();
        EXPECT_EQ(num(v.text()), gross) << v.text();
    }
    EXPECT_EQ(s.one("SELECT gross FROM bookings WHERE id = 1")->at(0).text(), "100000");
}

TEST(StoreValues, CursorNumberReadsHugeStoredValuesAsUnreadable) {
    TempDir dir;
    Store s(dir / "x.db");
    s.run(
        "INSERT INTO bookings (gross, extra, guests, notes) VALUES (1e308, ?, ?, '2e15')",
        {Value(std::int64_t{10'000'000'000'000'000}), Value(std::int64_t{1'000'000'000'000'000})});
    s.each("SELECT gross, extra, guests, notes FROM bookings", {}, [](const Cursor& c) {
        EXPECT_EQ(c.number(0), 0.0);
        EXPECT_EQ(c.number(1), 0.0);
        EXPECT_EQ(c.number(2), 1e15);  // the bound itself still reads
        EXPECT_EQ(c.number(3), 0.0);
        EXPECT_EQ(num(c.value(0)), 0.0);
    });
}

TEST(StoreStatements, ATailIsRefusedAndNothingRuns) {
    TempDir dir;
    Store s(dir / "x.db");
    const char* tails[] = {
        "SELECT 1; DROP TABLE properties",
        "INSERT INTO properties (name) VALUES ('a'); DROP TABLE properties",
        "SELECT 1;SELECT 2",
        "SELECT 1; -- a comment\nDELETE FROM properties",
        "SELECT 1 /* c */ ; x",
    };
    for (const char* sql : tails) {
        EXPECT_THROW(s.all(sql), StoreError) << sql;
        EXPECT_THROW(s.one(sql), StoreError) << sql;
        EXPECT_THROW(s.run(sql), StoreError) << sql;
        EXPECT_THROW(s.run_many(sql, {{}}), StoreError) << sql;
        EXPECT_THROW(s.each(sql, {}, [](const Cursor&) { FAIL() << "ran"; }), StoreError) << sql;
    }
    EXPECT_EQ(count(s, "properties"), 0);
    EXPECT_TRUE(s.cols("properties").count("name"));
}

TEST(StoreStatements, BlanksAndCommentsAfterTheStatementAreFine) {
    TempDir dir;
    Store s(dir / "x.db");
    const char* fine[] = {"SELECT 7;",
                          "SELECT 7 ;  \n\t",
                          "SELECT 7; -- why",
                          "SELECT 7 /* a */ ; /* b */",
                          "SELECT 7; /* never closed",
                          "SELECT 7;;"};
    for (const char* sql : fine) {
        auto r = s.one(sql);
        ASSERT_TRUE(r) << sql;
        EXPECT_EQ(r->at(0).as_int(), 7) << sql;
    }
    s.run("INSERT INTO properties (name) VALUES (?); -- one row", {"a"});
    EXPECT_EQ(count(s, "properties"), 1);
}

TEST(StoreStatements, RunManyCountsWhatSqliteCallsAWrite) {
    TempDir dir;
    Store s(dir / "x.db");
    // Neither starts with INSERT / UPDATE, yet both change data.
    EXPECT_EQ(
        s.run_many("/* seed */ INSERT INTO city_taxes (city) VALUES (?)", {{"Roma"}, {"Milano"}}),
        2);
    EXPECT_EQ(s.run_many("WITH c(name) AS (SELECT ?) UPDATE city_taxes SET tax_pppn = 1 "
                         "WHERE city IN (SELECT name FROM c)",
                         {{"Roma"}, {"Napoli"}, {"Torino"}}),
              1);
    EXPECT_EQ(s.run_many("WITH c(name) AS (SELECT ?) SELECT * FROM c", {{1}, {2}}), 2);
}

// A file that needs the start-up seeding: a property without its settings.
void add_property_without_settings(const fs::path& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO properties (name) VALUES ('Nuova')", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

TEST(StoreWriters, StartWithNothingToMigrateWritesNothing) {
    TempDir dir;
    fs::path file = dir / "x.db";
    { Store s(file); }
    {
        Store s(file);
        EXPECT_FALSE(migration_needed(s));
    }
    std::string before = read_bytes(file);
    test::HeldWriter w(file, 1000ms, "INSERT INTO properties (name) VALUES ('altrove')");
    auto t0 = std::chrono::steady_clock::now();
    Store s(file);  // reads only: the other writer does not stand in its way
    EXPECT_LT(seconds_since(t0), 0.9);
    EXPECT_EQ(count(s, "properties"), 0);
    EXPECT_FALSE(s.backup());
}

TEST(StoreWriters, StartThatMigratesWaitsForAnotherWriter) {
    TempDir dir;
    fs::path file = dir / "x.db";
    { Store s(file); }
    add_property_without_settings(file);
    auto t0 = std::chrono::steady_clock::now();
    test::HeldWriter w(file, 1000ms, "INSERT INTO properties (name) VALUES ('altrove')");
    Store s(file);
    EXPECT_GT(seconds_since(t0), 0.9);
    // Its own seeding ran after the other commit, and saw it.
    EXPECT_EQ(count(s, "properties"), 2);
    EXPECT_EQ(count(s, "property_settings"), 2);
}

TEST(StoreWriters, TransactionThatReadsFirstWaitsForAnotherWriter) {
    TempDir dir;
    fs::path file = dir / "x.db";
    Store s(file);
    auto t0 = std::chrono::steady_clock::now();
    test::HeldWriter w(file, 1000ms, "INSERT INTO properties (name) VALUES ('altrove')");
    s.transaction([&] {
        auto n = count(s, "properties");
        s.run("INSERT INTO properties (name) VALUES (?)", {"qui " + std::to_string(n)});
    });
    EXPECT_GT(seconds_since(t0), 0.9);
    EXPECT_TRUE(s.one("SELECT 1 FROM properties WHERE name = 'qui 1'"));
}

TEST(StoreWriters, AWriterHeldPastTheTimeOutFailsWithTheUsualError) {
    TempDir dir;
    fs::path file = dir / "x.db";
    Store s(file);
    test::HeldWriter w(file, 6000ms);
    auto t0 = std::chrono::steady_clock::now();
    try {
        s.run("INSERT INTO properties (name) VALUES ('a')");
        ADD_FAILURE() << "no failure";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.code() & 0xff, SQLITE_BUSY);
        EXPECT_EQ(store_error_text(e),
                  "Il database è in uso da un altro programma. (database is locked)");
    }
    EXPECT_GT(seconds_since(t0), 4.5);
}

TEST(StoreWriters, ReadTransactionRefusesAWrite) {
    TempDir dir;
    Store s(dir / "x.db");
    EXPECT_THROW(s.read_transaction([&] { s.run("INSERT INTO properties (name) VALUES ('a')"); }),
                 StoreError);
    EXPECT_THROW(s.read_transaction([&] { s.transaction([] {}); }), StoreError);
    EXPECT_EQ(count(s, "properties"), 0);
    // Reads inside a write transaction simply join it.
    s.transaction([&] {
        s.run("INSERT INTO properties (name) VALUES ('b')");
        s.read_transaction([&] { EXPECT_EQ(count(s, "properties"), 1); });
    });
}

// A layout whose migration fails half-way: properties has no id column.
void write_broken_layout(const fs::path& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE properties (name TEXT, address TEXT, owner TEXT);"
                           "INSERT INTO properties VALUES ('Casa', 'Via', 'Io');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

TEST(StoreStart, FailedMigrationLeavesTheFileAndNoBackup) {
    TempDir dir;
    fs::path file = dir / "rorora_rovorez.db";
    write_broken_layout(file);
    const std::string before = read_bytes(file);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            Store s(file);
            ADD_FAILURE() << "the start succeeded";
        } catch (const StoreError& e) {
            EXPECT_NE(std::string(e.what()).find("no such column: id"), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(read_bytes(file), before);
        EXPECT_TRUE(backups(dir.path()).empty());
        EXPECT_FALSE(fs::exists(dir / "rorora_rovorez.db-wal"));
    }
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) entries += e.path() != file;
    EXPECT_EQ(entries, 0u);  // no temporary copy either
}

TEST(StoreStart, BackupIsCompleteAndTemporaryCopiesOfDeadStartsGo) {
    TempDir dir;
    fs::path file = dir / "rorora_rovorez.db";
    test::write_old_layout(file);
    fs::path dead = dir / "rorora_rovorez.db.tmp-backup-999999999";
    fs::path alive = dir / ("rorora_rovorez.db.tmp-backup-" + std::to_string(::getppid()));
    std::ofstream(dead) << "";
    std::ofstream(alive) << "";
    Store s(file);
    ASSERT_TRUE(s.backup());
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(alive));  // another start may still be writing it
    Store copy(*s.backup());         // the copy is a whole database (and migrates)
    EXPECT_EQ(count(copy, "bookings"), 1);
}

TEST(StoreFiles, FolderAndFilesAreTheOwnersOnly) {
    TempDir dir;
    mode_t old = ::umask(0);
    fs::path file = dir / "Varnolt" / "Rorora Rovorez" / "rorora_rovorez.db";
    {
        Store s(file);
        s.run("INSERT INTO properties (name) VALUES ('a')");
        EXPECT_EQ(mode_of(dir / "Varnolt"), 0700u);
        EXPECT_EQ(mode_of(file.parent_path()), 0700u);
        EXPECT_EQ(mode_of(file), 0600u);
        fs::path wal = file;
        wal += "-wal";
        fs::path shm = file;
        shm += "-shm";
        EXPECT_EQ(mode_of(wal), 0600u);
        EXPECT_EQ(mode_of(shm), 0600u);
    }
    ::umask(old);

    // An older file, readable by everyone, with its companions and a backup.
    fs::path other = dir / "old.db";
    test::write_old_layout(other);
    ::chmod(other.c_str(), 0644);
    fs::path wal = other;
    wal += "-wal";
    std::ofstream(wal) << "";
    ::chmod(wal.c_str(), 0666);
    Store s(other);
    EXPECT_EQ(mode_of(other), 0600u);
    EXPECT_EQ(mode_of(wal), 0600u);
    ASSERT_TRUE(s.backup());
    EXPECT_EQ(mode_of(*s.backup()), 0600u);
}

TEST(StoreFiles, KeyFileReadableByOthersIsNarrowedBeforeUse) {
    TempDir dir;
    fs::path key = dir / "credentials.key";
    CredentialVault v(key);
    std::string stored = v.protect("segreto");
    ::chmod(key.c_str(), 0644);
    EXPECT_EQ(v.unprotect(stored), "segreto");
    EXPECT_EQ(mode_of(key), 0600u);
    ::chmod(key.c_str(), 0640);
    EXPECT_NE(v.protect("altro"), "");
    EXPECT_EQ(mode_of(key), 0600u);
}

TEST(StoreErrorText, ItalianSentenceBeforeTheReason) {
    struct Case {
        StoreError error;
        std::string text;
    };
    const Case cases[] = {
        {StoreError("database is locked", SQLITE_BUSY),
         "Il database è in uso da un altro programma. (database is locked)"},
        {StoreError("database is locked", SQLITE_BUSY_SNAPSHOT),
         "Il database è in uso da un altro programma. (database is locked)"},
        {StoreError("database disk image is malformed", SQLITE_CORRUPT),
         "Il file del database è danneggiato o non è un database. (database disk image is "
         "malformed)"},
        {StoreError("file is not a database", SQLITE_NOTADB),
         "Il file del database è danneggiato o non è un database. (file is not a database)"},
        {StoreError("no such column: id", SQLITE_ERROR),
         "Operazione sul database non riuscita. (no such column: id)"},
        {StoreError("UNIQUE constraint failed: properties.name", SQLITE_CONSTRAINT_UNIQUE),
         "Il database ha rifiutato il dato. (UNIQUE constraint failed: properties.name)"},
        {StoreError("aperta", SQLITE_CONSTRAINT_TRIGGER), "aperta"},
        {StoreError("string or blob too big", SQLITE_TOOBIG),
         "Il dato è troppo grande per il database. (string or blob too big)"},
        // Already Italian: said once.
        {StoreError("Operazione sul database non riuscita. (x)", SQLITE_ERROR),
         "Operazione sul database non riuscita. (x)"},
    };
    for (const auto& c : cases) EXPECT_EQ(store_error_text(c.error), c.text);
    EXPECT_EQ(store_error_text(std::runtime_error("database is locked")),
              "Il database è in uso da un altro programma. (database is locked)");
    EXPECT_EQ(store_error_text(std::runtime_error("altro")), "altro");
    EXPECT_EQ(store_error_text(std::bad_alloc()),
              "Memoria insufficiente per completare l'operazione. (std::bad_alloc)");
    const fs::filesystem_error fe("cannot copy", fs::path("/a"),
                                  std::make_error_code(std::errc::permission_denied));
    EXPECT_EQ(store_error_text(fe),
              "Operazione sul file non riuscita. (" + std::string(fe.what()) + ")");
    EXPECT_EQ(
        store_error_text(std::system_error(std::make_error_code(std::errc::io_error), "read")),
        "Errore del sistema operativo. (read: " +
            std::make_error_code(std::errc::io_error).message() + ")");
    EXPECT_EQ(store_error_text(std::out_of_range("no column x")),
              "Errore interno del programma. (no column x)");
}

TEST(StoreErrorText, DamagedFileAtStart) {
    TempDir dir;
    fs::path file = dir / "x.db";
    std::ofstream(file, std::ios::binary) << std::string(4096, 'x');
    try {
        Store s(file);
        ADD_FAILURE() << "opened";
    } catch (const StoreError& e) {
        EXPECT_EQ(store_error_text(e),
                  "Il file del database è danneggiato o non è un database. (file is not a "
                  "database)");
    }
}

// A full disk, forced by a page limit on the connection: the Italian
// sentence first, SQLite's reason in brackets, and nothing half-written.
TEST(StoreErrorText, FullDiskReadsItalianFirst) {
    TempDir dir;
    Store s(dir / "x.db");
    s.run("INSERT INTO properties (name) VALUES ('a')");
    const auto pages = s.one("PRAGMA page_count")->at(0).as_int();
    s.run("PRAGMA max_page_count = " + std::to_string(pages + 2));
    try {
        s.run("INSERT INTO properties (name) VALUES (?)", {std::string(200000, 'x')});
        ADD_FAILURE() << "the write fitted";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.code() & 0xff, SQLITE_FULL);
        EXPECT_STREQ(e.what(),
                     "Il disco è pieno: impossibile scrivere nel database. (database or disk is "
                     "full)");
        EXPECT_EQ(store_error_text(e), e.what());
    }
    EXPECT_EQ(count(s, "properties"), 1);
}

TEST(StoreErrorText, ReadOnlyFileAtStart) {
    TempDir dir;
    const fs::path file = dir / "x.db";
    { Store s(file); }
    fs::permissions(file, fs::perms::owner_read);
    try {
        Store s(file);
        ADD_FAILURE() << "opened";
    } catch (const StoreError& e) {
        EXPECT_EQ(store_error_text(e),
                  "Il file del database è in sola lettura. (attempt to write a readonly "
                  "database)");
    }
}

TEST(StoreErrorText, EveryCodeTheUserCanActOnAndTextsOfOtherErrors) {
    struct Case {
        int code;
        std::string reason, text;
    };
    const Case cases[] = {
        {SQLITE_FULL, "database or disk is full",
         "Il disco è pieno: impossibile scrivere nel database. (database or disk is full)"},
        {SQLITE_READONLY_DBMOVED, "attempt to write a readonly database",
         "Il file del database è in sola lettura. (attempt to write a readonly database)"},
        {SQLITE_IOERR_WRITE, "disk I/O error",
         "Errore di lettura o scrittura del file del database. (disk I/O error)"},
        {SQLITE_CANTOPEN, "unable to open database file",
         "Impossibile aprire il file del database. (unable to open database file)"},
        {SQLITE_LOCKED, "database table is locked",
         "Il database è in uso da un altro programma. (database table is locked)"},
        {SQLITE_CONSTRAINT_UNIQUE, "UNIQUE constraint failed: properties.name",
         "Il database ha rifiutato il dato. (UNIQUE constraint failed: properties.name)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StoreError(c.reason, c.code).what(), c.text) << c.code;
        // The same text, once, when it is passed on again or arrives as
        // another error's text.
        EXPECT_EQ(store_error_text(StoreError(StoreError(c.reason, c.code).what(), c.code)),
                  c.text);
        EXPECT_EQ(store_error_text(std::runtime_error(c.reason)), c.text) << c.reason;
    }
}

// Two files with one property each; the second is moved over the first
// while a store has the first open, as a restore from a copy does.
struct ReplacedFile : ::testing::Test {
    void SetUp() override {
        {
            Store copy(other);
            copy.run("INSERT INTO properties (name) VALUES ('dalla copia')");
        }
        s = std::make_unique<Store>(file);
        // Uncheckpointed pages in the first file's -wal.
        for (int i = 0; i < 20; ++i)
            s->run("INSERT INTO properties (name) VALUES (?)", {"vecchio " + std::to_string(i)});
        ASSERT_FALSE(s->replaced());
        fs::rename(other, file);
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const Row& r : s->all("SELECT name FROM properties ORDER BY id"))
            out.push_back(std::string(r.at(0).text()));
        return out;
    }
    TempDir dir;
    fs::path file = dir / "rr.db";
    fs::path other = dir / "copia.db";
    std::unique_ptr<Store> s;
};

TEST_F(ReplacedFile, IsSeenAndReopenedWithTheCopysDataIntact) {
    EXPECT_TRUE(s->replaced());
    EXPECT_TRUE(s->reopen_if_replaced());
    EXPECT_EQ(s->reopen_count(), 1);
    EXPECT_FALSE(s->replaced());
    EXPECT_FALSE(s->reopen_if_replaced());
    EXPECT_EQ(names(), std::vector<std::string>{"dalla copia"});
    EXPECT_EQ(s->one("PRAGMA integrity_check")->at(0).text(), "ok");
}

TEST_F(ReplacedFile, AWriteGoesToTheFileAtThePath) {
    s->run("INSERT INTO properties (name) VALUES ('dopo')");
    EXPECT_EQ(s->reopen_count(), 1);
    s.reset();
    Store again(file);
    std::vector<std::string> got;
    for (const Row& r : again.all("SELECT name FROM properties ORDER BY id"))
        got.push_back(std::string(r.at(0).text()));
    EXPECT_EQ(got, (std::vector<std::string>{"dalla copia", "dopo"}));
}

TEST_F(ReplacedFile, AMissingFileIsNoReplacementAndAFailedReopenIsTriedAgain) {
    fs::remove(file);
    EXPECT_FALSE(s->replaced());
    EXPECT_FALSE(fs::exists(file));  // nothing made in its place
    std::ofstream(file, std::ios::binary) << std::string(4096, 'x');
    EXPECT_TRUE(s->replaced());
    EXPECT_THROW(s->reopen(), StoreError);
    EXPECT_TRUE(s->replaced());
    try {
        names();
        ADD_FAILURE() << "read from a closed store";
    } catch (const StoreError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Impossibile aprire il file del database.", 0), 0u)
            << e.what();
    }
    fs::remove(file);
    {
        Store good(other);
        good.run("INSERT INTO properties (name) VALUES ('buona')");
    }
    fs::rename(other, file);
    EXPECT_TRUE(s->reopen_if_replaced());
    EXPECT_EQ(names(), std::vector<std::string>{"buona"});
}

}  // namespace
}  // namespace rr
