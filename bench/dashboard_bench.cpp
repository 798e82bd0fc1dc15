// What a change of the dashboard's filters costs with the data unchanged (the
// snapshot in hand is reused), against loading a snapshot; and the rows of the
// property-manager and report tabs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/dates.h"
#include "base/names.h"
#include "bench_data.h"
#include "model/dashboard_rows.h"
#include "model/pm_rows.h"
#include "model/report_rows.h"
#include "model/snapshot.h"
#include "store/store.h"

namespace fs = std::filesystem;

namespace {

class DashDb {
  public:
    DashDb() {
        dir_ = rr::bench::fresh_dir("rr_dash_bench_");
        store_ = std::make_unique<rr::Store>(dir_ / "bench.db");
        fill();
        snap_ = std::make_shared<const rr::Snapshot>(rr::Snapshot::load(*store_));
    }
    ~DashDb() {
        snap_.reset();
        store_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    rr::Store& store() { return *store_; }
    const rr::Snapshot& snap() const { return *snap_; }

  private:
    void fill() { rr::bench::fill(*store_); }

    fs::path dir_;
    std::unique_ptr<rr::Store> store_;
    std::shared_ptr<const rr::Snapshot> snap_;
};

DashDb& dash_db() {
    static DashDb instance;
    return instance;
}

// The reference: one load of the store into a snapshot.
void BM_DashSnapshotLoad(benchmark::State& state) {
    rr::Store& s = dash_db().store();
    for (auto _ : state) benchmark::DoNotOptimize(rr::Snapshot::load(s));
}
BENCHMARK(BM_DashSnapshotLoad)->Unit(benchmark::kMillisecond);

// One change of the dashboard's apartment or period with the snapshot in
// hand: the period, the cards, the summary, the twelve months and the chart.
void BM_DashboardFilterChange(benchmark::State& state) {
    const rr::Snapshot& snap = dash_db().snap();
    const std::string year = std::to_string(snap.today.year);
    const std::vector<std::pair<std::string, rr::DashboardFields>> choices = {
        {rr::ALL, {rr::PERIOD_TOTAL, "3", year}},
        {rr::ALL, {rr::PERIOD_YEAR, "3", year}},
        {rr::ALL, {rr::PERIOD_MONTH, "3", year}},
        {"Appartamento 17", {rr::PERIOD_YEAR, "3", year}},
    };
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [prop, fields] = choices[i++ % choices.size()];
        benchmark::DoNotOptimize(rr::dashboard_view(snap, prop, fields));
    }
}
BENCHMARK(BM_DashboardFilterChange)->Unit(benchmark::kMillisecond);

// The property-manager rows of every apartment for one year.
void BM_PmRowsAllApartments(benchmark::State& state) {
    const rr::Snapshot& snap = dash_db().snap();
    const std::string year = std::to_string(snap.today.year);
    for (auto _ : state)
        benchmark::DoNotOptimize(rr::pm_rows(snap, {rr::ALL, rr::ALL_MONTHS, year}));
}
BENCHMARK(BM_PmRowsAllApartments)->Unit(benchmark::kMillisecond);

void BM_ReportRowsAllApartments(benchmark::State& state) {
    const rr::Snapshot& snap = dash_db().snap();
    const std::string year = std::to_string(snap.today.year);
    for (auto _ : state)
        benchmark::DoNotOptimize(rr::report_rows(snap, {rr::ALL, rr::ALL_MONTHS, year}));
}
BENCHMARK(BM_ReportRowsAllApartments)->Unit(benchmark::kMillisecond);

}  // namespace
