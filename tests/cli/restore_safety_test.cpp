// A restore that can never leave the program without its database, that
// checks what it brings in, and that no other command can run into; and
// backup FILE, which writes only where a copy belongs.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/backup.h"
#include "store/store.h"
#include "support/run_binary.h"
#include "support/spawn_binary.h"
#include "support/store_files.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

namespace fs = std::filesystem;

// The id of a process that has ended.
pid_t dead_pid() {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int st = 0;
    ::waitpid(pid, &st, 0);
    return pid;
}

std::int64_t count(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::int64_t n = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

std::int64_t properties(const fs::path& file) {
    return count(file, "SELECT count(*) FROM properties");
}

void exec(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    const std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
}

// Names in the data folder that a restore or a copy leaves only while it runs.
std::vector<std::string> leftovers(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.find(".restore-") != std::string::npos || name.find(".tmp-") != std::string::npos)
            out.push_back(name);
    }
    return out;
}

// The kept files (reading one in WAL mode puts its -wal and -shm beside it).
std::vector<fs::path> kept_files(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const fs::path& p : test::backups(dir)) {
        const std::string name = p.filename().string();
        if (!name.ends_with("-wal") && !name.ends_with("-shm")) out.push_back(p);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A data folder with a database of two apartments and a copy of one.
struct World {
    test::TempDir home;
    test::ScopedEnv env{"LOCALAPPDATA", home.path().string()};
    fs::path file = Store::default_file();
    fs::path data = file.parent_path();
    fs::path copy = home / "copia.db";

    World() {
        Store s(file);
        s.run("INSERT INTO properties (name) VALUES ('Casa')");
        s.init();
        write_copy(s, copy);
        s.run("INSERT INTO properties (name) VALUES ('Dopo la copia')");
    }
    test::RunResult run(const std::vector<std::string>& args) {
        return test::run_binary(args, home);
    }
    fs::path csv(const std::string& name, const std::string& id) {
        const fs::path p = home / name;
        std::ofstream(p) << "immobile;checkin;checkout;lordo;id\nCasa;2024-05-01;2024-05-03;100;"
                         << id << "\n";
        return p;
    }
};

TEST(RestoreSteps, AKillAtEveryStepLeavesADatabaseAndTheNextStartCleansUp) {
    struct Case {
        const char* step;
        std::int64_t properties_after;  // 2: the former file, 1: the copy
        bool kept;
    };
    for (const Case& c : {Case{"locked", 2, false}, Case{"copied", 2, false}, Case{"kept", 2, true},
                          Case{"replaced", 1, true}}) {
        SCOPED_TRACE(c.step);
        World w;
        test::Spawned restore({"restore", w.copy.string()}, w.home, {{RESTORE_STOP_ENV, c.step}},
                              w.home.path());
        ASSERT_TRUE(restore.wait_stopped());
        restore.kill();
        ASSERT_TRUE(fs::exists(w.file));
        EXPECT_EQ(properties(w.file), c.properties_after);
        EXPECT_EQ(copy_problem(w.file), "");
        const auto kept = kept_files(w.data);
        ASSERT_EQ(kept.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(properties(kept[0]), 2);
        }

        test::RunResult t = w.run({"totals"});
        EXPECT_EQ(t.status, 0) << t.err;
        EXPECT_EQ(leftovers(w.data), std::vector<std::string>{});
        // And a restore after it goes through.
        test::RunResult again = w.run({"restore", w.copy.string()});
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(properties(w.file), 1);
    }
}

TEST(RestoreSteps, AMissingDatabaseIsNeverReplacedByAnEmptyOneWhenACopyIsThere) {
    auto remove_database = [](const World& w) {
        for (const char* suffix : {"", "-wal", "-shm"}) {
            fs::path p = w.file;
            p += suffix;
            fs::remove(p);
        }
    };
    {
        // The copy a killed restore had made ready.
        World w;
        test::Spawned restore({"restore", w.copy.string()}, w.home, {{RESTORE_STOP_ENV, "copied"}},
                              w.home.path());
        ASSERT_TRUE(restore.wait_stopped());
        const fs::path ready =
            w.data / ("rorora_rovorez.db.restore-" + std::to_string(restore.pid()));
        restore.kill();
        ASSERT_TRUE(fs::exists(ready));
        remove_database(w);
        test::RunResult t = w.run({"totals"});
        EXPECT_EQ(t.status, 1);
        EXPECT_EQ(t.err, missing_database_text(ready) + "\n");
        EXPECT_EQ(t.err, "Database non trovato: è presente la copia " + ready.string() +
                             ". Ripristinarla?\n");
        EXPECT_FALSE(fs::exists(w.file));
        test::RunResult r = w.run({"restore", ready.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(properties(w.file), 1);
        EXPECT_EQ(w.run({"totals"}).status, 0);
        EXPECT_EQ(leftovers(w.data), std::vector<std::string>{});
    }
    {
        // An older restore's temporary copy, left whole by a dead process.
        World w;
        const fs::path tmp =
            w.data / ("rorora_rovorez.db.tmp-restore-" + std::to_string(dead_pid()));
        fs::copy_file(w.copy, tmp);
        remove_database(w);
        test::RunResult t = w.run({"totals"});
        EXPECT_EQ(t.status, 1);
        EXPECT_EQ(t.err, missing_database_text(tmp) + "\n");
        EXPECT_FALSE(fs::exists(w.file));
    }
    {
        // A kept file newer than every daily copy is offered; older, it is not.
        World w;
        ASSERT_EQ(w.run({"restore", w.copy.string()}).status, 0);
        ASSERT_EQ(w.run({"totals"}).status, 0);  // the day's copy
        const fs::path kept = kept_files(w.data).at(0);
        fs::path daily;
        for (const auto& e : fs::directory_iterator(w.data / BACKUP_FOLDER)) daily = e.path();
        ASSERT_FALSE(daily.empty());
        remove_database(w);
        const auto t0 = fs::last_write_time(daily);
        fs::last_write_time(kept, t0 + std::chrono::seconds(60));
        test::RunResult t = w.run({"totals"});
        EXPECT_EQ(t.status, 1);
        EXPECT_EQ(t.err, missing_database_text(kept) + "\n");
        EXPECT_FALSE(fs::exists(w.file));

        fs::last_write_time(kept, t0 - std::chrono::seconds(60));
        t = w.run({"totals"});
        EXPECT_EQ(t.status, 0) << t.err;  // a new, empty database
        EXPECT_TRUE(fs::exists(w.file));
    }
}

TEST(RestoreSteps, LeftoversOfDeadCopiesGoAtTheNextStartAndLiveOnesStay) {
    World w;
    ASSERT_EQ(w.run({"totals"}).status, 0);
    const std::string dead = std::to_string(dead_pid());
    const std::string live = std::to_string(::getpid());
    const std::vector<fs::path> gone = {
        w.data / ("rorora_rovorez.db.tmp-restore-" + dead),
        w.data / ("rorora_rovorez.db.restore-" + dead),
        w.data / BACKUP_FOLDER / (".rorora_rovorez-20260101.db.tmp-" + dead),
    };
    const std::vector<fs::path> stay = {
        w.data / ("rorora_rovorez.db.tmp-restore-" + live),
        w.data / BACKUP_FOLDER / (".rorora_rovorez-20260101.db.tmp-" + live),
    };
    for (const auto& p : gone) std::ofstream(p) << "x";
    for (const auto& p : stay) std::ofstream(p) << "x";
    ASSERT_EQ(w.run({"totals"}).status, 0);
    for (const auto& p : gone) EXPECT_FALSE(fs::exists(p)) << p;
    for (const auto& p : stay) EXPECT_TRUE(fs::exists(p)) << p;
}

TEST(RestoreLock, ACommandDuringARestoreWaitsAndThenFailsWritingNothing) {
    World w;
    test::Spawned restore({"restore", w.copy.string()}, w.home, {{RESTORE_STOP_ENV, "locked"}},
                          w.home.path());
    ASSERT_TRUE(restore.wait_stopped());
    const std::string before = test::read_bytes(w.file);
    test::RunResult imp = w.run({"import", "csv", w.csv("a.csv", "DURANTE").string()});
    EXPECT_EQ(imp.status, 1);
    EXPECT_EQ(imp.err, std::string(RESTORE_UNDER_WAY) + "\n");
    EXPECT_EQ(imp.out, "");
    EXPECT_TRUE(test::read_bytes(w.file) == before);
    restore.resume();
    test::RunResult r = restore.wait();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count(w.file, "SELECT count(*) FROM bookings"), 0);
    for (const fs::path& k : kept_files(w.data))
        EXPECT_EQ(count(k, "SELECT count(*) FROM bookings"), 0) << k;
    // Once it is over the import goes into the restored file.
    imp = w.run({"import", "csv", w.csv("b.csv", "DOPO").string()});
    EXPECT_EQ(imp.status, 0) << imp.err;
    EXPECT_EQ(count(w.file, "SELECT count(*) FROM bookings WHERE external_id = 'DOPO'"), 1);
}

// A real import against a real restore, again and again: the import either
// runs before the restore takes the file (the restore then waits for no one
// and is refused, or keeps the file with the row) or after it, into the
// restored file; it never writes into the file the restore has set aside.
TEST(RestoreRace, AnImportRacingARestoreNeverWritesIntoTheSetAsideFile) {
    World w;
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        const std::string id = "R" + std::to_string(round);
        const fs::path f = w.csv(id + ".csv", id);
        const auto kept_before = kept_files(w.data).size();
        test::Spawned restore({"restore", w.copy.string()}, w.home, {}, w.home.path());
        test::Spawned imp({"import", "csv", f.string()}, w.home, {}, w.home.path());
        const test::RunResult ri = imp.wait();
        const test::RunResult rr = restore.wait();
        ASSERT_TRUE(rr.status == 0 || rr.err == std::string(CLOSE_PROGRAM_FIRST) + "\n") << rr.err;
        ASSERT_TRUE(ri.status == 0 || ri.err == std::string(RESTORE_UNDER_WAY) + "\n") << ri.err;
        const std::string row = "SELECT count(*) FROM bookings WHERE external_id = '" + id + "'";
        const std::int64_t live = count(w.file, row);
        const auto kept = kept_files(w.data);
        ASSERT_EQ(kept.size(), kept_before + (rr.status == 0 ? 1 : 0));
        std::int64_t aside = 0;
        for (const fs::path& k : kept) {
            aside += count(k, row);
            EXPECT_EQ(copy_problem(k), "") << k;
        }
        if (ri.status == 0) {
            EXPECT_NE(ri.out.find("Prenotazioni importate: 1"), std::string::npos) << ri.out;
            // Written once, and in the live file unless the restore came after.
            EXPECT_EQ(live + aside, 1);
            if (rr.status != 0) {
                EXPECT_EQ(live, 1);
            }
        } else {
            EXPECT_EQ(live + aside, 0);
        }
        EXPECT_EQ(copy_problem(w.file), "");
    }
    EXPECT_EQ(leftovers(w.data), std::vector<std::string>{});
}

TEST(RestoreChecks, TheCopyIsCheckedAndMadeTheProgramsOwn) {
    struct Case {
        const char* name;
        std::string sql;  // run on a fresh copy
        int status;
        std::string text;  // the start of stderr (refused) or a line of stdout (done)
    };
    const Case cases[] = {
        {"names only", "", 1,
         "Copia non valida: non è un database di Varnolt Rorora Rovorez (mancano le colonne "
         "properties.id, properties.name, bookings.id"},
        {"newer", "ALTER TABLE bookings ADD COLUMN futuro TEXT", 1,
         "Copia non valida: è di una versione più recente del programma (colonne sconosciute: "
         "bookings.futuro)"},
        {"dangling reference",
         "CREATE TABLE note (id INTEGER, b INTEGER REFERENCES manca(id)); INSERT INTO note "
         "VALUES (1, 7)",
         1, "Copia non valida: il controllo dei riferimenti non riesce"},
        {"foreign objects",
         "CREATE TRIGGER purge AFTER INSERT ON bookings BEGIN DELETE FROM bookings; END;"
         "CREATE VIEW v AS SELECT * FROM bookings;"
         "CREATE INDEX idx_altro ON bookings (guest)",
         0,
         "Rimossi dalla copia perché non del programma: indice idx_altro, trigger purge, vista v."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        const fs::path copy = w.home / "da_controllare.db";
        if (std::string(c.name) == "names only") {
            exec(copy,
                 "CREATE TABLE properties (x); CREATE TABLE bookings (x); "
                 "CREATE TABLE settings (x)");
        } else {
            fs::copy_file(w.copy, copy);
            exec(copy, c.sql);
        }
        const std::string before = test::read_bytes(w.file);
        test::RunResult r = w.run({"restore", copy.string()});
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status != 0) {
            EXPECT_EQ(r.err.rfind(c.text, 0), 0u) << r.err;
            EXPECT_TRUE(test::read_bytes(w.file) == before);
            EXPECT_TRUE(kept_files(w.data).empty());
            EXPECT_EQ(leftovers(w.data), std::vector<std::string>{});
            continue;
        }
        EXPECT_NE(r.out.find(c.text + "\n"), std::string::npos) << r.out;
        EXPECT_EQ(count(w.file,
                        "SELECT count(*) FROM sqlite_master WHERE name IN ('purge', 'v', "
                        "'idx_altro')"),
                  0);
        // The trigger would have emptied the bookings at the next import.
        ASSERT_EQ(w.run({"import", "csv", w.csv("a.csv", "A1").string()}).status, 0);
        ASSERT_EQ(w.run({"import", "csv", w.csv("b.csv", "B1").string()}).status, 0);
        EXPECT_EQ(count(w.file, "SELECT count(*) FROM bookings"), 2);
    }
}

TEST(RestoreChecks, ACopyOfAnOlderLayoutIsBroughtUpToDateWithItsBackup) {
    World w;
    const fs::path old = w.home / "vecchia.db";
    test::write_old_layout(old);
    const std::string old_bytes = test::read_bytes(old);
    test::RunResult r = w.run({"restore", old.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Copia aggiornata alla versione attuale"), std::string::npos) << r.out;
    // Two kept files: the former database and the copy as it came.
    const auto kept = kept_files(w.data);
    ASSERT_EQ(kept.size(), 2u);
    bool found_old = false;
    for (const fs::path& k : kept)
        found_old =
            found_old || count(k,
                               "SELECT count(*) FROM pragma_table_info('bookings') WHERE name = "
                               "'external_id'") == 0;
    EXPECT_TRUE(found_old);
    EXPECT_TRUE(test::read_bytes(old) == old_bytes);
    EXPECT_EQ(count(w.file, "SELECT count(*) FROM bookings WHERE guest = 'Rossi'"), 1);
    // Nothing left to migrate: the next start writes nothing.
    const std::string restored = test::read_bytes(w.file);
    test::RunResult t = w.run({"bookings"});
    EXPECT_EQ(t.status, 0) << t.err;
    EXPECT_EQ(kept_files(w.data).size(), 2u);
    EXPECT_EQ(leftovers(w.data), std::vector<std::string>{});
}

TEST(BackupTarget, OnlyARegularFileOrANewNameIsWritten) {
    World w;
    const fs::path elsewhere = w.home / "altro.txt";
    std::ofstream(elsewhere) << "da non toccare";
    const fs::path link = w.home / "collegamento.db";
    fs::create_symlink(elsewhere, link);
    const fs::path fifo = w.home / "coda.db";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = w.home / "cartella.db";
    fs::create_directory(folder);
    const std::pair<fs::path, const char*> refused[] = {
        {link, "un collegamento simbolico"},
        {fifo, "una FIFO"},
        {folder, "una cartella"},
        {"/dev/null", "un dispositivo"},
    };
    for (const auto& [target, kind] : refused) {
        test::RunResult r = w.run({"backup", target.string()});
        EXPECT_EQ(r.status, 1) << target;
        EXPECT_EQ(r.err, "Copia non riuscita: " + target.string() + " è " + kind +
                             ": la copia si scrive solo in un file normale o con un nome nuovo\n");
        EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(test::read_bytes(elsewhere), "da non toccare");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));

    // A regular file is replaced, a new name written; what a killed copy
    // to the same name left goes, a running one's stays.
    const fs::path target = w.home / "copia_nuova.db";
    const fs::path dead = w.home / (".copia_nuova.db.tmp-" + std::to_string(dead_pid()));
    const fs::path live = w.home / (".copia_nuova.db.tmp-" + std::to_string(::getpid()));
    std::ofstream(dead) << std::string(4096, 'x');
    std::ofstream(live) << "x";
    for (int i = 0; i < 2; ++i) {
        test::RunResult r = w.run({"backup", target.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(copy_problem(target), "");
        EXPECT_EQ(properties(target), 2);
    }
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(live));
}

}  // namespace
}  // namespace rr
