// Finding the overlapping bookings, against what it rides on: the `overlaps`
// process against the `totals` process on the same large file (target: at
// most 1.3), and the pairs of a snapshot against loading that snapshot, as a
// window refresh pays both (target: at most 0.05).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "bench_data.h"
#include "model/overlaps.h"
#include "model/snapshot.h"
#include "store/store.h"

namespace {

rr::bench::FilledHome& home() {
    static rr::bench::FilledHome h("rr_overlaps_bench_");
    return h;
}

void BM_OverlapsProcessAgainstTotals(benchmark::State& state) {
    home();
    rr::bench::run_seconds(home().path(), {"totals"});  // the file in the page cache for both
    double totals = 0, overlaps = 0;
    for (auto _ : state) {
        const double t = rr::bench::run_seconds(home().path(), {"totals"});
        const double o = rr::bench::run_seconds(home().path(), {"overlaps"});
        if (t < 0 || o < 0) {
            state.SkipWithError("the program failed");
            return;
        }
        totals += t;
        overlaps += o;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["totals_ms"] = totals / n * 1000;
    state.counters["overlaps_ms"] = overlaps / n * 1000;
    state.counters["overlaps_over_totals"] = overlaps / totals;  // target: at most 1.3
}
BENCHMARK(BM_OverlapsProcessAgainstTotals)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PairsAgainstSnapshotLoad(benchmark::State& state) {
    rr::Store s(home().file());
    double load = 0, find = 0;
    std::size_t pairs = 0, dates = 0, unchecked = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        rr::Snapshot snap = rr::Snapshot::load(s);
        const auto t1 = std::chrono::steady_clock::now();
        const rr::OverlapReport& r = snap.overlaps();
        const auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(r.unchecked);
        pairs = r.pairs.size();
        dates = r.dates.size();
        unchecked = r.unchecked;
        load += std::chrono::duration<double>(t1 - t0).count();
        find += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_ms"] = load / n * 1000;
    state.counters["pairs_ms"] = find / n * 1000;
    state.counters["pairs_over_load"] = find / load;  // target: at most 0.05
    state.counters["pairs"] = static_cast<double>(pairs);
    state.counters["dates"] = static_cast<double>(dates);
    state.counters["unchecked"] = static_cast<double>(unchecked);
}
BENCHMARK(BM_PairsAgainstSnapshotLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

// The light read a synchronisation pays before and after its writes.
void BM_OverlapKeysOfTheStore(benchmark::State& state) {
    rr::Store s(home().file());
    for (auto _ : state) benchmark::DoNotOptimize(rr::overlap_keys(s).size());
}
BENCHMARK(BM_OverlapKeysOfTheStore)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

namespace {

// The sort and sweep alone, on the stays of the data set.
void BM_SweepAlone(benchmark::State& state) {
    rr::Store s(home().file());
    rr::Snapshot snap = rr::Snapshot::load(s);
    std::vector<rr::Stay> stays;
    for (const rr::BookingRec& b : snap.bookings)
        if (!b.cancelled && b.imm && b.checkin_date && b.checkout_date &&
            *b.checkout_date > *b.checkin_date)
            stays.push_back({b.id, *b.property_id, *b.checkin_date, *b.checkout_date, 0});
    std::size_t pairs = 0;
    for (auto _ : state) {
        std::vector<rr::Stay> copy = stays;
        pairs = rr::sweep_overlaps(copy).size();
        benchmark::DoNotOptimize(pairs);
    }
    state.counters["pairs"] = static_cast<double>(pairs);
}
BENCHMARK(BM_SweepAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
