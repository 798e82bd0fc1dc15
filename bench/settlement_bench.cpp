// Closing one month for every apartment against the reference of working out
// those apartments' owner statements from the store (a snapshot load and one
// statement each). Target: closing takes at most twice the reference.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/dates.h"
#include "bench_data.h"
#include "model/report_docs.h"
#include "model/settlements.h"
#include "model/snapshot.h"
#include "store/store.h"

namespace fs = std::filesystem;

namespace {

class SettleDb {
  public:
    SettleDb() {
        dir_ = rr::bench::fresh_dir("rr_settle_bench_");
        store_ = std::make_unique<rr::Store>(dir_ / "bench.db");
        rr::bench::fill(*store_);
        // Every apartment under contract, so all 200 are closed.
        store_->run(
            "INSERT INTO owner_contracts (property_id, owner_name, fiscal_code, iban, "
            "payment_day, start_date, end_date) SELECT id, 'Proprietario ' || id, "
            "'RSSMRA80A01H501U', 'IT60X0542811101000000123456', 10, '2000-01-01', '' "
            "FROM properties WHERE id NOT IN (SELECT property_id FROM owner_contracts)");
        for (const rr::Row& r : store_->all("SELECT id, name FROM properties ORDER BY id")) {
            ids_.push_back(r.at(0).as_int());
            names_.push_back(r.at(1).text());
        }
    }
    ~SettleDb() {
        store_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    rr::Store& store() { return *store_; }
    const std::vector<std::int64_t>& ids() const { return ids_; }
    const std::vector<std::string>& names() const { return names_; }

  private:
    fs::path dir_;
    std::unique_ptr<rr::Store> store_;
    std::vector<std::int64_t> ids_;
    std::vector<std::string> names_;
};

SettleDb& settle_db() {
    static SettleDb instance;
    return instance;
}

const int YEAR = rr::today().year - 4;
constexpr int MONTH = 3;

// The reference: the 200 owner statements of the month, from the store.
void BM_OwnerStatements200(benchmark::State& state) {
    SettleDb& db = settle_db();
    for (auto _ : state) {
        const rr::Snapshot snap = rr::Snapshot::load(db.store());
        for (const std::string& name : db.names())
            benchmark::DoNotOptimize(
                rr::owner_doc(snap, name, std::to_string(MONTH), std::to_string(YEAR)));
    }
}
BENCHMARK(BM_OwnerStatements200)->Unit(benchmark::kMillisecond);

// The month of all 200 closed in one transaction.
void BM_CloseMonth200(benchmark::State& state) {
    SettleDb& db = settle_db();
    for (auto _ : state) {
        rr::close_settlements(db.store(), db.ids(), YEAR, MONTH);
        state.PauseTiming();
        db.store().run("DELETE FROM owner_settlement_documents");
        db.store().run("DELETE FROM owner_settlements");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CloseMonth200)->Unit(benchmark::kMillisecond);

// What ten years of closed months add to every refresh: a snapshot load
// without settlements (the reference), then with 200 x 120 of them.
void BM_SnapshotLoadNoSettlements(benchmark::State& state) {
    SettleDb& db = settle_db();
    db.store().run("DELETE FROM owner_settlement_documents");
    db.store().run("DELETE FROM owner_settlements");
    for (auto _ : state) benchmark::DoNotOptimize(rr::Snapshot::load(db.store()));
}
BENCHMARK(BM_SnapshotLoadNoSettlements)->Unit(benchmark::kMillisecond);

void BM_SnapshotLoadTenYearsClosed(benchmark::State& state) {
    SettleDb& db = settle_db();
    db.store().run("DELETE FROM owner_settlement_documents");
    db.store().run("DELETE FROM owner_settlements");
    rr::close_settlements(db.store(), db.ids(), YEAR, MONTH);
    std::string cols;
    for (const rr::Row& r :
         db.store().all("SELECT name FROM pragma_table_info('owner_settlements')"))
        if (r.at(0).text() != "id" && r.at(0).text() != "year" && r.at(0).text() != "month")
            cols += ", " + r.at(0).text();
    db.store().transaction([&] {
        for (int y = YEAR - 5; y < YEAR + 5; ++y)
            for (int m = 1; m <= 12; ++m)
                if (y != YEAR || m != MONTH)
                    db.store().run("INSERT INTO owner_settlements (year, month" + cols +
                                       ") SELECT ?, ?" + cols +
                                       " FROM owner_settlements WHERE year = ? AND month = ?",
                                   {y, m, YEAR, MONTH});
    });
    for (auto _ : state) benchmark::DoNotOptimize(rr::Snapshot::load(db.store()));
    state.counters["settlements"] = static_cast<double>(
        db.store().one("SELECT count(*) FROM owner_settlements")->at(0).as_int());
    db.store().run("DELETE FROM owner_settlement_documents");
    db.store().run("DELETE FROM owner_settlements");
}
BENCHMARK(BM_SnapshotLoadTenYearsClosed)->Unit(benchmark::kMillisecond);

}  // namespace
