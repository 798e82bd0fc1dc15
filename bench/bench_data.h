// The data set every benchmark runs on: 200 apartments with mixed fee modes
// and bases (some without settings of their own), 100,000 bookings over ten
// years with unreadable and empty dates, cancellations and manual amounts,
// 20,000 expenses (a third by the manager, some general), contracts for half
// the apartments.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace rr {
class Store;
}

namespace rr::bench {

inline constexpr int PROPERTIES = 200;
inline constexpr int BOOKINGS = 100'000;
inline constexpr int EXPENSES = 20'000;

// "07" for 7.
std::string two(int v);

// A new folder under the system's temporary one: prefix and a random number.
std::filesystem::path fresh_dir(const std::string& prefix);

// The program built beside the benchmark, or RR_BINARY.
std::filesystem::path program();

// Writes the data set into an empty store; bookings: how many (the
// expenses scale with them).
void fill(rr::Store& s, int bookings = BOOKINGS);

// A fresh home folder whose store holds the data set, removed at the end.
// in_child: filled by a child process, so that the benchmark's own resident
// size (which the kernel counts into a child's peak at fork) stays small.
class FilledHome {
  public:
    explicit FilledHome(const std::string& prefix, int bookings = BOOKINGS, bool in_child = false);
    ~FilledHome();
    FilledHome(const FilledHome&) = delete;
    FilledHome& operator=(const FilledHome&) = delete;
    const std::filesystem::path& path() const { return home_; }
    std::filesystem::path file() const;

  private:
    std::filesystem::path home_;
};

// The reference of a load: every cell that a snapshot load reads, through
// the SQLite C API on a connection of its own, each value fetched by its
// type and nothing done with it. Returns a sum of what was read, negative
// when the file could not be read.
std::int64_t raw_read(const std::filesystem::path& file);

// Seconds one run of the program with these arguments and this home takes,
// stdout to /dev/null; negative when it failed.
double run_seconds(const std::filesystem::path& home, const std::vector<std::string>& args);

// The same run's seconds (negative when it failed) and peak resident size
// in KiB, as /usr/bin/time -v reads it.
struct RunFigures {
    double seconds = -1;
    long peak_kib = -1;
};
RunFigures run_program(const std::filesystem::path& home, const std::vector<std::string>& args);

}  // namespace rr::bench
