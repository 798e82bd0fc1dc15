// Peak memory of the headless `bookings` command against `totals` on the same
// large file: the list is written as it goes, so it should cost little more
// than the snapshot both commands load. Each iteration runs the real program
// and reads its peak resident size from the kernel (as /usr/bin/time -v does).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/dates.h"
#include "bench_data.h"
#include "store/store.h"

namespace fs = std::filesystem;

namespace {

class CliHome {
  public:
    CliHome() {
        home_ = rr::bench::fresh_dir("rr_cli_bench_");
        // Filled by a child process: the kernel counts the resident size of
        // this process at fork time into each measured run's peak, so it
        // must stay small.
        pid_t pid = ::fork();
        if (pid == 0) {
            fill();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    }
    ~CliHome() {
        std::error_code ec;
        fs::remove_all(home_, ec);
    }
    const fs::path& path() const { return home_; }

  private:
    void fill() {
        rr::Store s(home_ / "Varnolt" / "Rorora Rovorez" / "rorora_rovorez.db");
        rr::bench::fill(s);
    }

    fs::path home_;
};

CliHome& home() {
    static CliHome h;
    return h;
}

// Runs the program with one subcommand, stdout to /dev/null; peak resident
// size in KiB, or -1 when it failed.
long peak_kib(const char* command) {
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("LOCALAPPDATA", home().path().c_str(), 1);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        std::string exe = rr::bench::program().string();
        ::execl(exe.c_str(), exe.c_str(), command, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage use{};
    if (::wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return use.ru_maxrss;
}

void BM_CliPeakMemory(benchmark::State& state) {
    home();
    long totals = 0, bookings = 0;
    for (auto _ : state) {
        totals = peak_kib("totals");
        bookings = peak_kib("bookings");
        if (totals <= 0 || bookings <= 0) {
            state.SkipWithError("the program failed");
            return;
        }
    }
    state.counters["totals_MiB"] = static_cast<double>(totals) / 1024.0;
    state.counters["bookings_MiB"] = static_cast<double>(bookings) / 1024.0;
    // Target: at most 1.5.
    state.counters["bookings_over_totals"] =
        static_cast<double>(bookings) / static_cast<double>(totals);
}
BENCHMARK(BM_CliPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
