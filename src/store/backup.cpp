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
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "base/sys_errors.h"
#include "store/bin.h"
#include "store/guest_store.h"
#include "store/schema.h"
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

// The process id after prefix in name, when name starts with prefix and
// that process is gone.
bool left_by_dead(const std::string& name, const std::string& prefix) {
    if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size()) return false;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
    return pid > 0 && !pid_alive(pid);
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
            "impossibile creare la cartella " + dir.string() + ": " + system_error_text(errno),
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
    // Only a regular file is replaced: the rename would put the copy in
    // place of a link itself, and a device or a FIFO is no place for one.
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        const char* kind = S_ISLNK(st.st_mode)    ? "un collegamento simbolico"
                           : S_ISDIR(st.st_mode)  ? "una cartella"
                           : S_ISFIFO(st.st_mode) ? "una FIFO"
                           : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "un dispositivo"
                                                                        : "un file speciale";
        throw StoreError(target.string() + " è " + kind +
                             ": la copia si scrive solo in un file normale o con un nome nuovo",
                         SQLITE_MISUSE);
    }
    // What copies killed before their rename left here.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (left_by_dead(it->path().filename().string(), temp_prefix(target)))
            remove_with_companions(it->path());
    const fs::path tmp = temp_for(target);
    remove_with_companions(tmp);
    int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw StoreError(
            "impossibile scrivere in " + dir.string() + ": " + system_error_text(errno),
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
        throw StoreError("impossibile scrivere " + target.string() + ": " + system_error_text(ec),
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
    // Erasing them is a duty: a failure is told, and every start tries again.
    std::string erase_failed;
    try {
        erase_expired_identities(s, day);
    } catch (const std::exception& e) {
        erase_failed = std::string(IDENTITY_ERASE_FAILED) + no_period(store_error_text(e)) + ".";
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
            n.bin_log = bin_prune(s, day);
        } catch (const std::exception& e) {
            n.bin_log = {std::string(BIN_PRUNE_FAILED) + no_period(store_error_text(e)) + "."};
        }
    }
    if (!erase_failed.empty()) n.bin_log.insert(n.bin_log.begin(), erase_failed);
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
        throw StoreError("impossibile aprire " + p.string() + ": " + system_error_text(errno),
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
    // The columns every version had: tables of the right names alone are no
    // database of the program.
    static const std::pair<const char*, const char*> FIRST_COLUMNS[] = {
        {"properties", "id"},        {"properties", "name"},  {"bookings", "id"},
        {"bookings", "property_id"}, {"bookings", "checkin"}, {"bookings", "checkout"},
        {"bookings", "gross"},       {"settings", "id"}};
    std::string lacking;
    for (const auto& [table, column] : FIRST_COLUMNS) {
        rc = sqlite3_prepare_v2(db.h, "SELECT 1 FROM pragma_table_info(?) WHERE name = ?", -1, &st,
                                nullptr);
        if (rc != SQLITE_OK)
            return "il file non si legge come database (" + std::string(sqlite3_errmsg(db.h)) + ")";
        sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, column, -1, SQLITE_STATIC);
        const bool found = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        if (!found) lacking += (lacking.empty() ? "" : ", ") + std::string(table) + "." + column;
    }
    if (!lacking.empty())
        return "non è un database di Varnolt Rorora Rovorez (mancano le colonne " + lacking + ")";
    // References to a table the file does not have. Rows whose apartment
    // has gone are the program's own doing (a deleted apartment keeps its
    // settlements), so they are no reason to refuse.
    rc = sqlite3_prepare_v2(db.h,
                            "SELECT DISTINCT c.\"table\", c.parent FROM pragma_foreign_key_check c "
                            "WHERE c.parent NOT IN (SELECT name FROM sqlite_master WHERE type = "
                            "'table') ORDER BY 1, 2",
                            -1, &st, nullptr);
    std::string dangling;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            dangling += (dangling.empty() ? "" : ", ") + std::string(t ? t : "") + " → " +
                        std::string(p ? p : "");
        }
    }
    msg = sqlite3_errmsg(db.h);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE && rc != SQLITE_OK)
        return "il controllo dei riferimenti non riesce (" + msg + ")";
    if (!dangling.empty())
        return "il controllo dei riferimenti non riesce (tabelle mancanti: " + dangling + ")";
    // A column this program does not know: a newer program's file, whose
    // data it would misread.
    std::string unknown;
    for (const auto& [table, columns] : schema_columns()) {
        rc = sqlite3_prepare_v2(db.h, "SELECT name FROM pragma_table_info(?)", -1, &st, nullptr);
        if (rc != SQLITE_OK)
            return "il file non si legge come database (" + std::string(sqlite3_errmsg(db.h)) + ")";
        sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const std::string name = t ? t : "";
            if (std::find(columns.begin(), columns.end(), name) == columns.end())
                unknown += (unknown.empty() ? "" : ", ") + table + "." + name;
        }
        sqlite3_finalize(st);
    }
    if (!unknown.empty())
        return "è di una versione più recente del programma (colonne sconosciute: " + unknown + ")";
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

