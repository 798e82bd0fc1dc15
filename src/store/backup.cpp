#include "store/backup.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "store/bin.h"
#include "store/guest_store.h"
#include "store/store.h"

namespace rr {

namespace fs = std::filesystem;

namespace {

fs::path folder_of(const fs::path& p) {
    return p.has_parent_path() ? p.parent_path() : fs::path(".");
}

void sync_dir(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// A temporary name in the target's folder; the process id tells a dead
// writer's leftover from one still being written.
std::string temp_prefix(const fs::path& target) {
    return "." + target.filename().string() + ".tmp-";
}

fs::path temp_for(const fs::path& target) {
    return folder_of(target) / (temp_prefix(target) + std::to_string(::getpid()));
}

bool pid_alive(long pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH);
}

void remove_with_companions(const fs::path& p) {
    std::error_code ec;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        fs::path q = p;
        q += suffix;
        fs::remove(q, ec);
    }
}

// The daily copies' names: stem-YYYYMMDD.db.
bool is_daily_name(const std::string& name, const std::string& stem) {
    const std::string head = stem + "-";
    if (name.size() != head.size() + 8 + 3 || name.rfind(head, 0) != 0) return false;
    if (name.compare(head.size() + 8, 3, ".db") != 0) return false;
    return std::all_of(name.begin() + static_cast<long>(head.size()),
                       name.begin() + static_cast<long>(head.size() + 8),
                       [](char c) { return c >= '0' && c <= '9'; });
}

void prune_daily(const fs::path& dir, const fs::path& db) {
    std::error_code ec;
    const std::string stem = db.stem().string();
    std::vector<std::string> names;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (is_daily_name(name, stem)) {
            names.push_back(name);
            continue;
        }
        // A dead start's unfinished copy.
        if (name.rfind("." + stem + "-", 0) == 0) {
            auto at = name.rfind(".tmp-");
            if (at != std::string::npos &&
                !pid_alive(std::strtol(name.c_str() + at + 5, nullptr, 10)))
                remove_with_companions(it->path());
        }
    }
    std::sort(names.begin(), names.end(), std::greater<>());
    for (std::size_t i = DAILY_COPIES_KEPT; i < names.size(); ++i) {
        std::error_code rm;
        fs::remove(dir / names[i], rm);
    }
}

void make_private_dir(const fs::path& dir) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return;
    if (::mkdir(dir.c_str(), 0700) != 0)
        throw StoreError(
            "impossibile creare la cartella " + dir.string() + ": " + std::strerror(errno),
            SQLITE_CANTOPEN);
    ::chmod(dir.c_str(), 0700);
}

struct Db {
    sqlite3* h = nullptr;
    ~Db() { sqlite3_close(h); }
};

std::string no_period(std::string s) {
    while (!s.empty() && (s.back() == '.' || s.back() == '\n')) s.pop_back();
    return s;
}

}  // namespace

void write_copy(Store& s, const fs::path& target_in, bool durable) {
    const fs::path target = fs::absolute(target_in);
    // Neither the database nor a file SQLite keeps beside it.
    for (const char* suffix : {"", "-wal", "-shm", "-journal", ".lock"}) {
        fs::path own = s.file();
        own += suffix;
        if (same_file(target, own))
            throw StoreError("la copia non può sostituire il database in uso", SQLITE_MISUSE);
    }
    const fs::path dir = folder_of(target);
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        throw StoreError("la cartella " + dir.string() + " non esiste", SQLITE_CANTOPEN);
    if (fs::is_directory(target, ec))
        throw StoreError(target.string() + " è una cartella", SQLITE_CANTOPEN);
    const fs::path tmp = temp_for(target);
    remove_with_companions(tmp);
    int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw StoreError("impossibile scrivere in " + dir.string() + ": " + std::strerror(errno),
                         SQLITE_CANTOPEN);
    ::fchmod(fd, 0600);
    ::close(fd);
    try {
        s.backup_to(tmp, durable);
    } catch (...) {
        remove_with_companions(tmp);
        throw;
    }
    ::chmod(tmp.c_str(), 0600);
    fs::rename(tmp, target, ec);
    if (ec) {
        remove_with_companions(tmp);
        throw StoreError("impossibile scrivere " + target.string() + ": " + ec.message(),
                         SQLITE_CANTOPEN);
    }
    if (durable) sync_dir(dir);
}

fs::path daily_copy_path(const fs::path& db, const Date& day) {
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d", day.year, day.month, day.day);
    return folder_of(db) / BACKUP_FOLDER / (db.stem().string() + "-" + stamp + ".db");
}

