// File imports into the full data set (200 apartments, 100,000 bookings):
// 20,000 and 200,000 CSV rows, 10,000 and 20,000 iCalendar events (the most
// a calendar may hold, ICAL_MAX_EVENTS), written in batches. Each is set against a plain loop that makes the same inserts
// with one prepared statement in one transaction, in WAL with
// synchronous=NORMAL (target: at most 1.5); the loop parses nothing, so it
// is a stricter reference than a script reading the file would be.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/dates.h"
#include "bench_data.h"
#include "files/file_import.h"
#include "files/ical_import.h"
#include "store/store.h"

namespace fs = std::filesystem;

namespace {

struct Row {
    int apartment;
    std::string id, checkin, checkout, guest, platform;
    double gross;
};

std::vector<Row> rows(int n, const char* prefix) {
    std::vector<Row> out;
    for (int i = 0; i < n; ++i) {
        std::int64_t start = rr::parse_date("2031-01-01")->serial() + i / 200 * 5;
        out.push_back({1 + i % rr::bench::PROPERTIES, prefix + std::to_string(i),
                       rr::iso_date(rr::date_of_serial(start)),
                       rr::iso_date(rr::date_of_serial(start + 3)), "Ospite " + std::to_string(i),
                       i % 2 ? "Airbnb" : "Booking", 120.0 + i % 900});
    }
    return out;
}

class ImportDb {
  public:
    ImportDb() {
        dir_ = rr::bench::fresh_dir("rr_import_bench_");
        rr::Store s(dir_ / "pristine.db");
        rr::bench::fill(s);
    }
    ~ImportDb() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path work() const { return dir_ / "work.db"; }
    fs::path file(const char* name) const { return dir_ / name; }
    void reset() const {
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::error_code ec;
            fs::remove(work().string() + suffix, ec);
        }
        fs::copy_file(dir_ / "pristine.db", work());
    }

