// Peak memory of the headless `import csv` / `import ical` on generated files
// of 20 MB, 200 MB and 2 GB against the same command on a file of one row: the
// files are read as they stream, so the peak must not grow with the file
// (at most 64 MiB above the small file's). Each run is the real program in a
// child process; its peak resident size comes from the kernel (wait4).
// Rows carry a 2,000-character note column and one row a 5 MB guest name,
// which the import cuts.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_data.h"
#include "store/store.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t MB = 1000 * 1000;

// A home with one apartment, and the generated files beside it; all of it
// removed at the end.
class MemoryHome {
  public:
    MemoryHome() { dir_ = rr::bench::fresh_dir("rr_import_memory_"); }
    ~MemoryHome() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // A fresh database with the apartment "Mare", made in a child process so
    // that this process stays small (its size at fork counts in a child's
    // peak).
    void reset() {
        std::error_code ec;
        fs::remove_all(dir_ / "Varnolt", ec);
        pid_t pid = ::fork();
        if (pid == 0) {
            rr::Store s(dir_ / "Varnolt" / "Rorora Rovorez" / "rorora_rovorez.db");
            s.run("INSERT INTO properties (name) VALUES ('Mare')");
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    const fs::path& path() const { return dir_; }

  private:
    fs::path dir_;
};

MemoryHome& home() {
    static MemoryHome h;
    return h;
}

std::string note() { return std::string(2000, 'n'); }

// About bytes of CSV; one row of a 5 MB guest name when big.
fs::path write_csv(const std::string& name, std::size_t bytes, bool big) {
    fs::path f = home().path() / name;
    std::ofstream out(f, std::ios::binary);
    out << "immobile;checkin;checkout;ospite;lordo;id;note\n";
    std::string n = note();
    std::size_t written = 0;
    for (long i = 0; i == 0 || written < bytes; ++i) {
        std::string row = "Mare;2031-01-01;2031-01-04;";
        row += big && i == 10 ? std::string(5 * MB, 'g') : "Ospite " + std::to_string(i);
        row += ";120,50;B" + std::to_string(i) + ";\"" + n + "\"\n";
        out << row;
        written += row.size();
        if (!big) break;
    }
    return f;
}

fs::path write_ics(const std::string& name, std::size_t bytes, bool big) {
    fs::path f = home().path() / name;
    std::ofstream out(f, std::ios::binary);
    out << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    std::string n = note();
    std::size_t written = 0;
    for (long i = 0; i == 0 || written < bytes; ++i) {
        std::string ev = "BEGIN:VEVENT\r\nUID:ev-" + std::to_string(i) +
                         "\r\nDTSTART;VALUE=DATE:20310101\r\nDTEND;VALUE=DATE:20310104\r\n"
                         "SUMMARY:" +
                         (big && i == 10 ? std::string(5 * MB, 'g') : "Ospite") +
                         "\r\nDESCRIPTION:" + n + "\r\nEND:VEVENT\r\n";
        out << ev;
        written += ev.size();
        if (!big) break;
    }
    out << "END:VCALENDAR\r\n";
    return f;
}

// Peak resident size in KiB of one run, or -1 when it failed.
long peak_kib(const std::vector<std::string>& args) {
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("LOCALAPPDATA", home().path().c_str(), 1);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        std::string exe = rr::bench::program().string();
        std::vector<char*> argv{exe.data()};
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage use{};
    if (::wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return use.ru_maxrss;
}

void run(benchmark::State& state, const char* kind,
         fs::path (*write)(const std::string&, std::size_t, bool)) {
    const std::string ext = std::string(".") + (kind[0] == 'c' ? "csv" : "ics");
    fs::path one = write("one" + ext, 0, false);
    fs::path mid = write("mid" + ext, 20 * MB, true);
    fs::path large = write("large" + ext, 200 * MB, true);
    fs::path huge = write("huge" + ext, 2000 * MB, true);
    auto args = [&](const fs::path& f) {
        std::vector<std::string> a{"import", kind, f.string()};
        if (kind[0] == 'i') a.insert(a.end(), {"--property", "Mare"});
        return a;
    };
    long small = 0, k20 = 0, k200 = 0, k2000 = 0;
    for (auto _ : state) {
        home().reset();
        small = peak_kib(args(one));
        home().reset();
        k20 = peak_kib(args(mid));
        home().reset();
        k200 = peak_kib(args(large));
        home().reset();
        k2000 = peak_kib(args(huge));
        if (small <= 0 || k20 <= 0 || k200 <= 0 || k2000 <= 0) {
            state.SkipWithError("the program failed");
            break;
        }
    }
    std::error_code ec;
    for (const fs::path& f : {one, mid, large, huge}) fs::remove(f, ec);
    state.counters["one_row_MiB"] = static_cast<double>(small) / 1024.0;
    state.counters["20MB_MiB"] = static_cast<double>(k20) / 1024.0;
    state.counters["200MB_MiB"] = static_cast<double>(k200) / 1024.0;
    // Target: at most 64 MiB above the one-row run, and about 1.
    state.counters["200MB_over_one_row_MiB"] = static_cast<double>(k200 - small) / 1024.0;
    state.counters["200MB_over_20MB"] = static_cast<double>(k200) / static_cast<double>(k20);
    state.counters["2GB_MiB"] = static_cast<double>(k2000) / 1024.0;
    state.counters["2GB_over_one_row_MiB"] = static_cast<double>(k2000 - small) / 1024.0;
}

void BM_ImportCsvPeakMemory(benchmark::State& state) { run(state, "csv", write_csv); }
BENCHMARK(BM_ImportCsvPeakMemory)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ImportIcalPeakMemory(benchmark::State& state) { run(state, "ical", write_ics); }
BENCHMARK(BM_ImportIcalPeakMemory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
