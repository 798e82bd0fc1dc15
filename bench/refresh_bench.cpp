// How long one refresh of the period views takes on a large file, against a
// bare read of the bookings and expenses, and a snapshot load against a raw
// read of the same rows through SQLite alone.
#include <benchmark/benchmark.h>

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
    const fs::path file = db().store().file();
    for (auto _ : state) {
        const std::int64_t sink = rr::bench::raw_read(file);
        if (sink < 0) {
            state.SkipWithError("the raw read failed");
            return;
        }
        benchmark::DoNotOptimize(sink);
    }
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
