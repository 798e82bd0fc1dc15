#include "store/store.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <stdexcept>
#include <system_error>

#include "base/checkpoints.h"
#include "base/clock.h"
#include "base/files.h"
#include "base/numbers.h"
#include "base/sys_errors.h"
#include "base/text.h"
#include "store/schema.h"

namespace rr {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(sqlite3* db, int rc) {
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw StoreError(msg, rc);
}

// Table and column names cannot be bound; the schema code only passes its
// own constants, and anything else is refused rather than spliced in.
const std::string& identifier(const std::string& name) {
    if (name.empty()) throw StoreError("empty identifier", SQLITE_MISUSE);
    for (char c : name) {
        bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) throw StoreError("invalid identifier: " + name, SQLITE_MISUSE);
    }
    return name;
}

// True when the text holds nothing but blanks, comments and semicolons.
bool nothing_more(std::string_view rest) {
    std::size_t i = 0, n = rest.size();
    while (i < n) {
        char c = rest[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == ';') {
            ++i;
        } else if (rest.compare(i, 2, "--") == 0) {
            std::size_t nl = rest.find('\n', i);
            i = nl == std::string_view::npos ? n : nl + 1;
        } else if (rest.compare(i, 2, "/*") == 0) {
            // An unclosed comment runs to the end, as SQLite reads it.
            std::size_t close = rest.find("*/", i + 2);
            i = close == std::string_view::npos ? n : close + 2;
        } else {
            return false;
        }
    }
    return true;
}

// Leaves only the owner's bits among read and write (0644 becomes 0600, a
// read-only 0444 stays read-only as 0400).
void narrow_file(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return;
    mode_t mode = st.st_mode & 0600;
    if ((st.st_mode & 07777) != mode && ::chmod(p.c_str(), mode) != 0)
        throw StoreError(
            "impossibile rendere privato il file " + p.string() + ": " + system_error_text(errno),
            SQLITE_PERM);
}

void make_folders(const fs::path& dir) {
    const std::error_code ec = make_private_dirs(dir);
    if (ec == std::errc::not_a_directory)
        throw StoreError("impossibile creare la cartella " + dir.string() + ": non è una cartella",
                         SQLITE_CANTOPEN);
    if (ec)
        throw StoreError(
            "impossibile creare la cartella " + dir.string() + ": " + system_error_text(ec),
            SQLITE_CANTOPEN);
}

bool is_file_name(const fs::path& file) {
    return !file.empty() && file != ":memory:" && file.string().rfind("file:", 0) != 0;
}

// Prefix of the temporary name a backup is written under; the process id
// follows, so a later start can tell a dead start's leftover from a copy
// that another start is still writing.
std::string backup_temp_prefix(const fs::path& file) {
    return file.filename().string() + ".tmp-backup-";
}

void remove_stale_backup_temps(const fs::path& file) {
    std::error_code ec;
    fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const std::string prefix = backup_temp_prefix(file);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) continue;
        std::error_code rm;
        fs::remove(it->path(), rm);
    }
}

void sync_folder(const fs::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

namespace {

// The Italian sentence for the failures a user can do something about.
const char* sentence_for(int code) {
    // A trigger's message is the database's own word, not SQLite's.
    if (code == SQLITE_CONSTRAINT_TRIGGER) return nullptr;
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "Il database è in uso da un altro programma.";
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return "Il file del database è danneggiato o non è un database.";
        case SQLITE_FULL:
            return "Il disco è pieno: impossibile scrivere nel database.";
        case SQLITE_READONLY:
            return "Il file del database è in sola lettura.";
        case SQLITE_IOERR:
            return "Errore di lettura o scrittura del file del database.";
        case SQLITE_CANTOPEN:
            return "Impossibile aprire il file del database.";
        case SQLITE_CONSTRAINT:
            return "Il database ha rifiutato il dato.";
        case SQLITE_TOOBIG:
            return "Il dato è troppo grande per il database.";
        case SQLITE_NOMEM:
            return "Memoria insufficiente per il database.";
        case SQLITE_ERROR:
        case SQLITE_SCHEMA:
        case SQLITE_MISMATCH:
            // SQLite's own words ("no such column: ..."): the file's tables
            // are not those of this program.
            return "Operazione sul database non riuscita.";
        default:
            return nullptr;
    }
}

std::string italian_first(const char* sentence, const std::string& reason) {
    if (!sentence || reason.rfind(sentence, 0) == 0) return reason;
    return std::string(sentence) + " (" + reason + ")";
}

}  // namespace