StartNotes after_open(Store& s, const StartEnv& env) {
    StartNotes n;
    const fs::path db = s.file();
    if (db.empty() || db == ":memory:" || db.string().rfind("file:", 0) == 0) return n;
    const Date day = env.day ? *env.day : today();
    const fs::path copy = daily_copy_path(db, day);
    std::error_code ec;
    n.first_of_day = !fs::exists(copy, ec);
    // Before the day's copy, so the copy keeps no identity past its time.
    try {
        erase_expired_identities(s, day);
    } catch (const std::exception&) {
    }
    if (n.first_of_day) {
        try {
            make_private_dir(copy.parent_path());
            write_copy(s, copy, false);
            n.copy = copy;
            prune_daily(copy.parent_path(), db);
        } catch (const std::exception& e) {
            n.copy_problem = std::string(DAILY_COPY_FAILED) + no_period(e.what()) + ".";
        }
        // Another program's long write can delay this; the next day's first
        // start tries again.
        try {
            bin_prune(s, day);
        } catch (const std::exception&) {
        }
    }
    std::optional<long> type = env.fs_type ? env.fs_type : folder_fs_type(folder_of(db));
    n.network_folder = type && is_network_fs(*type);
    return n;
}

bool is_network_fs(long f_type) {
    switch (static_cast<unsigned long>(f_type) & 0xffffffffUL) {
        case 0x6969UL:      // NFS
        case 0x517BUL:      // SMB
        case 0xFF534D42UL:  // CIFS
        case 0xFE534D42UL:  // SMB2
        case 0x65735546UL:  // FUSE (sync clients, sshfs)
        case 0x5346414FUL:  // AFS
        case 0x73757245UL:  // Coda
        case 0x01021997UL:  // 9P
        case 0x00C36400UL:  // Ceph
        case 0x564CUL:      // NCP
            return true;
        default:
            return false;
    }
}

std::optional<long> folder_fs_type(const fs::path& dir) {
    struct statfs st {};
    if (::statfs(dir.c_str(), &st) != 0) return std::nullopt;
    return static_cast<long>(st.f_type);
}

DatabaseLock::DatabaseLock(const fs::path& db) {
    const fs::path p = path_for(db);
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path d = folder_of(p); !d.empty() && !fs::exists(d, ec); d = d.parent_path()) {
        missing.push_back(d);
        if (d == d.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) make_private_dir(*it);
    fd_ = ::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0)
        throw StoreError("impossibile aprire " + p.string() + ": " + std::strerror(errno),
                         SQLITE_CANTOPEN);
}

DatabaseLock::~DatabaseLock() {
    if (fd_ >= 0) ::close(fd_);
}

fs::path DatabaseLock::path_for(const fs::path& db) {
    fs::path p = db;
    p += ".lock";
    return p;
}

bool DatabaseLock::share(std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd_, LOCK_SH | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool DatabaseLock::exclusive() {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    return false;
}

std::string copy_problem(const fs::path& copy) {
    std::error_code ec;
    if (!fs::exists(copy, ec)) return "il file " + copy.string() + " non esiste";
    if (!fs::is_regular_file(copy, ec)) return copy.string() + " non è un file";
    Db db;
    int rc = sqlite3_open_v2(copy.c_str(), &db.h, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK)
        return "impossibile aprire il file (" + std::string(sqlite3_errstr(rc)) + ")";
    sqlite3_extended_result_codes(db.h, 1);
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db.h, "PRAGMA integrity_check", -1, &st, nullptr);
    std::string first;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            first = t ? reinterpret_cast<const char*>(t) : "";
            rc = SQLITE_OK;
        }
    }
    std::string msg = sqlite3_errmsg(db.h);
    sqlite3_finalize(st);
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        int primary = rc & 0xff;
        if (primary == SQLITE_NOTADB) return "il file non è un database";
        if (primary == SQLITE_CORRUPT) return "il file è danneggiato (" + msg + ")";
        return "il file non si legge come database (" + msg + ")";
    }
    if (first != "ok") return "il controllo di integrità ha trovato errori (" + first + ")";
    std::string missing;
    for (const char* table : {"properties", "bookings", "settings"}) {
        rc = sqlite3_prepare_v2(db.h,
                                "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", -1,
                                &st, nullptr);
        if (rc != SQLITE_OK)
            return "il file non si legge come database (" + std::string(sqlite3_errmsg(db.h)) + ")";
        sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
        bool found = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        if (!found) missing += (missing.empty() ? "" : ", ") + std::string(table);
    }
    if (!missing.empty())
        return "non è un database di Varnolt Rorora Rovorez (mancano le tabelle " + missing + ")";
    return "";
}

