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
#include "model/dashboard_rows.h"
#include "model/pm_rows.h"
#include "model/report_rows.h"
#include "model/snapshot.h"
#include "store/store.h"

namespace fs = std::filesystem;

namespace {

constexpr int APARTMENTS = 200;
constexpr int STAYS = 100'000;
constexpr int COSTS = 20'000;

std::string pad2(int v) {
    std::string s = std::to_string(v);
    if (s.size() < 2) s.insert(s.begin(), '0');
    return s;
}

class DashDb {
  public:
    DashDb() {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("rr_dash_bench_" + std::to_string(rd()));
        fs::create_directories(dir_);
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
    void fill() {
        rr::Store& s = *store_;
        std::mt19937 rng(20240302);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        const char* modes[] = {"percentage", "fixed_monthly", "fixed_booking",
                               "percentage_fixed_monthly", "percentage_fixed_booking"};
        const char* bases[] = {"gross_after_tax", "minus_platform", "minus_cedolare", "minus_both"};
        const int year = rr::today().year;

        std::vector<rr::Params> props, own, contracts;
        for (int i = 1; i <= APARTMENTS; ++i) {
            props.push_back({i, "Appartamento " + std::to_string(i), "Roma"});
            if (i % 4 != 0)
                own.push_back({i, 15, 10 + i % 15, 21, i % 3 * 20.0, 1.5 + i % 3, modes[i % 5],
                               bases[i % 4], 50.0 + i, 10.0 + i % 7});
            if (i % 2 == 0)
                contracts.push_back(
                    {i, std::to_string(year - 1) + "-0" + std::to_string(1 + i % 9) + "-15",
                     i % 6 == 0 ? std::to_string(year) + "-10-10" : ""});
        }
        s.run_many("INSERT INTO properties (id, name, city) VALUES (?, ?, ?)", props);
        s.run_many(
            "INSERT INTO property_settings (property_id, platform, pm, cedolare, cleaning,"
            " city_tax_pppn, pm_mode, pm_basis, pm_fixed_monthly, pm_fixed_booking)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            own);
        s.run_many(
            "INSERT INTO owner_contracts (property_id, owner_name, start_date, end_date)"
            " VALUES (?, 'Proprietario', ?, ?)",
            contracts);

        const char* platforms[] = {"Airbnb", "Booking.com", "Vrbo", "Diretto"};
        std::vector<rr::Params> bookings;
        bookings.reserve(STAYS);
        for (int i = 0; i < STAYS; ++i) {
            int y = year - 9 + pick(10), m = 1 + pick(12), d = 1 + pick(20);
            std::string ci = pick(2) ? std::to_string(y) + "-" + pad2(m) + "-" + pad2(d)
                                     : pad2(d) + "/" + pad2(m) + "/" + std::to_string(y);
            std::string co = std::to_string(y) + "-" + pad2(m) + "-" + pad2(d + 1 + pick(7));
            rr::Value status = pick(100) < 3 ? rr::Value("Cancelled") : rr::Value();
            bookings.push_back({1 + pick(APARTMENTS + 2), platforms[pick(4)], "Ospite", ci, co,
                                80.0 + pick(2000) / 1.7, pick(5) * 5.0, 1 + pick(3), 1 + pick(4),
                                status});
        }
        s.run_many(
            "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross, extra,"
            " adults_taxable, guests, external_status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            bookings);

        std::vector<rr::Params> expenses;
        expenses.reserve(COSTS);
        for (int i = 0; i < COSTS; ++i) {
            int y = year - 9 + pick(10), m = 1 + pick(12), d = 1 + pick(28);
            rr::Value pid = pick(10) == 0 ? rr::Value() : rr::Value(1 + pick(APARTMENTS));
            expenses.push_back({pid, std::to_string(y) + "-" + pad2(m) + "-" + pad2(d),
                                5.0 + pick(500) / 3.0, i % 3 == 0 ? "pm" : "owner"});
        }
        s.run_many(
            "INSERT INTO expenses (property_id, date, category, description, amount, charged_to)"
            " VALUES (?, ?, 'Pulizie', 'Spesa', ?, ?)",
            expenses);
    }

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
