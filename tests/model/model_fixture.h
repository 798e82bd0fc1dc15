// A small database to compute figures from, built through the store.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/settings.h"
#include "store/store.h"
#include "support/temp_dir.h"

namespace rr::test {

using Cols = std::vector<std::pair<std::string, Value>>;

inline std::int64_t insert(Store& s, const std::string& table, const Cols& cols) {
    std::string names, marks;
    Params params;
    for (const auto& [name, v] : cols) {
        names += (names.empty() ? "" : ", ") + name;
        marks += marks.empty() ? "?" : ", ?";
        params.push_back(v);
    }
    s.run("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")", params);
    return s.last_insert_id();
}

class ModelDb {
  public:
    ModelDb() : store_(dir_ / "test.db") {}
    Store& store() { return store_; }

    // A property with its own settings row (pass the columns that differ
    // from the table defaults), or without one when own is false.
    std::int64_t property(const std::string& name, const Cols& settings = {}, bool own = true) {
        std::int64_t id = insert(store_, "properties", {{"name", name}});
        if (own) {
            Cols c = settings;
            c.insert(c.begin(), {"property_id", id});
            insert(store_, "property_settings", c);
        }
        return id;
    }

    std::int64_t booking(std::int64_t pid, const Cols& cols) {
        Cols c = cols;
        c.insert(c.begin(), {"property_id", pid});
        return insert(store_, "bookings", c);
    }

    std::int64_t expense(Value pid, const std::string& date, double amount,
                         const Value& charged_to = "owner") {
        return insert(store_, "expenses",
                      {{"property_id", pid},
                       {"date", date},
                       {"category", "Varie"},
                       {"description", "x"},
                       {"amount", amount},
                       {"charged_to", charged_to}});
    }

    void contract(std::int64_t pid, const std::string& start, const std::string& end) {
        insert(store_, "owner_contracts",
               {{"property_id", pid},
                {"owner_name", "Rossi"},
                {"start_date", start},
                {"end_date", end}});
    }

    void global(const std::string& column, const Value& v) {
        store_.run("UPDATE settings SET " + column + " = ? WHERE id = 1", {v});
    }

  private:
    TempDir dir_;
    Store store_;
};

}  // namespace rr::test
