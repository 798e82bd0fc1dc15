// The `totals` process against the physical limit: a raw read of every cell
// a load reads, through SQLite alone on a connection of its own, in the same
// run (target: at most 1.3 at 100,000 bookings), and its peak memory. The
// raw read is timed twice: in this process, and as a small program of its
// own (rr_bench_home --raw-read), which pays a start as the command does.
// Arg: bookings in the file (10,000, 100,000, 1,000,000).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench_data.h"
#include "store/store.h"

namespace fs = std::filesystem;

namespace {

rr::bench::FilledHome& home(int bookings) {
    static std::map<int, std::unique_ptr<rr::bench::FilledHome>> homes;
    auto& h = homes[bookings];
    if (!h) h = std::make_unique<rr::bench::FilledHome>("rr_totals_bench_", bookings, true);
    return *h;
}

void BM_TotalsAgainstRawRead(benchmark::State& state) {
    rr::bench::FilledHome& h = home(static_cast<int>(state.range(0)));
    // The file in the page cache for both.
    rr::bench::run_seconds(h.path(), {"totals"});
    rr::bench::raw_read(h.file());
    const std::string raw_program =
        (fs::read_symlink("/proc/self/exe").parent_path() / "rr_bench_home").string() +
        " --raw-read '" + h.path().string() + "' > /dev/null";
    double command = 0, raw = 0, raw_process = 0;
    long peak = 0;
    for (auto _ : state) {
        const rr::bench::RunFigures t = rr::bench::run_program(h.path(), {"totals"});
        const auto start = std::chrono::steady_clock::now();
        const std::int64_t sink = rr::bench::raw_read(h.file());
        const double r =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const auto started = std::chrono::steady_clock::now();
        const int rc = std::system(raw_program.c_str());
        raw_process +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (t.seconds < 0 || sink < 0 || rc != 0) {
            state.SkipWithError("the program or the raw read failed");
            return;
        }
        benchmark::DoNotOptimize(sink);
        command += t.seconds;
        raw += r;
        peak = std::max(peak, t.peak_kib);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["totals_ms"] = command / n * 1000;
    state.counters["raw_read_ms"] = raw / n * 1000;
    state.counters["raw_program_ms"] = raw_process / n * 1000;
    state.counters["totals_over_raw_read"] = command / raw;  // target: at most 1.3 at 100,000
    state.counters["totals_over_raw_program"] = command / raw_process;
    state.counters["totals_peak_MiB"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(BM_TotalsAgainstRawRead)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

// What every headless command pays before it reads a row: `totals` on an
// empty file against `--version`, which opens nothing.
void BM_StartOnEmptyFile(benchmark::State& state) {
    static const fs::path empty = rr::bench::fresh_dir("rr_totals_empty_");
    rr::bench::run_seconds(empty, {"totals"});
    double command = 0, bare = 0;
    for (auto _ : state) {
        const double t = rr::bench::run_seconds(empty, {"totals"});
        const double v = rr::bench::run_seconds(empty, {"--version"});
        if (t < 0 || v < 0) {
            state.SkipWithError("the program failed");
            return;
        }
        command += t;
        bare += v;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["totals_ms"] = command / n * 1000;
    state.counters["version_ms"] = bare / n * 1000;
    state.counters["start_cost_ms"] = (command - bare) / n * 1000;
}
BENCHMARK(BM_StartOnEmptyFile)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
