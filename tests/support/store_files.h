// Data files for the store's tests: an old layout and the file's bytes.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace rr::test {

namespace fs = std::filesystem;

inline std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes a file in the layout of the first version: the first columns of
// each table only.
inline void write_old_layout(const fs::path& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const char* sql =
        "CREATE TABLE properties (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, address TEXT, "
        "owner TEXT);"
        "CREATE TABLE settings (id INTEGER PRIMARY KEY CHECK (id = 1), platform REAL DEFAULT 15, "
        "pm REAL DEFAULT 20, cedolare REAL DEFAULT 21, cleaning REAL DEFAULT 0);"
        "INSERT INTO settings VALUES (1, 12, 25, 21, 30);"
        "CREATE TABLE bookings (id INTEGER PRIMARY KEY AUTOINCREMENT, property_id INTEGER, "
        "platform TEXT, guest TEXT, checkin TEXT, checkout TEXT, gross REAL, clean_income REAL, "
        "platform_pct REAL, pm_pct REAL, cedolare_pct REAL, manual_platform REAL, manual_pm REAL, "
        "clean_cost REAL, extra REAL, notes TEXT, created TEXT);"
        "INSERT INTO bookings (property_id, guest, checkin, gross) VALUES (1, 'Rossi', "
        "'2024-03-01', 500);"
        "CREATE TABLE lodgify_settings (id INTEGER PRIMARY KEY CHECK (id = 1), api_key TEXT "
        "DEFAULT '', base_url TEXT, auto_sync INTEGER DEFAULT 0, days_past INTEGER DEFAULT 365, "
        "days_future INTEGER DEFAULT 730, last_sync TEXT DEFAULT '');"
        "INSERT INTO lodgify_settings VALUES (1, 'k', 'https://x', 1, 30, 100, '');"
        "CREATE TABLE expenses (id INTEGER PRIMARY KEY AUTOINCREMENT, property_id INTEGER, "
        "date TEXT, category TEXT, description TEXT, amount REAL);"
        "INSERT INTO expenses (property_id, date, amount) VALUES (1, '2024-03-02', 40);"
        "CREATE TABLE city_taxes (id INTEGER PRIMARY KEY AUTOINCREMENT, city TEXT UNIQUE, "
        "tax_pppn REAL DEFAULT 0);"
        "INSERT INTO city_taxes (city, tax_pppn) VALUES ('roma', 2.5), ('Frascati', 0);"
        "ALTER TABLE properties ADD COLUMN city TEXT;"
        "INSERT INTO properties (name, city) VALUES ('Casa Ciampino', '  CIAMPINO '), "
        "('Casa Roma', 'Roma'), ('Casa Frascati', 'Frascati'), ('Senza città', NULL);";
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
}

inline std::vector<fs::path> backups(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".bak-") != std::string::npos)
            out.push_back(e.path());
    return out;
}

}  // namespace rr::test
