// Laying out and writing a bookings PDF: 1,000 and 10,000 rows of the same
// database, so that the cost per row can be compared within one run.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/names.h"
#include "model/report_docs.h"
#include "model/snapshot.h"
#include "reports/pdf/pdf_report.h"
#include "store/store.h"

namespace fs = std::filesystem;

namespace {

constexpr int APARTMENTS = 200;

// Bookings spread over a year, with the guest names, platforms and amounts
// of real lists; a few long names that wrap.
class BookingsDb {
  public:
    explicit BookingsDb(int bookings) {
        std::random_device rd;
        dir_ = fs::temp_directory_path() /
               ("rr_pdf_bench_" + std::to_string(bookings) + "_" + std::to_string(rd()));
        fs::create_directories(dir_);
        store_ = std::make_unique<rr::Store>(dir_ / "bench.db");
        std::vector<rr::Params> props;
        for (int i = 0; i < APARTMENTS; ++i)
            props.push_back({"Appartamento " + std::to_string(i + 1) + " & Co."});
        store_->run_many("INSERT INTO properties (name) VALUES (?)", props);
        std::mt19937 rng(7);
        const char* platforms[] = {"Booking", "Airbnb", "Diretto", "Expedia"};
        std::vector<rr::Params> rows;
        for (int i = 0; i < bookings; ++i) {
            const int month = 1 + static_cast<int>(rng() % 12);
            const int day = 1 + static_cast<int>(rng() % 25);
            auto date = [&](int d) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "2024-%02d-%02d", month, d);
                return std::string(buf);
            };
            std::string guest = "Ospite " + std::to_string(i) + " Rossi";
            if (i % 50 == 0) guest += " con un cognome davvero molto lungo da mandare a capo";
            rows.push_back({static_cast<long long>(1 + rng() % APARTMENTS), platforms[rng() % 4],
                            guest, date(day), date(day + 3),
                            static_cast<double>(80 + rng() % 2000) + 0.5, 2, 2});
        }
        store_->run_many(
            "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross, "
            "adults_taxable, guests) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            rows);
        snap_ = std::make_unique<rr::Snapshot>(rr::Snapshot::load(*store_));
    }
    ~BookingsDb() {
        snap_.reset();
        store_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const rr::Snapshot& snap() const { return *snap_; }

  private:
    fs::path dir_;
    std::unique_ptr<rr::Store> store_;
    std::unique_ptr<rr::Snapshot> snap_;
};

void BM_BookingsPdf(benchmark::State& state) {
    const BookingsDb db(static_cast<int>(state.range(0)));
    int pages = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        // The whole export: rows from the snapshot, layout and the file's bytes.
        const rr::ReportDoc doc = rr::bookings_doc(db.snap(), rr::PeriodFilter{});
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        pages = rr::render_pdf(doc, &out);
        bytes = out.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["pages"] = pages;
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BookingsPdf)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