namespace {

std::string restore_temp_prefix(const fs::path& db) {
    return db.filename().string() + ".tmp-restore-";
}
// A checked copy, ready to be renamed over the database.
std::string restore_ready_prefix(const fs::path& db) {
    return db.filename().string() + ".restore-";
}

void stop_at(const char* step) {
    const char* want = std::getenv(RESTORE_STOP_ENV);
    if (want && std::strcmp(want, step) == 0) ::raise(SIGSTOP);
}

// The triggers, views and indexes a new database of the program has.
const std::set<std::string>& own_objects() {
    static const std::set<std::string> names = [] {
        std::set<std::string> out;
        Store mem(":memory:");
        for (const Row& r : mem.all("SELECT name FROM sqlite_master WHERE type IN "
                                    "('index', 'trigger', 'view')"))
            out.insert(r.at(0).text());
        return out;
    }();
    return names;
}

// Drops from file what the program did not create: a trigger could delete
// or change rows at the next write, a view or an index could stand in a
// migration's way. Returns them as "trigger x", "vista y", "indice z".
std::vector<std::string> drop_foreign_objects(const fs::path& file) {
    Db db;
    int rc = sqlite3_open_v2(file.c_str(), &db.h, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) throw StoreError(sqlite3_errstr(rc), rc);
    std::vector<std::pair<std::string, std::string>> found;
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db.h,
                            "SELECT type, name FROM sqlite_master WHERE type IN ('trigger', "
                            "'view', 'index') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                            "ORDER BY type, name",
                            -1, &st, nullptr);
    if (rc != SQLITE_OK) throw StoreError(sqlite3_errmsg(db.h), rc);
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string type = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        if (!own_objects().count(name)) found.emplace_back(std::move(type), std::move(name));
    }
    sqlite3_finalize(st);
    std::vector<std::string> dropped;
    for (const auto& [type, name] : found) {
        std::string quoted = "\"";
        for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        quoted += "\"";
        const std::string sql = "DROP " +
                                std::string(type == "trigger" ? "TRIGGER"
                                            : type == "view"  ? "VIEW"
                                                              : "INDEX") +
                                " IF EXISTS " + quoted;
        rc = sqlite3_exec(db.h, sql.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) throw StoreError(sqlite3_errmsg(db.h), rc);
        dropped.push_back((type == "trigger" ? "trigger "
                           : type == "view"  ? "vista "
                                             : "indice ") +
                          name);
    }
    return dropped;
}

// Keeps the current file under kept without a moment in which db is gone:
// a second name for it, or where the file system has none a copy.
void keep_current(const fs::path& db, const fs::path& kept) {
    if (::link(db.c_str(), kept.c_str()) == 0) return;
    const int err = errno;
    if (err != EXDEV && err != EPERM && err != EMLINK && err != ENOTSUP && err != ENOSYS)
        throw StoreError(kept.string() + ": " + system_error_text(err), SQLITE_CANTOPEN);
    std::error_code ec;
    fs::copy_file(db, kept, ec);
    if (ec) {
        fs::remove(kept, ec);
        throw StoreError(kept.string() + ": " + system_error_text(ec), SQLITE_CANTOPEN);
    }
    ::chmod(kept.c_str(), 0600);
    int fd = ::open(kept.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::optional<std::filesystem::file_time_type> mtime(const fs::path& p) {
    std::error_code ec;
    auto t = fs::last_write_time(p, ec);
    if (ec) return std::nullopt;
    return t;
}

}  // namespace

std::string dropped_text(const std::vector<std::string>& dropped) {
    std::string out = "Rimossi dalla copia perché non del programma: ";
    for (std::size_t i = 0; i < dropped.size(); ++i) out += (i ? ", " : "") + dropped[i];
    return out + ".";
}

std::optional<fs::path> copy_for_missing_database(const fs::path& db_in) {
    const fs::path db = fs::absolute(db_in);
    std::error_code ec;
    if (fs::exists(db, ec) || ec) return std::nullopt;
    const fs::path dir = folder_of(db);
    std::vector<fs::path> restores, kept;
    const std::string bak = db.filename().string() + ".bak-";
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (left_by_dead(name, restore_ready_prefix(db)) ||
            left_by_dead(name, restore_temp_prefix(db)))
            restores.push_back(it->path());
        else if (name.rfind(bak, 0) == 0 && name.find("-wal") == std::string::npos &&
                 name.find("-shm") == std::string::npos &&
                 name.find("-journal") == std::string::npos)
            kept.push_back(it->path());
    }
    // The copy a restore was putting in place, when it is whole.
    std::sort(restores.begin(), restores.end());
    for (const fs::path& r : restores)
        if (r.filename().string().rfind(restore_ready_prefix(db), 0) == 0 &&
            copy_problem(r).empty())
            return r;
    for (const fs::path& r : restores)
        if (copy_problem(r).empty()) return r;
    // The newest kept file, when no daily copy is as recent.
    std::optional<fs::path> newest;
    std::optional<fs::file_time_type> newest_time;
    for (const fs::path& k : kept) {
        auto t = mtime(k);
        if (t && (!newest_time || *t > *newest_time)) newest = k, newest_time = t;
    }
    if (!newest) return std::nullopt;
    const fs::path backups = dir / BACKUP_FOLDER;
    const std::string stem = db.stem().string();
    for (fs::directory_iterator it(backups, ec), end; !ec && it != end; it.increment(ec)) {
        if (!is_daily_name(it->path().filename().string(), stem)) continue;
        auto t = mtime(it->path());
        if (t && *t >= *newest_time) return std::nullopt;
    }
    if (!copy_problem(*newest).empty()) return std::nullopt;
    return newest;
}

