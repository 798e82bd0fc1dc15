// The schema read from the migration's own statements, without a database,
// must be the one SQLite builds from them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

#include "store/schema.h"
#include "store/store.h"

namespace rr {
namespace {

using Columns = std::vector<std::pair<std::string, std::string>>;

// What SQLite itself makes of the statements.
Columns sqlite_columns(const std::vector<std::string>& statements, const std::string& table) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    for (const std::string& sql : statements) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (err ? err : "");
            sqlite3_free(err);
        }
    }
    Columns out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name, type FROM pragma_table_info(?) ORDER BY cid", -1, &st,
                       nullptr);
    sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW)
        out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                         reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

TEST(SchemaTold, ColumnsReadFromTheStatementsAreSqlitesOwn) {
    struct Case {
        const char* what;
        std::vector<std::string> statements;
    };
    const Case cases[] = {
        {"key, types and defaults",
         {"CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, "
          "gross REAL DEFAULT 0, mode TEXT DEFAULT 'percentage', n INTEGER NOT NULL DEFAULT 1)"}},
        {"table constraints are no columns",
         {"CREATE TABLE IF NOT EXISTS t (a INTEGER, b TEXT, c TEXT, PRIMARY KEY (a, b), "
          "UNIQUE (b, c), CHECK (a < 10), FOREIGN KEY (a) REFERENCES x(id), "
          "CONSTRAINT k UNIQUE (c))"}},
        {"commas inside defaults, checks and quotes",
         {"CREATE TABLE IF NOT EXISTS t (a TEXT DEFAULT 'x, (y', b REAL DEFAULT (1 + 2), "
          "c INTEGER CHECK (c IN (1, 2, 3)), d TEXT DEFAULT \"z,\", e)"}},
        {"quoted names and any case",
         {"create table if not exists \"t\" (\"first name\" text, \"a \"\"b\"\"\" integer,\n"
          "\tlast_x Real references p(id))"}},
        {"types of several words, none, and a key after them",
         {"CREATE TABLE IF NOT EXISTS t (a UNSIGNED BIG INT, b, c DOUBLE PRECISION NOT NULL, "
          "d INTEGER PRIMARY KEY REFERENCES properties(id))"}},
        {"columns added later, quoted or bare, with or without COLUMN",
         {"CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY)",
          "ALTER TABLE \"t\" ADD COLUMN \"city\" TEXT", "ALTER TABLE t ADD beds INTEGER DEFAULT 0",
          "ALTER TABLE \"t\" ADD COLUMN \"we\"\"ird\" REAL", "ALTER TABLE t ADD COLUMN x"}},
        {"a second CREATE of the table changes nothing",
         {"CREATE TABLE IF NOT EXISTS t (a TEXT)", "CREATE TABLE IF NOT EXISTS t (b TEXT, c REAL)",
          "INSERT INTO t (a) VALUES ('x, y')", "UPDATE t SET a = 'b'"}},
        {"other tables' statements leave it alone",
         {"CREATE TABLE IF NOT EXISTS t (a TEXT)", "CREATE TABLE IF NOT EXISTS u (b TEXT)",
          "ALTER TABLE u ADD COLUMN c TEXT", "CREATE UNIQUE INDEX IF NOT EXISTS i ON t(a)"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(columns_told(c.statements, "t"), sqlite_columns(c.statements, "t")) << c.what;
}

TEST(SchemaTold, TheSchemaToldIsTheOneAMigrationBuilds) {
    Store s(":memory:");
    ASSERT_EQ(schema_columns().size(), schema_tables().size());
    for (const auto& [table, columns] : schema_columns()) {
        std::vector<std::string> built;
        for (const auto& [name, type] : s.table_info(table)) built.push_back(name);
        EXPECT_FALSE(built.empty()) << table;
        EXPECT_EQ(columns, built) << table;
    }
    EXPECT_FALSE(migration_needed(s));
}

TEST(SchemaTold, AnyColumnMissingFromAFileIsANeededMigration) {
    // Every table's last column, dropped one table at a time: the check
    // must see each of them, the bin's tables too.
    for (const auto& [table, columns] : schema_columns()) {
        Store s(":memory:");
        const std::string& last = columns.back();
        s.run("ALTER TABLE \"" + table + "\" DROP COLUMN \"" + last + "\"");
        EXPECT_TRUE(migration_needed(s)) << table << "." << last;
    }
}

}  // namespace
}  // namespace rr