namespace {

// Waits for nothing: another connection to the current file means another
// program at work on it. In WAL mode every open connection holds a shared
// lock on the file, so an exclusive one is only had when the file is free.
// The WAL is folded into the file first, so the kept file stands alone.
enum class Current { free, busy, unreadable };

Current settle_current(const fs::path& db) {
    Db h;
    if (sqlite3_open_v2(db.c_str(), &h.h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return Current::unreadable;
    sqlite3_busy_timeout(h.h, 500);
    auto exec = [&](const char* sql) { return sqlite3_exec(h.h, sql, nullptr, nullptr, nullptr); };
    int rc = exec("PRAGMA locking_mode=EXCLUSIVE");
    if (rc == SQLITE_OK) rc = exec("BEGIN EXCLUSIVE");
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) return Current::busy;
    if (rc != SQLITE_OK) return Current::unreadable;
    exec("COMMIT");
    exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return Current::free;
}

}  // namespace

std::string restore_check(const fs::path& db, const fs::path& copy) {
    if (same_file(fs::absolute(copy), fs::absolute(db)))
        return std::string(INVALID_COPY) + "è il database in uso";
    if (std::string p = copy_problem(copy); !p.empty()) return INVALID_COPY + p;
    return "";
}

RestoreOutcome restore_copy(const fs::path& db_in, const fs::path& copy_in, DatabaseLock* held) {
    RestoreOutcome o;
    const fs::path db = fs::absolute(db_in);
    const fs::path copy = fs::absolute(copy_in);
    if (std::string p = restore_check(db, copy); !p.empty()) {
        o.problem = p;
        return o;
    }
    const fs::path dir = folder_of(db);
    std::optional<DatabaseLock> own;
    DatabaseLock* lock = held;
    try {
        make_private_dir(dir);
        if (!lock) lock = &own.emplace(db);
    } catch (const std::exception& e) {
        o.problem = std::string("Ripristino non riuscito: ") + e.what();
        return o;
    }
    struct GiveBack {
        DatabaseLock* held;
        ~GiveBack() {
            if (held) held->share(std::chrono::milliseconds(0));
        }
    } give_back{held};
    if (!lock->exclusive()) {
        o.problem = CLOSE_PROGRAM_FIRST;
        return o;
    }
    const fs::path tmp =
        dir / (db.filename().string() + ".tmp-restore-" + std::to_string(::getpid()));
    remove_with_companions(tmp);
    try {
        Db src;
        int rc = sqlite3_open_v2(copy.c_str(), &src.h, SQLITE_OPEN_READONLY, nullptr);
        if (rc != SQLITE_OK) throw StoreError(sqlite3_errstr(rc), rc);
        copy_database(src.h, tmp);
        ::chmod(tmp.c_str(), 0600);
    } catch (const std::exception& e) {
        remove_with_companions(tmp);
        o.problem = std::string("Ripristino non riuscito: ") + e.what();
        return o;
    }
    std::error_code ec;
    if (fs::exists(db, ec)) {
        if (settle_current(db) == Current::busy) {
            remove_with_companions(tmp);
            o.problem = CLOSE_PROGRAM_FIRST;
            return o;
        }
        const fs::path kept = backup_name(db);
        fs::rename(db, kept, ec);
        if (ec) {
            remove_with_companions(tmp);
            o.problem = "Ripristino non riuscito: " + db.string() + ": " + ec.message();
            return o;
        }
        // What the file still had in its journal goes with it.
        for (const char* suffix : {"-wal", "-journal"}) {
            fs::path from = db, to = kept;
            from += suffix;
            to += suffix;
            if (fs::exists(from, ec)) fs::rename(from, to, ec);
        }
        fs::path shm = db;
        shm += "-shm";
        fs::remove(shm, ec);
        o.kept = kept;
    }
    fs::rename(tmp, db, ec);
    if (ec) {
        std::error_code back;
        if (!o.kept.empty()) fs::rename(o.kept, db, back);
        remove_with_companions(tmp);
        o.problem = "Ripristino non riuscito: " + db.string() + ": " + ec.message();
        o.kept.clear();
        return o;
    }
    sync_dir(dir);
    o.done = true;
    return o;
}

}  // namespace rr
