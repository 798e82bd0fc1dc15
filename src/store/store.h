// The one SQLite database of the program: opening, schema, migrations and the
// small set of operations through which every other part reads and writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace rr {

// A failure of the database. what() is the text the user is shown: for the
// failures a user can act on (a file in use, a full disk, a damaged or
// read-only file) an Italian sentence first, then SQLite's reason in
// brackets; otherwise the reason alone.
class StoreError : public std::runtime_error {
  public:
    StoreError(const std::string& reason, int code);
    int code() const { return code_; }

  private:
    int code_;
};

// Read access to the current row of a statement, without copying the row.
class Cursor {
  public:
    explicit Cursor(sqlite3_stmt* st) : st_(st) {}
    int size() const;
    bool is_null(int i) const;
    Value value(int i) const;
    // Same reading as num() of value(i), without building a Value.
    double number(int i) const;
    std::int64_t integer(int i) const;
    std::string_view text(int i) const;
    // The place of a result column by its name (as the select list names
    // it), -1 when there is none: resolved once per statement, not per row.
    int column(std::string_view name) const;

  private:
    sqlite3_stmt* st_;
};

// What a store that runs nothing is told (Store(SchemaListener&)): every
// statement, and the columns it is asked about.
class SchemaListener {
  public:
    virtual ~SchemaListener() = default;
    virtual void statement(std::string_view sql) = 0;
    // (name, declared type) of each column, in order; empty for no table.
    virtual std::vector<std::pair<std::string, std::string>> columns(const std::string& table) = 0;
};

class Store {
  public:
    // Creates the file's folder when missing (owner only), opens the file
    // (creating it when missing, owner only), and when the start-up checks
    // find something to do backs up an older file and runs init(). Only then
    // is the file switched to WAL, so a failed start leaves it as it was.
    explicit Store(const std::filesystem::path& file);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    // A store over no file: statements go to the listener, reads find no
    // row, and the columns are the listener's. The start-up migration run on
    // it tells the schema without building a database (store/schema.cpp).
    explicit Store(SchemaListener& dry);

    // LOCALAPPDATA, or the user's home (user_home), then Varnolt/Rorora
    // Rovorez. Throws std::runtime_error with NO_HOME_TEXT when there is
    // neither.
    static std::filesystem::path data_dir();
    static std::filesystem::path default_file();

    const std::filesystem::path& file() const { return file_; }

    // True when the file at file() is no longer the one this store opened
    // (another device or inode: restored from a copy, moved over it), or
    // when a reopen failed. A missing file is not a replacement: there is
    // nothing to open in its place.
    bool replaced() const;
    // Closes the connection and opens the file at file() again, with the
    // start-up checks. On failure the store stays closed (every statement
    // fails) and replaced() stays true, so the next attempt tries again.
    // Refused inside a transaction.
    void reopen();
    // Reopens when replaced(); true when it did. run() and transaction()
    // call it first, so that a write never lands in a replaced file.
    bool reopen_if_replaced();
    // How many times this store has reopened its file so far.
    std::int64_t reopen_count() const { return reopens_; }
    // The copy made before this start migrated the file, if one was made.
    const std::optional<std::filesystem::path>& backup() const { return backup_; }

    std::set<std::string> cols(const std::string& table);
    // (name, declared type) of each column of the table, in file order.
    std::vector<std::pair<std::string, std::string>> table_info(const std::string& table);
    void addcol(const std::string& table, const std::string& column, const std::string& decl);
    void init();

    std::vector<Row> all(std::string_view sql, const Params& params = {});
    std::optional<Row> one(std::string_view sql, const Params& params = {});
    void run(std::string_view sql, const Params& params = {});
    std::int64_t run_many(std::string_view sql, const std::vector<Params>& rows);

    // Streams the result rows to f without building Row objects.
    void each(std::string_view sql, const Params& params,
              const std::function<void(const Cursor&)>& f);

    // Runs f inside one write transaction: committed when f returns, rolled
    // back whole when it throws (the exception is passed on). It waits for
    // another program's writer up to the busy time-out of 5 s, then fails.
    // Inside read_transaction it is refused.
    void transaction(const std::function<void()>& f);

    // A write transaction held open across calls, for writes that arrive
    // one at a time (an import's rows): begin_write() opens it as
    // transaction() does (refused inside another), commit_write() commits
    // it, rollback_write() drops it; both do nothing without one.
    void begin_write();
    void commit_write();
    void rollback_write();
    bool in_write() const { return tx_ == Tx::write; }

    // Runs f inside one read transaction, so that every statement of f sees
    // the same committed state (with WAL it never blocks a writer). A
    // statement that writes is refused inside it; inside transaction() f
    // simply joins the write transaction.
    void read_transaction(const std::function<void()>& f);

    // Changes since this connection opened: commits of other connections
    // move data_version, this connection's own writes move total_changes.
    std::int64_t data_version();
    std::int64_t total_changes() const;

    // Writes a consistent copy of the database (SQLite's online backup, one
    // read transaction, so writers elsewhere go on) into target, a new file
    // or one to be overwritten; the copy is a single file without WAL, on
    // disk when this returns (durable) or on its way there. A failure
    // removes target and throws.
    void backup_to(const std::filesystem::path& target, bool durable = true);

    std::int64_t last_insert_id() const;
    // Rows changed by the last statement.
    std::int64_t changes() const;

  private:
    class Statement;
    void open();
    void close_connection();
    enum class Tx { none, read, write };
    void exec(std::string_view sql, const Params& params = {});
    void check_may_run(const Statement& st) const;
    bool schema_is_current();
    std::filesystem::path write_backup();

    std::filesystem::path file_;
    std::optional<std::filesystem::path> backup_;
    sqlite3* db_ = nullptr;
    // Prepared statements kept for reuse by their text: a synchronisation
    // runs the same few statements tens of thousands of times.
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>> cache_;
    void drop_cache();
    Tx tx_ = Tx::none;
    // The opened file's device and inode (0 and 0 when not on disk).
    std::uint64_t dev_ = 0, ino_ = 0;
    std::int64_t reopens_ = 0;
    SchemaListener* dry_ = nullptr;
};

// The reason of a failure as the user is shown it: a StoreError's what(),
// and for another error that carries one of SQLite's texts (a file in use, a
// full disk, a damaged or read-only file) the Italian sentence, then that
// text in brackets; the same for the standard library's English texts (no
// memory, a file or system call that failed, an internal fault). Any other
// error's text is the program's own.
std::string store_error_text(const std::exception& e);

// Writes a consistent copy of source's main database into target (SQLite's
// online backup in one step): a single file without WAL, synced to disk
// when durable (else its writing started). A failure removes target and
// throws StoreError.
void copy_database(sqlite3* source, const std::filesystem::path& target, bool durable = true);

// The name under which a file about to be replaced is kept:
// "rorora_rovorez.db.bak-YYYYMMDD-HHMMSS" (local time), "-2", "-3"... when
// taken.
std::filesystem::path backup_name(const std::filesystem::path& file);

// The tables of the current schema, in creation order (the bin's last).
const std::vector<std::string>& schema_tables();

}  // namespace rr