StoreError::StoreError(const std::string& reason, int code)
    : std::runtime_error(italian_first(sentence_for(code), reason)), code_(code) {}

std::string store_error_text(const std::exception& e) {
    std::string reason = e.what();
    if (dynamic_cast<const StoreError*>(&e)) return reason;
    // SQLite's texts that reached another error unchanged.
    static const std::pair<const char*, int> known[] = {
        {"database is locked", SQLITE_BUSY},
        {"database table is locked", SQLITE_LOCKED},
        {"database disk image is malformed", SQLITE_CORRUPT},
        {"file is not a database", SQLITE_NOTADB},
        {"database or disk is full", SQLITE_FULL},
        {"attempt to write a readonly database", SQLITE_READONLY},
        {"disk I/O error", SQLITE_IOERR},
        {"unable to open database file", SQLITE_CANTOPEN},
        {"constraint failed", SQLITE_CONSTRAINT},
        {"string or blob too big", SQLITE_TOOBIG},
    };
    for (const auto& [text, code] : known)
        if (reason.find(text) != std::string::npos)
            return italian_first(sentence_for(code), reason);
    // The standard library's own English texts.
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return italian_first("Memoria insufficiente per completare l'operazione.", reason);
    if (dynamic_cast<const fs::filesystem_error*>(&e))
        return italian_first("Operazione sul file non riuscita.", reason);
    if (dynamic_cast<const std::system_error*>(&e))
        return italian_first("Errore del sistema operativo.", reason);
    if (dynamic_cast<const std::logic_error*>(&e))
        return italian_first("Errore interno del programma.", reason);
    return reason;
}

class Store::Statement {
  public:
    Statement(Store& store, std::string_view sql) : Statement(store.db_, sql, &store) {}
    Statement(sqlite3* db, std::string_view sql, Store* store = nullptr) : db_(db), store_(store) {
        if (!db) throw StoreError("the database is not open", SQLITE_CANTOPEN);
        if (store_) {
            auto it = store_->cache_.find(std::string(sql));
            if (it != store_->cache_.end() && !it->second.empty()) {
                st_ = it->second.back();
                it->second.pop_back();
                sql_ = it->first;
                return;
            }
        }
        if (store_) sql_ = std::string(sql);
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &st_, &tail);
        if (rc != SQLITE_OK) fail(db, rc);
        if (!st_) throw StoreError("empty statement", SQLITE_MISUSE);
        // One statement per call: a second one would otherwise be dropped
        // without a word (or, spliced in, run where it was never meant to).
        std::size_t used = tail ? static_cast<std::size_t>(tail - sql.data()) : sql.size();
        if (!nothing_more(sql.substr(used))) {
            sqlite3_finalize(st_);
            st_ = nullptr;
            throw StoreError("more than one statement: " + std::string(sql.substr(used, 60)),
                             SQLITE_MISUSE);
        }
    }
    ~Statement() {
        if (!st_) return;
        // A statement goes back to the cache reset, so it holds no lock.
        if (store_ && store_->cache_.size() < CACHE_LIMIT) {
            sqlite3_reset(st_);
            sqlite3_clear_bindings(st_);
            store_->cache_[sql_].push_back(st_);
            return;
        }
        sqlite3_finalize(st_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(const Params& params) {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
        if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(st_))
            throw StoreError("wrong number of parameters", SQLITE_RANGE);
        for (std::size_t i = 0; i < params.size(); ++i) {
            int idx = static_cast<int>(i + 1);
            const Value& v = params[i];
            int rc;
            if (v.is_null())
                rc = sqlite3_bind_null(st_, idx);
            else if (v.is_int())
                rc = sqlite3_bind_int64(st_, idx, v.as_int());
            else if (v.is_real())
                rc = sqlite3_bind_double(st_, idx, v.as_real());
            else
                rc = sqlite3_bind_text(st_, idx, v.as_text().data(),
                                       static_cast<int>(v.as_text().size()), SQLITE_TRANSIENT);
            if (rc != SQLITE_OK) fail(db_, rc);
        }
    }

    // True while a row is available.
    bool step() {
        int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(db_, rc);
    }

    std::shared_ptr<const Row::Columns> columns() {
        auto cols = std::make_shared<Row::Columns>();
        int n = sqlite3_column_count(st_);
        for (int i = 0; i < n; ++i) cols->emplace_back(sqlite3_column_name(st_, i));
        return cols;
    }

    sqlite3_stmt* raw() { return st_; }
    bool writes() const { return !sqlite3_stmt_readonly(st_); }

  private:
    static constexpr std::size_t CACHE_LIMIT = 200;

    sqlite3* db_;
    Store* store_ = nullptr;
    std::string sql_;
    sqlite3_stmt* st_ = nullptr;
};

