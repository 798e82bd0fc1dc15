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
#include "store/store.h"

namespace fs = std::filesystem;

namespace {

constexpr int PROPERTIES = 200;
constexpr int BOOKINGS = 100'000;
constexpr int EXPENSES = 20'000;

// The program next to this benchmark, or RR_BINARY.
fs::path program() {
    if (const char* p = std::getenv("RR_BINARY")) return p;
    return fs::read_symlink("/proc/self/exe").parent_path() / "rorora-rovorez";
}

class CliHome {
  public:
    CliHome() {
        std::random_device rd;
        home_ = fs::temp_directory_path() / ("rr_cli_bench_" + std::to_string(rd()));
        fs::create_directories(home_);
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
        std::mt19937 rng(7);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        const int year = rr::today().year;
        std::vector<rr::Params> props, bookings, expenses;
        for (int i = 1; i <= PROPERTIES; ++i)
            props.push_back({i, "Appartamento " + std::to_string(i), "Roma"});
        s.run_many("INSERT INTO properties (id, name, city) VALUES (?, ?, ?)", props);
        const char* platforms[] = {"Airbnb", "Booking.com", "Vrbo", "Diretto"};
        for (int i = 0; i < BOOKINGS; ++i) {
            int y = year - 9 + pick(10), m = 1 + pick(12), d = 1 + pick(20);
            std::string ci = std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d);
            std::string co =
                std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d + 1 + pick(7));
            bookings.push_back({1 + pick(PROPERTIES), platforms[pick(4)],
                                "Ospite " + std::to_string(i), ci, co, 80.0 + pick(2000) / 1.7,
                                pick(5) * 5.0, pick(4), pick(2), pick(2), pick(3)});
        }
        s.run_many(
            "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross, extra,"
            " adults_taxable, minors_taxable, minors_exempt, other_exempt)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            bookings);
        for (int i = 0; i < EXPENSES; ++i) {
            rr::Value pid = pick(10) == 0 ? rr::Value() : rr::Value(1 + pick(PROPERTIES));
            expenses.push_back({pid,
                                std::to_string(year - pick(10)) + "-03-1" + std::to_string(pick(9)),
                                "Pulizie", "Spesa " + std::to_string(i), 5.0 + pick(500) / 3.0,
                                i % 3 == 0 ? "pm" : "owner"});
        }
        s.run_many(
            "INSERT INTO expenses (property_id, date, category, description, amount, charged_to)"
            " VALUES (?, ?, ?, ?, ?, ?)",
            expenses);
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
        std::string exe = program().string();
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
