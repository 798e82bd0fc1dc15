#include "store/store.h"

#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <system_error>

#include "base/numbers.h"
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

}  // namespace

class Store::Statement {
  public:
    Statement(sqlite3* db, std::string_view sql) : db_(db) {
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &st_, &tail);
        if (rc != SQLITE_OK) fail(db, rc);
        if (!st_) throw StoreError("empty statement", SQLITE_MISUSE);
    }
    ~Statement() { sqlite3_finalize(st_); }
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

  private:
    sqlite3* db_;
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
            return static_cast<double>(sqlite3_column_int64(st_, i));
        case SQLITE_FLOAT:
            return num(Value(sqlite3_column_double(st_, i)));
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

fs::path Store::data_dir() {
    const char* local = std::getenv("LOCALAPPDATA");
    fs::path base;
    if (local && *local) {
        base = local;
    } else {
        const char* home = std::getenv("HOME");
        base = home && *home ? fs::path(home) : fs::current_path();
    }
    return base / "Varnolt" / "Rorora Rovorez";
}

fs::path Store::default_file() { return data_dir() / "rorora_rovorez.db"; }

Store::Store(const fs::path& file) : file_(file) {
    std::error_code ec;
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path(), ec);
        if (ec)
            throw StoreError("impossibile creare la cartella " + file.parent_path().string() +
                                 ": " + ec.message(),
                             SQLITE_CANTOPEN);
    }
    bool existed = fs::exists(file, ec) && fs::file_size(file, ec) > 0;
    // Root may write anyway; a file marked read-only is still left alone.
    if (fs::exists(file, ec) &&
        (fs::status(file, ec).permissions() & (fs::perms::owner_write | fs::perms::group_write |
                                               fs::perms::others_write)) == fs::perms::none)
        throw StoreError("il file è in sola lettura", SQLITE_READONLY);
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
            throw StoreError("il file è in sola lettura", SQLITE_READONLY);
        // Reading the schema fails on a file that is not a database, before
        // anything is written to it.
        exec("SELECT count(*) FROM sqlite_master");
        if (existed && !schema_is_current()) {
            std::time_t t = std::time(nullptr);
            std::tm tm{};
            localtime_r(&t, &tm);
            char stamp[32];
            std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
            fs::path target = file;
            target += std::string(".bak-") + stamp;
            for (int n = 2; fs::exists(target); ++n) {
                target = file;
                target += std::string(".bak-") + stamp + "-" + std::to_string(n);
            }
            backup_to(target);
            backup_ = target;
        }
        exec("PRAGMA journal_mode=WAL");
        init();
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

Store::~Store() {
    if (db_) sqlite3_close(db_);
}

void Store::backup_to(const fs::path& target) {
    sqlite3* dst = nullptr;
    int rc =
        sqlite3_open_v2(target.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = dst ? sqlite3_errmsg(dst) : sqlite3_errstr(rc);
        sqlite3_close(dst);
        throw StoreError("copia di sicurezza non riuscita: " + msg, rc);
    }
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", db_, "main");
    if (!b) {
        std::string msg = sqlite3_errmsg(dst);
        sqlite3_close(dst);
        throw StoreError("copia di sicurezza non riuscita: " + msg, SQLITE_ERROR);
    }
    rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        std::string msg = sqlite3_errmsg(dst);
        sqlite3_close(dst);
        std::error_code ec;
        fs::remove(target, ec);
        throw StoreError("copia di sicurezza non riuscita: " + msg, rc);
    }
    sqlite3_close(dst);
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

void Store::exec(std::string_view sql, const Params& params) {
    Statement st(db_, sql);
    st.bind(params);
    while (st.step()) {
    }
}

std::set<std::string> Store::cols(const std::string& table) {
    std::set<std::string> out;
    Statement st(db_, "PRAGMA table_info(\"" + identifier(table) + "\")");
    while (st.step()) out.insert(reinterpret_cast<const char*>(sqlite3_column_text(st.raw(), 1)));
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
    Statement st(db_, sql);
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
    Statement st(db_, sql);
    st.bind(params);
    if (!st.step()) return std::nullopt;
    Cursor c(st.raw());
    std::vector<Value> vals;
    for (int i = 0; i < c.size(); ++i) vals.push_back(c.value(i));
    return Row(st.columns(), std::move(vals));
}

void Store::run(std::string_view sql, const Params& params) { exec(sql, params); }

std::int64_t Store::run_many(std::string_view sql, const std::vector<Params>& rows) {
    if (rows.empty()) return 0;
    // Only data changes report a count; for anything else the rows are counted.
    std::string head = ascii_lower(trim(sql).substr(0, 7));
    bool counted = head.rfind("insert", 0) == 0 || head.rfind("update", 0) == 0 ||
                   head.rfind("delete", 0) == 0 || head.rfind("replace", 0) == 0;
    std::int64_t changed = 0;
    transaction([&] {
        Statement st(db_, sql);
        for (const auto& p : rows) {
            st.bind(p);
            while (st.step()) {
            }
            changed += sqlite3_changes64(db_);
        }
    });
    return !counted || changed < 0 ? static_cast<std::int64_t>(rows.size()) : changed;
}

void Store::each(std::string_view sql, const Params& params,
                 const std::function<void(const Cursor&)>& f) {
    Statement st(db_, sql);
    st.bind(params);
    Cursor c(st.raw());
    while (st.step()) f(c);
}

void Store::transaction(const std::function<void()>& f) {
    if (in_tx_) {
        f();
        return;
    }
    exec("BEGIN");
    in_tx_ = true;
    try {
        f();
        exec("COMMIT");
        in_tx_ = false;
    } catch (...) {
        in_tx_ = false;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void Store::read_transaction(const std::function<void()>& f) {
    if (in_tx_) {
        f();
        return;
    }
    exec("BEGIN DEFERRED");
    in_tx_ = true;
    try {
        f();
        in_tx_ = false;
        exec("COMMIT");
    } catch (...) {
        in_tx_ = false;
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

std::int64_t Store::total_changes() const { return sqlite3_total_changes64(db_); }

std::int64_t Store::last_insert_id() const { return sqlite3_last_insert_rowid(db_); }

std::int64_t Store::changes() const { return sqlite3_changes64(db_); }

}  // namespace rr
