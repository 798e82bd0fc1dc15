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
#include "bench_data.h"
#include "model/snapshot.h"
#include "model/totals.h"
#include "store/store.h"

namespace fs = std::filesystem;

namespace {

class BenchDb {
  public:
    BenchDb() {
        dir_ = rr::bench::fresh_dir("rr_bench_");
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
    void fill() { rr::bench::fill(*store_); }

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