int Cursor::size() const { return sqlite3_column_count(st_); }

bool Cursor::is_null(int i) const { return sqlite3_column_type(st_, i) == SQLITE_NULL; }

Value Cursor::value(int i) const {
    switch (sqlite3_column_type(st_, i)) {
        case SQLITE_INTEGER:
            return Value(static_cast<std::int64_t>(sqlite3_column_int64(st_, i)));
        case SQLITE_FLOAT:
            return Value(sqlite3_column_double(st_, i));
        case SQLITE_NULL:
            return Value();
        default:
            return Value(std::string(text(i)));
    }
}

double Cursor::number(int i) const {
    switch (sqlite3_column_type(st_, i)) {
        case SQLITE_INTEGER:
            return num(Value(static_cast<std::int64_t>(sqlite3_column_int64(st_, i))));
        case SQLITE_FLOAT:
            return num_bounded(sqlite3_column_double(st_, i));
        case SQLITE_NULL:
            return 0.0;
        default:
            return num(text(i));
    }
}

std::int64_t Cursor::integer(int i) const {
    if (sqlite3_column_type(st_, i) == SQLITE_INTEGER) return sqlite3_column_int64(st_, i);
    return whole(value(i));
}

std::string_view Cursor::text(int i) const {
    const unsigned char* p = sqlite3_column_text(st_, i);
    int n = sqlite3_column_bytes(st_, i);
    return p ? std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n))
             : std::string_view();
}

int Cursor::column(std::string_view name) const {
    const int n = sqlite3_column_count(st_);
    for (int i = 0; i < n; ++i) {
        const char* c = sqlite3_column_name(st_, i);
        if (c && name == c) return i;
    }
    return -1;
}

fs::path Store::data_dir() {
    const char* local = std::getenv("LOCALAPPDATA");
    fs::path base;
    if (local && *local) {
        base = local;
    } else if (auto home = user_home()) {
        base = *home;
    } else {
        // Never the current folder: a new, empty database there would hide
        // the user's own.
        throw std::runtime_error(NO_HOME_TEXT);
    }
    return base / "Varnolt" / "Rorora Rovorez";
}

fs::path Store::default_file() { return data_dir() / "rorora_rovorez.db"; }

Store::Store(const fs::path& file) : file_(file) { open(); }

Store::Store(SchemaListener& dry) : dry_(&dry) {}

void Store::open() {
    const fs::path& file = file_;
    std::error_code ec;
    const bool on_disk = is_file_name(file);
    if (on_disk && file.has_parent_path()) make_folders(file.parent_path());
    bool existed = fs::exists(file, ec) && fs::file_size(file, ec) > 0;
    // Root may write anyway; a file marked read-only is still left alone.
    if (fs::exists(file, ec) &&
        (fs::status(file, ec).permissions() & (fs::perms::owner_write | fs::perms::group_write |
                                               fs::perms::others_write)) == fs::perms::none)
        throw StoreError(sqlite3_errstr(SQLITE_READONLY), SQLITE_READONLY);
    if (on_disk) {
        // The file holds guests' names and credentials: its owner's only,
        // whatever the umask. SQLite gives -wal and -shm the file's mode.
        int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            fs::path p = file;
            p += suffix;
            narrow_file(p);
        }
        remove_stale_backup_temps(file);
    }
    int rc =
        sqlite3_open_v2(file.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError(msg, rc);
    }
    try {
        sqlite3_busy_timeout(db_, 5000);
        sqlite3_extended_result_codes(db_, 1);
        if (sqlite3_db_readonly(db_, "main") == 1)
            throw StoreError(sqlite3_errstr(SQLITE_READONLY), SQLITE_READONLY);
        struct stat st {};
        if (on_disk && ::stat(file.c_str(), &st) == 0) {
            dev_ = static_cast<std::uint64_t>(st.st_dev);
            ino_ = static_cast<std::uint64_t>(st.st_ino);
        }
        // The checks only read: a start with nothing to migrate writes
        // nothing, so it never contends with another program's writer.
        // Reading the schema fails on a file that is not a database, before
        // anything is written to it.
        bool needed = true, current = false;
        read_transaction([&] {
            exec("SELECT count(*) FROM sqlite_master");
            if (!existed) return;
            current = schema_is_current();
            needed = !current || start_rules_pending(*this);
        });
        if (needed) {
            if (existed && !current) backup_ = write_backup();
            try {
                init();
            } catch (...) {
                // The migration was rolled back and left the file as it was:
                // its copy is not needed, and retries must not pile them up.
                if (backup_) fs::remove(*backup_, ec);
                backup_.reset();
                throw;
            }
        }
        // Only now, so that a failed start leaves the file's bytes alone.
        auto mode = one("PRAGMA journal_mode");
        if (!mode || ascii_lower(mode->at(0).text()) != "wal") exec("PRAGMA journal_mode=WAL");
        if (on_disk)
            for (const char* suffix : {"-wal", "-shm"}) {
                fs::path p = file;
                p += suffix;
                narrow_file(p);
            }
    } catch (...) {
        close_connection();
        throw;
    }
}

