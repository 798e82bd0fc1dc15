// How long one refresh of the period views takes on a large file, against a
// bare read of the bookings and expenses, and a snapshot load against a raw
// read of the same rows through SQLite alone.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/dates.h"
#include "base/names.h"
#include "model/snapshot.h"
#include "model/totals.h"
#include "store/store.h"

namespace fs = std::filesystem;

namespace {

constexpr int PROPERTIES = 200;
constexpr int BOOKINGS = 100'000;
constexpr int EXPENSES = 20'000;

std::string two(int v) {
    std::string s = std::to_string(v);
    if (s.size() < 2) s.insert(s.begin(), '0');
    return s;
}

class BenchDb {
  public:
    BenchDb() {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("rr_bench_" + std::to_string(rd()));
        fs::create_directories(dir_);
        store_ = std::make_unique<rr::Store>(dir_ / "bench.db");
        fill();
    }
    ~BenchDb() {
        store_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    rr::Store& store() { return *store_; }

  private:
    void fill() {
        rr::Store& s = *store_;
        std::mt19937 rng(20240301);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        const char* modes[] = {"percentage", "fixed_monthly", "fixed_booking",
                               "percentage_fixed_monthly", "percentage_fixed_booking"};
        const char* bases[] = {"gross_after_tax", "minus_platform", "minus_cedolare", "minus_both"};
        const int year = rr::today().year;

        std::vector<rr::Params> props, own, contracts;
        for (int i = 1; i <= PROPERTIES; ++i) {
            props.push_back({i, "Appartamento " + std::to_string(i),
                             "Via Roma " + std::to_string(i), "Proprietario", "Roma"});
            if (i % 4 != 0)
                own.push_back({i, 15, 15 + i % 3, 14, 10 + i % 15, 21, i % 3 * 20.0, 1.5 + i % 3,
                               i % 3 == 0 ? 7 : 0, modes[i % 5], bases[i % 4], 50.0 + i,
                               10.0 + i % 7});
            if (i % 2 == 0)
                contracts.push_back(
                    {i, "Proprietario",
                     std::to_string(year - 1) + "-0" + std::to_string(1 + i % 9) + "-15",
                     i % 6 == 0 ? std::to_string(year) + "-10-10" : ""});
        }
        s.run_many("INSERT INTO properties (id, name, address, owner, city) VALUES (?, ?, ?, ?, ?)",
                   props);
        s.run_many(
            "INSERT INTO property_settings (property_id, platform, booking_platform,"
            " airbnb_platform, pm, cedolare, cleaning, city_tax_pppn, tax_max_nights, pm_mode,"
            " pm_basis, pm_fixed_monthly, pm_fixed_booking)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            own);
        s.run_many(
            "INSERT INTO owner_contracts (property_id, owner_name, start_date, end_date)"
            " VALUES (?, ?, ?, ?)",
            contracts);

        const char* platforms[] = {"Airbnb", "Booking.com", "Vrbo", "Diretto"};
        const char* statuses[] = {"Cancelled", "declined", "TRASH"};
        std::vector<rr::Params> bookings;
        bookings.reserve(BOOKINGS);
        for (int i = 0; i < BOOKINGS; ++i) {
            int y = year - 9 + pick(10), m = 1 + pick(12), d = 1 + pick(28);
            int nights = 1 + pick(10);
            int d2 = d + nights > 28 ? 28 : d + nights;
            std::string ci, co;
            int kind = pick(100);
            if (kind == 0) {
                ci = "";
            } else if (kind == 1) {
                ci = "presto";
            } else if (kind < 50) {
                ci = std::to_string(y) + "-" + two(m) + "-" + two(d);
                co = std::to_string(y) + "-" + two(m) + "-" + two(d2);
            } else {
                ci = two(d) + "/" + two(m) + "/" + std::to_string(y);
                co = two(d2) + "/" + two(m) + "/" + std::to_string(y);
            }
            rr::Value status = pick(100) < 3 ? rr::Value(statuses[pick(3)]) : rr::Value();
            bool manual = pick(100) < 2;
            bookings.push_back({1 + pick(PROPERTIES + 2), platforms[pick(4)],
                                "Ospite " + std::to_string(i), ci, co, 80.0 + pick(2000) / 1.7,
                                manual ? 25.0 : 0.0, manual ? 40.0 : 0.0, pick(5) * 5.0, pick(4),
                                pick(2), pick(2), pick(3), 1 + pick(4), pick(20) == 0 ? 12.5 : 0.0,
                                status});
        }
        s.run_many(
            "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross,"
            " manual_platform, manual_pm, extra, adults_taxable, minors_taxable, minors_exempt,"
            " other_exempt, guests, city_tax, external_status)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            bookings);

        std::vector<rr::Params> expenses;
        expenses.reserve(EXPENSES);
        for (int i = 0; i < EXPENSES; ++i) {
            int y = year - 9 + pick(10), m = 1 + pick(12), d = 1 + pick(28);
            rr::Value pid = pick(10) == 0 ? rr::Value() : rr::Value(1 + pick(PROPERTIES));
            expenses.push_back({pid, std::to_string(y) + "-" + two(m) + "-" + two(d), "Pulizie",
                                "Spesa " + std::to_string(i), 5.0 + pick(500) / 3.0,
                                i % 3 == 0 ? "pm" : "owner"});
        }
        s.run_many(
            "INSERT INTO expenses (property_id, date, category, description, amount, charged_to)"
            " VALUES (?, ?, ?, ?, ?, ?)",
            expenses);
    }

    fs::path dir_;
    std::unique_ptr<rr::Store> store_;
};

BenchDb& db() {
    static BenchDb instance;
    return instance;
}

// Everything one refresh computes for the booking list, its monthly summary,
// the dashboard, the property-manager table and the report.
void BM_FullRefresh(benchmark::State& state) {
    rr::Store& s = db().store();
    for (auto _ : state) {
        rr::Snapshot snap = rr::Snapshot::load(s);
        const std::string year = std::to_string(snap.today.year);
        double sink = 0;

        auto list = rr::filtered_bookings(snap, {rr::ALL, rr::ALL_MONTHS, year});
        for (const auto* b : list) sink += b->figures.net;
        for (int m = 1; m <= 12; ++m) {
            rr::PeriodFilter f{rr::ALL, std::to_string(m), year};
            if (!rr::filtered_bookings(snap, f).empty()) sink += rr::totals(snap, f).final;
        }

        sink += rr::totals(snap, {rr::ALL, rr::ALL_MONTHS, year}).final;
        for (int m = 1; m <= 12; ++m) {
            rr::PeriodFilter f{rr::ALL, std::to_string(m), year};
            sink += static_cast<double>(rr::filtered_bookings(snap, f).size());
            sink += rr::totals(snap, f).final;
        }

        for (const auto& [name, id] : snap.prop_map.entries())
            sink += rr::totals(snap, {name, rr::ALL_MONTHS, year}).pm_final;

        sink += rr::totals(snap, {rr::ALL, rr::ALL_MONTHS, year}).final;
        sink += rr::totals(snap, {}).final;
        benchmark::DoNotOptimize(sink);
    }
}
BENCHMARK(BM_FullRefresh)->Unit(benchmark::kMillisecond);

// The one read of the store that a refresh starts with.
void BM_SnapshotLoad(benchmark::State& state) {
    rr::Store& s = db().store();
    for (auto _ : state) benchmark::DoNotOptimize(rr::Snapshot::load(s));
}
BENCHMARK(BM_SnapshotLoad)->Unit(benchmark::kMillisecond);

// Only reads every booking and expense row through the store.
void BM_BareScan(benchmark::State& state) {
    rr::Store& s = db().store();
    for (auto _ : state) {
        std::size_t rows = 0;
        s.each("SELECT * FROM bookings", {}, [&](const rr::Cursor&) { ++rows; });
        s.each("SELECT * FROM expenses", {}, [&](const rr::Cursor&) { ++rows; });
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_BareScan)->Unit(benchmark::kMillisecond);

// The reference for a snapshot load: the rows and columns that it reads,
// through the SQLite C API on a connection of its own, each value fetched
// by its type and nothing done with it.
void BM_RawRead(benchmark::State& state) {
    const std::string file = db().store().file().string();
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(raw));
        sqlite3_close(raw);
        return;
    }
    const char* queries[] = {
        "SELECT * FROM properties ORDER BY name",
        "SELECT * FROM settings WHERE id = 1",
        "SELECT * FROM property_settings",
        "SELECT * FROM owner_contracts",
        "SELECT id, property_id, platform, guest, checkin, checkout, gross, extra,"
        " adults_taxable, minors_taxable, minors_exempt, other_exempt, guests, city_tax,"
        " manual_platform, manual_pm, external_status FROM bookings ORDER BY id",
        "SELECT id, property_id, date, category, description, amount, charged_to"
        " FROM expenses ORDER BY id",
    };
    for (auto _ : state) {
        std::int64_t sink = 0;
        for (const char* sql : queries) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(raw, sql, -1, &st, nullptr);
            const int n = sqlite3_column_count(st);
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int i = 0; i < n; ++i) {
                    switch (sqlite3_column_type(st, i)) {
                        case SQLITE_INTEGER:
                            sink += sqlite3_column_int64(st, i);
                            break;
                        case SQLITE_FLOAT:
                            sink += static_cast<std::int64_t>(sqlite3_column_double(st, i));
                            break;
                        case SQLITE_NULL:
                            break;
                        default:
                            sink += reinterpret_cast<std::intptr_t>(sqlite3_column_text(st, i)) & 1;
                            sink += sqlite3_column_bytes(st, i);
                    }
                }
            }
            sqlite3_finalize(st);
        }
        benchmark::DoNotOptimize(sink);
    }
    sqlite3_close(raw);
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