std::string missing_database_text(const fs::path& copy) {
    return "Database non trovato: è presente la copia " + copy.string() + ". Ripristinarla?";
}

void remove_dead_temporaries(const fs::path& db_in) {
    const fs::path db = fs::absolute(db_in);
    std::error_code ec;
    if (!fs::exists(db, ec)) return;  // what is there may be all that is left
    const fs::path dir = folder_of(db);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (left_by_dead(name, restore_ready_prefix(db)) ||
            left_by_dead(name, restore_temp_prefix(db)))
            remove_with_companions(it->path());
    }
    const std::string daily = "." + db.stem().string() + "-";
    for (fs::directory_iterator it(dir / BACKUP_FOLDER, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto at = name.rfind(".tmp-");
        if (name.rfind(daily, 0) == 0 && at != std::string::npos &&
            left_by_dead(name.substr(at), ".tmp-"))
            remove_with_companions(it->path());
    }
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
    stop_at("locked");
    const std::string pid = std::to_string(::getpid());
    const fs::path tmp = dir / (restore_temp_prefix(db) + pid);
    const fs::path ready = dir / (restore_ready_prefix(db) + pid);
    remove_with_companions(tmp);
    remove_with_companions(ready);
    auto fail = [&](const std::string& problem) {
        remove_with_companions(tmp);
        remove_with_companions(ready);
        o = RestoreOutcome{};
        o.problem = problem;
        return o;
    };
    try {
        Db src;
        int rc = sqlite3_open_v2(copy.c_str(), &src.h, SQLITE_OPEN_READONLY, nullptr);
        if (rc != SQLITE_OK) throw StoreError(sqlite3_errstr(rc), rc);
        copy_database(src.h, tmp);
        ::chmod(tmp.c_str(), 0600);
    } catch (const std::exception& e) {
        return fail(std::string("Ripristino non riuscito: ") + e.what());
    }
    // The copy made the program's own, then brought up to the current
    // layout as a start would, and only then known to be usable.
    try {
        o.dropped = drop_foreign_objects(tmp);
        Store s(tmp);
        std::string missing;
        for (const auto& [table, columns] : schema_columns()) {
            const auto have = s.cols(table);
            for (const std::string& c : columns)
                if (!have.count(c)) missing += (missing.empty() ? "" : ", ") + table + "." + c;
        }
        if (!missing.empty())
            return fail(std::string(INVALID_COPY) + "mancano le colonne " + missing);
        if (s.backup()) {
            o.migrated_from = backup_name(db);
            std::error_code ec;
            fs::rename(*s.backup(), o.migrated_from, ec);
            if (ec) o.migrated_from = *s.backup();
        }
    } catch (const std::exception& e) {
        return fail(std::string(INVALID_COPY) + store_error_text(e));
    }
    std::error_code ec;
    fs::rename(tmp, ready, ec);
    if (ec)
        return fail("Ripristino non riuscito: " + ready.string() + ": " + system_error_text(ec));
    sync_dir(dir);
    stop_at("copied");
    if (fs::exists(db, ec)) {
        if (settle_current(db) == Current::busy) return fail(CLOSE_PROGRAM_FIRST);
        const fs::path kept = backup_name(db);
        try {
            keep_current(db, kept);
        } catch (const std::exception& e) {
            return fail(std::string("Ripristino non riuscito: ") + e.what());
        }
        // Nothing of the former file's journal may be read into the copy. It
        // was folded into the file; what a damaged file could not fold goes
        // with the file kept.
        for (const char* suffix : {"-wal", "-journal", "-shm"}) {
            fs::path p = db, to = kept;
            p += suffix;
            to += suffix;
            std::error_code size_ec;
            const auto size = fs::file_size(p, size_ec);
            if (!size_ec && size > 0 && std::string_view(suffix) != "-shm")
                fs::rename(p, to, ec);
            else
                fs::remove(p, ec);
        }
        sync_dir(dir);
        o.kept = kept;
        stop_at("kept");
    }
    if (::rename(ready.c_str(), db.c_str()) != 0) {
        const int err = errno;
        std::error_code rm;
        if (!o.kept.empty()) fs::remove(o.kept, rm);
        const fs::path migrated = o.migrated_from;
        fail("Ripristino non riuscito: " + db.string() + ": " + system_error_text(err));
        if (!migrated.empty()) fs::remove(migrated, rm);
        return o;
    }
    sync_dir(dir);
    stop_at("replaced");
    o.done = true;
    return o;
}

}  // namespace rr