  private:
    fs::path dir_;
};

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// The reference: the rows inserted with one statement, in one transaction.
double plain_loop(const fs::path& file, const std::vector<Row>& data, const char* source) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("open");
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=NORMAL");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, "
                       "gross, clean_income, platform_pct, pm_pct, cedolare_pct, manual_platform, "
                       "manual_pm, clean_cost, extra, notes, created, guests, external_id, "
                       "external_source, last_synced_at) VALUES (?, ?, ?, ?, ?, ?, 0, 15, 20, "
                       "21, 0, 0, 50, 0, ?, ?, 1, ?, ?, ?)",
                       -1, &st, nullptr);
    std::string notes = std::string("Importata da ") + source, created = rr::iso_date(rr::today());
    auto t0 = std::chrono::steady_clock::now();
    exec(db, "BEGIN IMMEDIATE");
    for (const Row& r : data) {
        auto text = [&](int i, const std::string& v) {
            sqlite3_bind_text(st, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        };
        std::string stamp = rr::now_iso();
        sqlite3_bind_int(st, 1, r.apartment);
        text(2, r.platform);
        text(3, r.guest);
        text(4, r.checkin);
        text(5, r.checkout);
        sqlite3_bind_double(st, 6, r.gross);
        text(7, notes);
        text(8, created);
        text(9, r.id);
        text(10, source);
        text(11, stamp);
        if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
        sqlite3_reset(st);
    }
    exec(db, "COMMIT");
    double t = seconds_since(t0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return t;
}

// The import on a fresh copy of the data set, then the plain loop on another.
void measure(benchmark::State& state, const ImportDb& db, const std::vector<Row>& data,
             const char* source, const std::function<rr::FileImportResult(rr::Store&)>& import) {
    double took = 0, plain = 0;
    for (auto _ : state) {
        db.reset();
        {
            rr::Store s(db.work());
            auto t0 = std::chrono::steady_clock::now();
            rr::FileImportResult r = import(s);
            took = seconds_since(t0);
            if (!r.ok || r.count != static_cast<std::int64_t>(data.size())) {
                state.SkipWithError(("unexpected outcome: " + r.notice.text).c_str());
                return;
            }
        }
        db.reset();
        plain = plain_loop(db.work(), data, source);
        state.SetIterationTime(took);
    }
    state.counters["import_s"] = took;
    state.counters["plain_s"] = plain;
    state.counters["ratio"] = took / plain;
}

void BM_ImportCsv(benchmark::State& state) {
    ImportDb db;
    std::vector<Row> data = rows(static_cast<int>(state.range(0)), "csv-bench-");
    {
        std::ofstream out(db.file("prenotazioni.csv"));
        out << "id;immobile;checkin;checkout;ospite;piattaforma;lordo\n";
        for (const Row& r : data)
            out << r.id << ";Appartamento " << r.apartment << ";" << r.checkin << ";" << r.checkout
                << ";" << r.guest << ";" << r.platform << ";" << r.gross << "\n";
    }
    measure(state, db, data, "CSV",
            [&](rr::Store& s) { return rr::channel_import_csv(s, db.file("prenotazioni.csv")); });
}
BENCHMARK(BM_ImportCsv)
    ->Arg(20'000)
    ->Arg(200'000)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// A spreadsheet with no booking-number column: each row is known by its
// content.
void BM_ImportCsvWithoutIds20000(benchmark::State& state) {
    ImportDb db;
    std::vector<Row> data = rows(20'000, "csv-bench-");
    {
        std::ofstream out(db.file("senza_codici.csv"));
        out << "immobile;checkin;checkout;ospite;piattaforma;lordo\n";
        for (const Row& r : data)
            out << "Appartamento " << r.apartment << ";" << r.checkin << ";" << r.checkout << ";"
                << r.guest << ";" << r.platform << ";" << r.gross << "\n";
    }
    measure(state, db, data, "CSV",
            [&](rr::Store& s) { return rr::channel_import_csv(s, db.file("senza_codici.csv")); });
}
BENCHMARK(BM_ImportCsvWithoutIds20000)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

// The window's way: the plan and its preview (nothing written), then the
// import with that plan, which reads the file whole once more first.
void BM_PreviewAndImportCsv20000(benchmark::State& state) {
    ImportDb db;
    std::vector<Row> data = rows(20'000, "csv-bench-");
    const fs::path file = db.file("prenotazioni.csv");
    {
        std::ofstream out(file);
        out << "Confirmation code,Status,Guest name,Start date,End date,Listing,Earnings\n";
        for (const Row& r : data) {
            const rr::Date in = *rr::parse_date(r.checkin), out_d = *rr::parse_date(r.checkout);
            out << r.id << ",Confirmed," << r.guest << "," << in.month << "/" << in.day << "/"
                << in.year << "," << out_d.month << "/" << out_d.day << "/" << out_d.year
                << ",Appartamento " << r.apartment << ",\"\xE2\x82\xAC" << r.gross << ".00\"\n";
        }
    }
    double preview = 0;
    measure(state, db, data, "CSV", [&](rr::Store& s) {
        auto t0 = std::chrono::steady_clock::now();
        rr::CsvPlan plan = rr::csv_plan_file(file);
        rr::CsvPreview p = rr::csv_preview(s, file, plan);
        preview = seconds_since(t0);
        if (p.stored != static_cast<std::int64_t>(data.size())) throw std::runtime_error("preview");
        return rr::channel_import_csv(s, file, plan);
    });
    state.counters["preview_s"] = preview;
}
BENCHMARK(BM_PreviewAndImportCsv20000)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

void BM_ImportIcal(benchmark::State& state) {
    ImportDb db;
    std::vector<Row> data = rows(static_cast<int>(state.range(0)), "ical-bench-");
    for (Row& r : data) {
        r.apartment = 7;
        r.platform = "iCal";
        r.gross = 0;
    }
    {
        std::ofstream out(db.file("calendario.ics"));
        out << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
        for (const Row& r : data) {
            auto compact = [](std::string d) {
                d.erase(4, 1);
                d.erase(6, 1);
                return d;
            };
            out << "BEGIN:VEVENT\r\nUID:" << r.id << "\r\nDTSTART;VALUE=DATE:" << compact(r.checkin)
                << "\r\nDTEND;VALUE=DATE:" << compact(r.checkout) << "\r\nSUMMARY:" << r.guest
                << "\r\nEND:VEVENT\r\n";
        }
        out << "END:VCALENDAR\r\n";
    }
    measure(state, db, data, "iCal", [&](rr::Store& s) {
        return rr::channel_import_ical(s, db.file("calendario.ics"), "Appartamento 7");
    });
}
BENCHMARK(BM_ImportIcal)
    ->Arg(10'000)
    ->Arg(static_cast<std::int64_t>(rr::ICAL_MAX_EVENTS))
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The same files through the program's own command against the plain
// Python loop of bench/tools/plain_import.py, both as processes on fresh
// copies of the data set (target: at most 1.5).
class ImportHome {
  public:
    ImportHome() : home_(rr::bench::fresh_dir("rr_import_home_")) {
        rr::Store s(home_ / "pristine.db");
        rr::bench::fill(s);
    }
    ~ImportHome() {
        std::error_code ec;
        fs::remove_all(home_, ec);
    }
    const fs::path& path() const { return home_; }
    fs::path db() const { return home_ / "Varnolt" / "Rorora Rovorez" / "rorora_rovorez.db"; }
    void reset() const {
        fs::create_directories(db().parent_path());
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::error_code ec;
            fs::remove(db().string() + suffix, ec);
        }
        fs::copy_file(home_ / "pristine.db", db());
    }

  private:
    fs::path home_;
};

double python_seconds(const std::vector<std::string>& args) {
    std::string command = "python3 " RR_SOURCE_DIR "/bench/tools/plain_import.py";
    for (const std::string& a : args) command += " '" + a + "'";
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    return seconds_since(t0);
}

void against_python(benchmark::State& state, const ImportHome& home,
                    const std::vector<std::string>& command,
                    const std::vector<std::string>& python) {
    double took = 0, plain = 0;
    for (auto _ : state) {
        home.reset();
        const double t = rr::bench::run_seconds(home.path(), command);
        home.reset();
        std::vector<std::string> args = {home.db().string()};
        args.insert(args.end(), python.begin(), python.end());
        const double p = python_seconds(args);
        if (t < 0 || p < 0) {
            state.SkipWithError("the program or the Python loop failed");
            return;
        }
        took += t;
        plain += p;
        state.SetIterationTime(t);
    }
    state.counters["import_s"] = took / static_cast<double>(state.iterations());
    state.counters["python_s"] = plain / static_cast<double>(state.iterations());
    state.counters["ratio"] = took / plain;  // target: at most 1.5
}

void BM_ImportCsvAgainstPython(benchmark::State& state) {
    ImportHome home;
    const std::vector<Row> data = rows(static_cast<int>(state.range(0)), "csv-bench-");
    const fs::path file = home.path() / "prenotazioni.csv";
    {
        std::ofstream out(file);
        out << "id;immobile;checkin;checkout;ospite;piattaforma;lordo\n";
        for (const Row& r : data)
            out << r.id << ";Appartamento " << r.apartment << ";" << r.checkin << ";" << r.checkout
                << ";" << r.guest << ";" << r.platform << ";" << r.gross << "\n";
    }
    against_python(state, home, {"import", "csv", file.string()}, {"csv", file.string()});
}
BENCHMARK(BM_ImportCsvAgainstPython)
    ->Arg(20'000)
    ->Arg(200'000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_ImportIcalAgainstPython(benchmark::State& state) {
    ImportHome home;
    const std::vector<Row> data = rows(static_cast<int>(state.range(0)), "ical-bench-");
    const fs::path file = home.path() / "calendario.ics";
    {
        std::ofstream out(file);
        out << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
        for (const Row& r : data) {
            auto compact = [](std::string d) {
                d.erase(4, 1);
                d.erase(6, 1);
                return d;
            };
            out << "BEGIN:VEVENT\r\nUID:" << r.id << "\r\nDTSTART;VALUE=DATE:" << compact(r.checkin)
                << "\r\nDTEND;VALUE=DATE:" << compact(r.checkout) << "\r\nSUMMARY:" << r.guest
                << "\r\nEND:VEVENT\r\n";
        }
        out << "END:VCALENDAR\r\n";
    }
    against_python(state, home, {"import", "ical", file.string(), "--property", "Appartamento 7"},
                   {"ical", file.string(), "7"});
}
BENCHMARK(BM_ImportIcalAgainstPython)
    ->Arg(10'000)
    ->Arg(static_cast<std::int64_t>(rr::ICAL_MAX_EVENTS))
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
