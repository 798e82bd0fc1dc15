#include "bench_data.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <vector>

#include "base/dates.h"
#include "base/value.h"
#include "store/store.h"

namespace rr::bench {

std::filesystem::path fresh_dir(const std::string& prefix) {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / (prefix + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

std::filesystem::path program() {
    if (const char* p = std::getenv("RR_BINARY")) return p;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "rorora-rovorez";
}

std::string two(int v) {
    std::string s = std::to_string(v);
    if (s.size() < 2) s.insert(s.begin(), '0');
    return s;
}

void fill(rr::Store& s, int n_bookings) {
    std::mt19937 rng(20240301);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const char* modes[] = {"percentage", "fixed_monthly", "fixed_booking",
                           "percentage_fixed_monthly", "percentage_fixed_booking"};
    const char* bases[] = {"gross_after_tax", "minus_platform", "minus_cedolare", "minus_both"};
    const int year = rr::today().year;

    std::vector<rr::Params> props, own, contracts;
    for (int i = 1; i <= PROPERTIES; ++i) {
        props.push_back({i, "Appartamento " + std::to_string(i), "Via Roma " + std::to_string(i),
                         "Proprietario", "Roma"});
        if (i % 4 != 0)
            own.push_back({i, 15, 15 + i % 3, 14, 10 + i % 15, 21, i % 3 * 20.0, 1.5 + i % 3,
                           i % 3 == 0 ? 7 : 0, modes[i % 5], bases[i % 4], 50.0 + i, 10.0 + i % 7});
        if (i % 2 == 0)
            contracts.push_back(
                {i, "Proprietario",
                 std::to_string(year - 1) + "-0" + std::to_string(1 + i % 9) + "-15",
                 i % 6 == 0 ? std::to_string(year) + "-10-10" : ""});
    }
    s.run_many("INSERT INTO properties (id, name, address, owner, city) VALUES (?, ?, ?, ?, ?)",
               props);
    s.run_many(
        "INSERT INTO property_settings (property_id, platform, booking_platform,"
        " airbnb_platform, pm, cedolare, cleaning, city_tax_pppn, tax_max_nights, pm_mode,"
        " pm_basis, pm_fixed_monthly, pm_fixed_booking)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        own);
    s.run_many(
        "INSERT INTO owner_contracts (property_id, owner_name, start_date, end_date)"
        " VALUES (?, ?, ?, ?)",
        contracts);

    const char* platforms[] = {"Airbnb", "Booking.com", "Vrbo", "Diretto"};
    const char* statuses[] = {"Cancelled", "declined", "TRASH"};
    std::vector<rr::Params> bookings;
    bookings.reserve(static_cast<std::size_t>(n_bookings));
    for (int i = 0; i < n_bookings; ++i) {
        int y = year - 9 + pick(10), m = 1 + pick(12), d = 1 + pick(28);
        int nights = 1 + pick(10);
        int d2 = d + nights > 28 ? 28 : d + nights;
        std::string ci, co;
        int kind = pick(100);
        if (kind == 0) {
            ci = "";
        } else if (kind == 1) {
            ci = "presto";
        } else if (kind < 50) {
            ci = std::to_string(y) + "-" + two(m) + "-" + two(d);
            co = std::to_string(y) + "-" + two(m) + "-" + two(d2);
        } else {
            ci = two(d) + "/" + two(m) + "/" + std::to_string(y);
            co = two(d2) + "/" + two(m) + "/" + std::to_string(y);
        }
        rr::Value status;
        if (pick(100) < 3) status = rr::Value(statuses[pick(3)]);
        bool manual = pick(100) < 2;
        bookings.push_back(
            {1 + pick(PROPERTIES + 2), platforms[pick(4)], "Ospite " + std::to_string(i), ci, co,
             80.0 + pick(2000) / 1.7, manual ? 25.0 : 0.0, manual ? 40.0 : 0.0, pick(5) * 5.0,
             pick(4), pick(2), pick(2), pick(3), 1 + pick(4), pick(20) == 0 ? 12.5 : 0.0, status});
    }
    s.run_many(
        "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross,"
        " manual_platform, manual_pm, extra, adults_taxable, minors_taxable, minors_exempt,"
        " other_exempt, guests, city_tax, external_status)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        bookings);

    std::vector<rr::Params> expenses;
    const int n_expenses =
        static_cast<int>(static_cast<long long>(EXPENSES) * n_bookings / BOOKINGS);
    expenses.reserve(static_cast<std::size_t>(n_expenses));
    for (int i = 0; i < n_expenses; ++i) {
        int y = year - 9 + pick(10), m = 1 + pick(12), d = 1 + pick(28);
        rr::Value pid;
        if (pick(10) != 0) pid = rr::Value(1 + pick(PROPERTIES));
        expenses.push_back({pid, std::to_string(y) + "-" + two(m) + "-" + two(d), "Pulizie",
                            "Spesa " + std::to_string(i), 5.0 + pick(500) / 3.0,
                            i % 3 == 0 ? "pm" : "owner"});
    }
    s.run_many(
        "INSERT INTO expenses (property_id, date, category, description, amount, charged_to)"
        " VALUES (?, ?, ?, ?, ?, ?)",
        expenses);
}

FilledHome::FilledHome(const std::string& prefix, int bookings, bool in_child)
    : home_(fresh_dir(prefix)) {
    if (!in_child) {
        rr::Store s(file());
        fill(s, bookings);
        return;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        {
            rr::Store s(file());
            fill(s, bookings);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
}

FilledHome::~FilledHome() {
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
}

std::filesystem::path FilledHome::file() const {
    return home_ / "Varnolt" / "Rorora Rovorez" / "rorora_rovorez.db";
}

std::int64_t raw_read(const std::filesystem::path& file) {
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(raw);
        return -1;
    }
    const char* queries[] = {
        "SELECT * FROM properties ORDER BY name",
        "SELECT * FROM settings WHERE id = 1",
        "SELECT * FROM property_settings",
        "SELECT * FROM owner_contracts",
        "SELECT id, property_id, platform, guest, checkin, checkout, gross, extra,"
        " adults_taxable, minors_taxable, minors_exempt, other_exempt, guests, city_tax,"
        " manual_platform, manual_pm, external_status, external_source, external_id,"
        " manual_override"
        " FROM bookings ORDER BY id",
        "SELECT id, property_id, date, category, description, amount, charged_to"
        " FROM expenses ORDER BY id",
    };
    std::int64_t sink = 0;
    for (const char* sql : queries) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(raw, sql, -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_close(raw);
            return -1;
        }
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < n; ++i) {
                switch (sqlite3_column_type(st, i)) {
                    case SQLITE_INTEGER:
                        sink += sqlite3_column_int64(st, i) & 1;
                        break;
                    case SQLITE_FLOAT:
                        sink += static_cast<std::int64_t>(sqlite3_column_double(st, i)) & 1;
                        break;
                    case SQLITE_NULL:
                        break;
                    default:
                        sink += reinterpret_cast<std::intptr_t>(sqlite3_column_text(st, i)) & 1;
                        sink += sqlite3_column_bytes(st, i);
                }
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(raw);
    return sink;
}

double run_seconds(const std::filesystem::path& home, const std::vector<std::string>& args) {
    return run_program(home, args).seconds;
}

RunFigures run_program(const std::filesystem::path& home, const std::vector<std::string>& args) {
    // Built before the fork: the child only calls what is safe there.
    std::string exe = program().string();
    std::vector<std::string> copy = args;
    std::vector<char*> argv = {exe.data()};
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("LOCALAPPDATA", home.c_str(), 1);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage use{};
    if (::wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            use.ru_maxrss};
}

}  // namespace rr::bench