void Store::close_connection() {
    drop_cache();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    dev_ = ino_ = 0;
}

bool Store::replaced() const {
    if (!is_file_name(file_)) return false;
    if (!db_) return true;
    struct stat st {};
    if (::stat(file_.c_str(), &st) != 0) return false;
    return static_cast<std::uint64_t>(st.st_dev) != dev_ ||
           static_cast<std::uint64_t>(st.st_ino) != ino_;
}

void Store::reopen() {
    if (tx_ != Tx::none) throw StoreError("reopen inside a transaction", SQLITE_MISUSE);
    // The -wal beside the path still belongs to the old file, and closing a
    // connection to a moved file leaves it as it is: the new file would read
    // the old file's pages from it. So the old commits are first moved into
    // the old file and the log emptied; then the connection goes.
    fs::path wal = file_;
    wal += "-wal";
    struct stat before {};
    const bool had_wal = db_ && is_file_name(file_) && ::stat(wal.c_str(), &before) == 0;
    if (db_) sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    close_connection();
    // Another program still reading the old file may have kept the log from
    // being emptied: it is set aside rather than read into the new file.
    struct stat after {};
    if (had_wal && ::stat(wal.c_str(), &after) == 0 && after.st_dev == before.st_dev &&
        after.st_ino == before.st_ino && after.st_size > 0) {
        fs::path aside = wal;
        aside += ".old-" + std::to_string(::getpid());
        ::rename(wal.c_str(), aside.c_str());
    }
    backup_.reset();
    ++reopens_;
    open();
}

bool Store::reopen_if_replaced() {
    if (tx_ != Tx::none || !replaced()) return false;
    reopen();
    return true;
}

