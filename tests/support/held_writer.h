// A second, independent connection that takes the write lock of a file and
// holds it for a while, as another program's write transaction would.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

namespace rr::test {

class HeldWriter {
  public:
    // Takes the lock now (before the constructor returns), runs sql inside
    // the transaction and commits after hold.
    HeldWriter(const std::filesystem::path& file, std::chrono::milliseconds hold,
               const std::string& sql = "") {
        begin(file, sql);
        thread_ = std::thread([this, hold] {
            std::this_thread::sleep_for(hold);
            exec("COMMIT");
        });
    }
    // Takes the lock now and runs sql, and holds it until commit() (or the
    // end of the object): for a test whose other side must run while the
    // lock is held, however slow the machine.
    HeldWriter(const std::filesystem::path& file, const std::string& sql) {
        begin(file, sql);
        open_ = true;
    }
    ~HeldWriter() {
        if (thread_.joinable()) thread_.join();
        if (open_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    void commit() {
        if (!open_) return;
        open_ = false;
        exec("COMMIT");
    }
    HeldWriter(const HeldWriter&) = delete;
    HeldWriter& operator=(const HeldWriter&) = delete;

    void wait() {
        if (thread_.joinable()) thread_.join();
    }

  private:
    void begin(const std::filesystem::path& file, const std::string& sql) {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("open");
        exec("BEGIN IMMEDIATE");
        if (!sql.empty()) exec(sql.c_str());
    }
    void exec(const char* sql) {
        char* err = nullptr;
        int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
        std::string msg = err ? err : "";
        sqlite3_free(err);
        if (rc != SQLITE_OK) throw std::runtime_error(std::string(sql) + ": " + msg);
    }

    sqlite3* db_ = nullptr;
    std::thread thread_;
    bool open_ = false;  // held until commit()
};

}  // namespace rr::test
