// The window's start on a large file, offscreen, against a snapshot load of
// the same file in the same run: the window painted before its data (target:
// within 150 ms whatever the size), then painted with its data (target: at
// most 1.2 x the load), and the start that loads first for comparison.
// Arg: bookings in the file (100,000, 1,000,000).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/app.h"
#include "app/session.h"
#include "bench_data.h"
#include "model/snapshot.h"
#include "store/backup.h"
#include "store/store.h"
#include "ui/frame/style.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

rr::bench::FilledHome& sized(int bookings) {
    static std::map<int, std::unique_ptr<rr::bench::FilledHome>> files;
    auto& f = files[bookings];
    if (!f) f = std::make_unique<rr::bench::FilledHome>("rr_first_paint_bench_", bookings, true);
    return *f;
}

// A local folder and a day whose copy is already made: the start's own
// work is the same in every run.
rr::StartEnv env() { return {rr::Date{2026, 3, 2}, 0xEF53}; }

double snapshot_load(const fs::path& file) {
    const auto t = Clock::now();
    rr::Store s(file);
    const rr::Snapshot snap = rr::Snapshot::load(s);
    benchmark::DoNotOptimize(snap.bookings.size());
    return since(t);
}

void BM_FirstPaint(benchmark::State& state) {
    const fs::path file = sized(static_cast<int>(state.range(0))).file();
    {
        // The day's copy, and the file in the page cache.
        rr::Session warm(file, env());
        if (!warm.open(rr::App::FirstLoad::later) || !warm.wait_first_load()) {
            state.SkipWithError("the window did not start");
            return;
        }
    }
    double load = 0, empty = 0, full = 0, before = 0;
    for (auto _ : state) {
        load += snapshot_load(file);

        auto t = Clock::now();
        {
            rr::Session w(file, env());
            if (!w.open(rr::App::FirstLoad::later)) {
                state.SkipWithError("the window did not start");
                return;
            }
            w.window()->show();
            w.window()->repaint();
            empty += since(t);
            if (!w.wait_first_load()) {
                state.SkipWithError("the first load failed");
                return;
            }
            w.window()->repaint();
            full += since(t);
        }

        // As the start was: the data first, then the window.
        t = Clock::now();
        {
            rr::Session w(file, env());
            if (!w.open()) {
                state.SkipWithError("the window did not start");
                return;
            }
            w.window()->show();
            w.window()->repaint();
            before += since(t);
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["snapshot_load_ms"] = load / n * 1000;
    state.counters["window_painted_ms"] = empty / n * 1000;  // target: at most 150
    state.counters["with_data_ms"] = full / n * 1000;
    state.counters["with_data_over_load"] = full / load;  // target: at most 1.2
    state.counters["load_first_ms"] = before / n * 1000;
    state.counters["load_first_over_load"] = before / load;
}
BENCHMARK(BM_FirstPaint)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    rr::style::apply(qapp);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