fs::path Store::write_backup() {
    fs::path target = backup_name(file_);
    // Written under a temporary name and renamed once complete: a start cut
    // short never leaves an empty or partial copy under a backup's name.
    fs::path tmp = file_.parent_path() / (backup_temp_prefix(file_) + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove(tmp, ec);
    int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw StoreError(
            "copia di sicurezza non riuscita: " + tmp.string() + ": " + system_error_text(errno),
            SQLITE_CANTOPEN);
    ::fchmod(fd, 0600);
    ::close(fd);
    try {
        checkpoint("backup-started");
        backup_to(tmp);
    } catch (...) {
        fs::remove(tmp, ec);
        throw;
    }
    fs::rename(tmp, target, ec);
    if (ec) {
        fs::remove(tmp, ec);
        throw StoreError("copia di sicurezza non riuscita: " + target.string(), SQLITE_CANTOPEN);
    }
    sync_folder(file_.parent_path());
    checkpoint("backup-renamed");
    return target;
}

Store::~Store() { close_connection(); }

void Store::drop_cache() {
    for (auto& [sql, list] : cache_)
        for (sqlite3_stmt* st : list) sqlite3_finalize(st);
    cache_.clear();
}

void Store::backup_to(const fs::path& target, bool durable) { copy_database(db_, target, durable); }

fs::path backup_name(const fs::path& file) {
    std::time_t t = clock_time_t();
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    fs::path target = file;
    target += std::string(".bak-") + stamp;
    std::error_code ec;
    for (int n = 2; fs::exists(target, ec); ++n) {
        target = file;
        target += std::string(".bak-") + stamp + "-" + std::to_string(n);
    }
    return target;
}

void copy_database(sqlite3* source, const fs::path& target, bool durable) {
    sqlite3* dst = nullptr;
    auto failed = [&](const std::string& msg, int rc) {
        sqlite3_close(dst);
        std::error_code ec;
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
            fs::path p = target;
            p += suffix;
            fs::remove(p, ec);
        }
        throw StoreError("copia di sicurezza non riuscita: " + msg, rc);
    };
    int rc =
        sqlite3_open_v2(target.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) failed(dst ? sqlite3_errmsg(dst) : sqlite3_errstr(rc), rc);
    sqlite3_extended_result_codes(dst, 1);
    // The target is new or thrown away on failure: no journal while the
    // pages go in, one sync at the end.
    sqlite3_exec(dst,
                 "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE",
                 nullptr, nullptr, nullptr);
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", source, "main");
    if (!b) failed(sqlite3_errmsg(dst), sqlite3_errcode(dst));
    rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) failed(sqlite3_errmsg(dst), rc);
    rc = sqlite3_close(dst);
    dst = nullptr;
    if (rc != SQLITE_OK) failed(sqlite3_errstr(rc), rc);
    // The pages carry the source's WAL mark (the format's read and write
    // versions, bytes 18 and 19): set back to 1, the copy is a plain file
    // that opens without a -wal beside it.
    int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
    const unsigned char legacy[2] = {1, 1};
    bool ok = fd >= 0 && ::pwrite(fd, legacy, 2, 18) == 2;
    // Not durable: the writing starts now and the caller goes on.
    if (ok)
        ok = durable ? ::fsync(fd) == 0
                     : ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0 || errno == ENOSYS;
    if (!ok) {
        int err = errno;
        if (fd >= 0) ::close(fd);
        failed(system_error_text(err), SQLITE_IOERR);
    }
    ::close(fd);
}

bool Store::schema_is_current() {
    for (const auto& [table, columns] : schema_columns()) {
        auto have = cols(table);
        for (const auto& c : columns)
            if (!have.count(c)) return false;
    }
    return one("SELECT 1 FROM sqlite_master WHERE type='index' AND name='idx_bookings_external'")
        .has_value();
}

void Store::check_may_run(const Statement& st) const {
    // A write would turn the read into a write transaction that SQLite may
    // refuse without waiting; the caller must use transaction() instead.
    if (tx_ == Tx::read && st.writes())
        throw StoreError("write inside a read transaction", SQLITE_MISUSE);
}

void Store::exec(std::string_view sql, const Params& params) {
    if (dry_) {
        dry_->statement(sql);
        return;
    }
    Statement st(*this, sql);
    check_may_run(st);
    st.bind(params);
    while (st.step()) {
    }
}

std::set<std::string> Store::cols(const std::string& table) {
    std::set<std::string> out;
    if (dry_) {
        for (auto& [name, type] : dry_->columns(table)) out.insert(std::move(name));
        return out;
    }
    Statement st(db_, "PRAGMA table_info(\"" + identifier(table) + "\")");
    while (st.step()) out.insert(reinterpret_cast<const char*>(sqlite3_column_text(st.raw(), 1)));
    return out;
}

std::vector<std::pair<std::string, std::string>> Store::table_info(const std::string& table) {
    if (dry_) return dry_->columns(table);
    std::vector<std::pair<std::string, std::string>> out;
    Statement st(db_, "PRAGMA table_info(\"" + identifier(table) + "\")");
    while (st.step()) {
        const unsigned char* type = sqlite3_column_text(st.raw(), 2);
        out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st.raw(), 1)),
                         type ? reinterpret_cast<const char*>(type) : "");
    }
    return out;
}

void Store::addcol(const std::string& table, const std::string& column, const std::string& decl) {
    if (cols(table).count(column)) return;
    exec("ALTER TABLE \"" + identifier(table) + "\" ADD COLUMN \"" + identifier(column) + "\" " +
         decl);
}

void Store::init() {
    transaction([this] { migrate(*this); });
}

