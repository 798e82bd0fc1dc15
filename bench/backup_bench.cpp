// The daily copy of a 100,000-booking file against a plain copy of its
// bytes, and a deletion of fifty bookings with the bin against the same
// deletion without it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_data.h"
#include "model/booking_records.h"
#include "store/backup.h"
#include "store/lodgify_tables.h"
#include "store/store.h"

namespace fs = std::filesystem;

namespace {

constexpr long EXT4 = 0xEF53;

class CopyDb {
  public:
    CopyDb() {
        dir_ = rr::bench::fresh_dir("rr_backup_bench_");
        store_ = std::make_unique<rr::Store>(dir_ / "rorora_rovorez.db");
        rr::bench::fill(*store_);
        // Every page in the file itself, so that a byte copy is a whole copy.
        store_->one("PRAGMA wal_checkpoint(TRUNCATE)");
        // Fifty bookings, a quarter synchronised, kept aside to put back.
        store_->run("CREATE TABLE bench_saved AS SELECT * FROM bookings WHERE id % 2000 = 7");
        store_->run(
            "UPDATE bench_saved SET external_source = 'Lodgify', external_id = 'B' || id "
            "WHERE id % 8000 = 7");
        for (const rr::Row& r : store_->all("SELECT id FROM bench_saved ORDER BY id"))
            ids_.push_back(r.at(0).as_int());
        put_back();
    }
    ~CopyDb() {
        store_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    rr::Store& store() { return *store_; }
    const fs::path& dir() const { return dir_; }
    const std::vector<std::int64_t>& ids() const { return ids_; }

    void put_back() {
        store_->transaction([&] {
            store_->run("DELETE FROM bookings WHERE id IN (SELECT id FROM bench_saved)");
            store_->run("INSERT INTO bookings SELECT * FROM bench_saved");
            store_->run("DELETE FROM bin_bookings");
            store_->run("DELETE FROM lodgify_ignored_bookings");
        });
    }

  private:
    fs::path dir_;
    std::unique_ptr<rr::Store> store_;
    std::vector<std::int64_t> ids_;
};

CopyDb& db() {
    static CopyDb instance;
    return instance;
}

// The reference: the file's bytes copied as cp does, without a sync.
void BM_PlainFileCopy(benchmark::State& state) {
    CopyDb& d = db();
    const fs::path target = d.dir() / "plain.db";
    for (auto _ : state) {
        fs::copy_file(d.store().file(), target, fs::copy_options::overwrite_existing);
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(d.store().file()));
}
BENCHMARK(BM_PlainFileCopy)->Unit(benchmark::kMillisecond);

// The same with the cp program itself.
void BM_CpProgram(benchmark::State& state) {
    CopyDb& d = db();
    const std::string cmd =
        "cp '" + d.store().file().string() + "' '" + (d.dir() / "cp.db").string() + "'";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("cp failed");
}
BENCHMARK(BM_CpProgram)->Unit(benchmark::kMillisecond);

// The first start of a day: the copy (online backup, temporary name, sync,
// rename), the folder pruned, the bin's old entries looked for.
void BM_DailyCopy(benchmark::State& state) {
    CopyDb& d = db();
    const rr::Date day{2025, 5, 20};
    const fs::path copy = rr::daily_copy_path(d.store().file(), day);
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        fs::remove(copy, ec);
        state.ResumeTiming();
        rr::StartNotes n = rr::after_open(d.store(), {day, EXT4});
        if (!n.copy) state.SkipWithError(n.copy_problem.c_str());
    }
}
BENCHMARK(BM_DailyCopy)->Unit(benchmark::kMillisecond);

// Fifty selected bookings deleted as the bookings tab does, each committed
// on its own, the synchronised ones recorded first.
void BM_DeleteFiftyWithoutBin(benchmark::State& state) {
    CopyDb& d = db();
    rr::Store& s = d.store();
    for (auto _ : state) {
        state.PauseTiming();
        d.put_back();
        state.ResumeTiming();
        rr::DeletePlan plan = rr::plan_delete(s, d.ids());
        for (const rr::Row& r : plan.rows) {
            if (rr::is_synchronised(r)) rr::lodgify_ignore_booking(s, r);
            s.run("DELETE FROM bookings WHERE id = ?", {r["id"]});
        }
    }
}
BENCHMARK(BM_DeleteFiftyWithoutBin)->Unit(benchmark::kMillisecond);

void BM_DeleteFiftyWithBin(benchmark::State& state) {
    CopyDb& d = db();
    rr::Store& s = d.store();
    for (auto _ : state) {
        state.PauseTiming();
        d.put_back();
        state.ResumeTiming();
        rr::DeleteOutcome o = rr::delete_bookings(s, rr::plan_delete(s, d.ids()));
        if (o.deleted != static_cast<int>(d.ids().size())) state.SkipWithError("not deleted");
    }
}
BENCHMARK(BM_DeleteFiftyWithBin)->Unit(benchmark::kMillisecond);

// Both deletions in turn within each iteration, so that the load of the
// machine meets them alike: the counters give their mean times and ratio.
void BM_DeleteFiftyInTurn(benchmark::State& state) {
    CopyDb& d = db();
    rr::Store& s = d.store();
    using clock = std::chrono::steady_clock;
    double without = 0, with = 0;
    for (auto _ : state) {
        d.put_back();
        auto t0 = clock::now();
        rr::DeletePlan plan = rr::plan_delete(s, d.ids());
        for (const rr::Row& r : plan.rows) {
            if (rr::is_synchronised(r)) rr::lodgify_ignore_booking(s, r);
            s.run("DELETE FROM bookings WHERE id = ?", {r["id"]});
        }
        auto t1 = clock::now();
        d.put_back();
        auto t2 = clock::now();
        rr::delete_bookings(s, rr::plan_delete(s, d.ids()));
        auto t3 = clock::now();
        without += std::chrono::duration<double, std::milli>(t1 - t0).count();
        with += std::chrono::duration<double, std::milli>(t3 - t2).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["without_ms"] = without / n;
    state.counters["with_bin_ms"] = with / n;
    state.counters["ratio"] = with / without;
}
BENCHMARK(BM_DeleteFiftyInTurn)->Unit(benchmark::kMillisecond)->Iterations(40);

// The same for the copy: the daily copy and a plain copy of the bytes in turn.
void BM_DailyCopyInTurn(benchmark::State& state) {
    CopyDb& d = db();
    using clock = std::chrono::steady_clock;
    const rr::Date day{2025, 5, 21};
    const fs::path copy = rr::daily_copy_path(d.store().file(), day);
    double plain = 0, daily = 0;
    for (auto _ : state) {
        std::error_code ec;
        fs::remove(copy, ec);
        auto t0 = clock::now();
        fs::copy_file(d.store().file(), d.dir() / "plain.db", fs::copy_options::overwrite_existing);
        auto t1 = clock::now();
        rr::StartNotes n = rr::after_open(d.store(), {day, EXT4});
        auto t2 = clock::now();
        if (!n.copy) state.SkipWithError(n.copy_problem.c_str());
        plain += std::chrono::duration<double, std::milli>(t1 - t0).count();
        daily += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["plain_ms"] = plain / n;
    state.counters["daily_ms"] = daily / n;
    state.counters["ratio"] = daily / plain;
}
BENCHMARK(BM_DailyCopyInTurn)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
