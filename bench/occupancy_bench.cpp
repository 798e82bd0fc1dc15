// Nights sold, occupancy, ADR and RevPAR against what they ride on: the
// `occupancy` process against the `totals` process on the same large file
// (target: at most 1.3), and a snapshot load with the occupancy figures a
// refresh draws (the dashboard's cards, one line per apartment of the
// property-manager table, the report's lines) against the bare load (target:
// at most 1.3).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/names.h"
#include "bench_data.h"
#include "model/dashboard_rows.h"
#include "model/occupancy.h"
#include "model/snapshot.h"
#include "model/totals.h"
#include "store/store.h"

namespace {

rr::bench::FilledHome& home() {
    static rr::bench::FilledHome h("rr_occupancy_bench_");
    return h;
}

// Arg 0: every year (every stay counted); 1: one month of the current year.
void BM_OccupancyProcessAgainstTotals(benchmark::State& state) {
    home();
    std::vector<std::string> period;
    if (state.range(0) == 1) period = {"--month", "3", "--year", std::to_string(rr::today().year)};
    std::vector<std::string> totals_args = {"totals"}, occupancy_args = {"occupancy"};
    totals_args.insert(totals_args.end(), period.begin(), period.end());
    occupancy_args.insert(occupancy_args.end(), period.begin(), period.end());
    rr::bench::run_seconds(home().path(), totals_args);  // the file in the page cache for both
    double totals = 0, occupancy = 0;
    for (auto _ : state) {
        const double t = rr::bench::run_seconds(home().path(), totals_args);
        const double o = rr::bench::run_seconds(home().path(), occupancy_args);
        if (t < 0 || o < 0) {
            state.SkipWithError("the program failed");
            return;
        }
        totals += t;
        occupancy += o;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["totals_ms"] = totals / n * 1000;
    state.counters["occupancy_ms"] = occupancy / n * 1000;
    state.counters["occupancy_over_totals"] = occupancy / totals;  // target: at most 1.3
}
BENCHMARK(BM_OccupancyProcessAgainstTotals)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// What a refresh adds for the new figures: the dashboard over every year
// (its cards, chart and last year's series), the property-manager and
// report lines of the current year for every apartment.
void BM_OccupancyAgainstSnapshotLoad(benchmark::State& state) {
    rr::Store s(home().file());
    double load = 0, figures = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        rr::Snapshot snap = rr::Snapshot::load(s);
        const auto t1 = std::chrono::steady_clock::now();
        const std::string year = std::to_string(snap.today.year);
        const rr::DashboardView v =
            rr::dashboard_view(snap, rr::ALL, {rr::PERIOD_TOTAL, "1", year});
        benchmark::DoNotOptimize(v.occupancy_cards.data());
        const rr::OccupancyReport pm =
            rr::occupancy(snap, rr::PeriodFilter{rr::ALL, rr::ALL_MONTHS, year});
        benchmark::DoNotOptimize(pm.properties.data());
        const rr::OccupancyReport report =
            rr::occupancy(snap, rr::PeriodFilter{rr::ALL, "3", year});
        benchmark::DoNotOptimize(report.total.nights_sold);
        const auto t2 = std::chrono::steady_clock::now();
        load += std::chrono::duration<double>(t1 - t0).count();
        figures += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_ms"] = load / n * 1000;
    state.counters["figures_ms"] = figures / n * 1000;
    state.counters["refresh_over_load"] = (load + figures) / load;  // target: at most 1.3
}
BENCHMARK(BM_OccupancyAgainstSnapshotLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

// The occupancy of every apartment over every year alone, on a loaded snapshot.
void BM_OccupancyAlone(benchmark::State& state) {
    rr::Store s(home().file());
    const rr::Snapshot snap = rr::Snapshot::load(s);
    for (auto _ : state)
        benchmark::DoNotOptimize(rr::occupancy(snap, rr::PeriodFilter{}).total.nights_sold);
}
BENCHMARK(BM_OccupancyAlone)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