std::vector<Row> Store::all(std::string_view sql, const Params& params) {
    if (dry_) return {};
    Statement st(*this, sql);
    check_may_run(st);
    st.bind(params);
    std::vector<Row> rows;
    std::shared_ptr<const Row::Columns> cols;
    while (st.step()) {
        if (!cols) cols = st.columns();
        Cursor c(st.raw());
        std::vector<Value> vals;
        int n = c.size();
        vals.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) vals.push_back(c.value(i));
        rows.emplace_back(cols, std::move(vals));
    }
    return rows;
}

std::optional<Row> Store::one(std::string_view sql, const Params& params) {
    if (dry_) return std::nullopt;
    Statement st(*this, sql);
    check_may_run(st);
    st.bind(params);
    if (!st.step()) return std::nullopt;
    Cursor c(st.raw());
    std::vector<Value> vals;
    for (int i = 0; i < c.size(); ++i) vals.push_back(c.value(i));
    return Row(st.columns(), std::move(vals));
}

void Store::run(std::string_view sql, const Params& params) {
    // A write never lands in a file that is no longer the one at the path.
    reopen_if_replaced();
    exec(sql, params);
    // Outside a transaction the statement committed on its own.
    if (tx_ == Tx::none) checkpoint("statement-committed");
}

std::int64_t Store::run_many(std::string_view sql, const std::vector<Params>& rows) {
    if (rows.empty() || dry_) return 0;
    std::int64_t changed = 0;
    bool counted = false;
    transaction([&] {
        Statement st(*this, sql);
        // Only a statement that changes data reports a count (SQLite's own
        // reading, so WITH ... INSERT or a leading comment count too); for
        // anything else the rows are counted.
        counted = st.writes();
        for (const auto& p : rows) {
            st.bind(p);
            std::int64_t before = sqlite3_total_changes64(db_);
            while (st.step()) {
            }
            // A statement that changed no row (DDL among them) leaves
            // sqlite3_changes at the previous statement's count.
            if (sqlite3_total_changes64(db_) != before) changed += sqlite3_changes64(db_);
        }
    });
    return !counted || changed < 0 ? static_cast<std::int64_t>(rows.size()) : changed;
}

void Store::each(std::string_view sql, const Params& params,
                 const std::function<void(const Cursor&)>& f) {
    if (dry_) return;
    Statement st(*this, sql);
    check_may_run(st);
    st.bind(params);
    Cursor c(st.raw());
    while (st.step()) f(c);
}

void Store::transaction(const std::function<void()>& f) {
    if (tx_ == Tx::write) {
        f();
        return;
    }
    if (tx_ == Tx::read)
        throw StoreError("write transaction inside a read transaction", SQLITE_MISUSE);
    reopen_if_replaced();
    // IMMEDIATE takes the write lock at the start, waiting for another
    // writer up to the busy time-out. A deferred transaction that read first
    // would be refused at once when it came to write after another commit.
    exec("BEGIN IMMEDIATE");
    tx_ = Tx::write;
    try {
        f();
        checkpoint("transaction-written");
        exec("COMMIT");
        tx_ = Tx::none;
        checkpoint("transaction-committed");
    } catch (...) {
        tx_ = Tx::none;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void Store::begin_write() {
    if (tx_ != Tx::none) throw StoreError("write transaction inside a transaction", SQLITE_MISUSE);
    reopen_if_replaced();
    exec("BEGIN IMMEDIATE");
    tx_ = Tx::write;
}

void Store::commit_write() {
    if (tx_ != Tx::write) return;
    try {
        exec("COMMIT");
    } catch (...) {
        rollback_write();
        throw;
    }
    tx_ = Tx::none;
}

void Store::rollback_write() {
    if (tx_ != Tx::write) return;
    tx_ = Tx::none;
    if (db_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Store::read_transaction(const std::function<void()>& f) {
    if (tx_ != Tx::none) {
        f();
        return;
    }
    exec("BEGIN DEFERRED");
    tx_ = Tx::read;
    try {
        f();
        tx_ = Tx::none;
        exec("COMMIT");
    } catch (...) {
        tx_ = Tx::none;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::int64_t Store::data_version() {
    std::int64_t v = 0;
    Statement st(db_, "PRAGMA data_version");
    if (st.step()) v = sqlite3_column_int64(st.raw(), 0);
    while (st.step()) {
    }
    return v;
}

std::int64_t Store::total_changes() const { return db_ ? sqlite3_total_changes64(db_) : 0; }

std::int64_t Store::last_insert_id() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

std::int64_t Store::changes() const { return db_ ? sqlite3_changes64(db_) : 0; }

}  // namespace rr
