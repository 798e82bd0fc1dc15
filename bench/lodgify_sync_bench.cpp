// A Lodgify run of 20,000 bookings (200 pages of 100 from a server on
// 127.0.0.1) into a database of 200 apartments and 80,000 manual bookings:
// the first run inserts them all, the second updates them all. Each run is
// set against the time the HTTP client alone takes for the same 200 pages.
// Beside it the same 20,000 bookings from a channel manager (Smoobu, one
// answer) into the same database: its time per booking is compared with
// Lodgify's.
// The packaged library is built with these; its types must match.
#define CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/dates.h"
#include "base/names.h"
#include "bench_data.h"
#include "channels/bookings.h"
#include "lodgify/sync.h"
#include "net/http.h"
#include "store/store.h"

namespace fs = std::filesystem;

namespace {

constexpr int APARTMENTS = 200;
constexpr int PAGES = 200;
constexpr int MANUAL = 80'000;

std::string day(std::int64_t serial) { return rr::iso_date(rr::date_of_serial(serial)); }

// One booking as the v2 API writes it, with the contact data and rooms of a
// real answer.
rr::Json booking(int id, std::mt19937& rng) {
    int apt = id % APARTMENTS;
    std::int64_t start = 20000 + (id / APARTMENTS) * 4 + static_cast<int>(rng() % 3);
    const char* sources[] = {"AirbnbIntegration", "BookingCom", "Manual", "Vrbo", "Expedia"};
    return rr::Json{{"id", 5'000'000 + id},
                    {"property_id", 9000 + apt},
                    {"arrival", day(start) + "T15:00:00"},
                    {"departure", day(start + 2 + static_cast<int>(rng() % 5)) + "T10:00:00"},
                    {"status", id % 10 == 0 ? "Open" : "Booked"},
                    {"is_deleted", false},
                    {"source", sources[rng() % 5]},
                    {"guest",
                     {{"name", "Ospite " + std::to_string(id)},
                      {"email", "ospite" + std::to_string(id) + "@example.com"},
                      {"phone", "+39 333 " + std::to_string(1000000 + id)}}},
                    {"rooms", rr::Json::array({{{"room_type_id", 100 + apt},
                                                {"guest_breakdown",
                                                 {{"adults", 1 + static_cast<int>(rng() % 4)},
                                                  {"children", static_cast<int>(rng() % 2)},
                                                  {"infants", 0}}}}})},
                    {"total_amount", 150.0 + static_cast<double>(rng() % 90000) / 100.0},
                    {"currency_code", "EUR"},
                    {"created_at", "2024-01-01T10:00:00"},
                    {"notes", "Arrivo previsto nel pomeriggio"}};
}

// An HTTP server on 127.0.0.1 answering every GET with answer.
class LocalServer {
  public:
    explicit LocalServer(httplib::Server::Handler answer) {
        server_.Get(".*", std::move(answer));
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalServer() {
        server_.stop();
        thread_.join();
    }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Serves the 200 pages by offset, whatever else the query holds.
class PageServer {
  public:
    PageServer() {
        std::mt19937 rng(4242);
        for (int p = 0; p < PAGES; ++p) {
            rr::Json page = rr::Json::array();
            for (int i = 0; i < 100; ++i) page.push_back(booking(p * 100 + i, rng));
            pages_.push_back(rr::json_compact(rr::Json{{"items", page}}));
            bytes_ += pages_.back().size();
        }
        server_ = std::make_unique<LocalServer>(
            [this](const httplib::Request& req, httplib::Response& res) {
                std::size_t page = static_cast<std::size_t>(
                    req.has_param("offset") ? std::stoll(req.get_param_value("offset")) / 100 : 0);
                res.set_content(page < pages_.size() ? pages_[page] : "[]", "application/json");
            });
    }
    std::string base() const { return server_->base(); }
    std::size_t bytes() const { return bytes_; }

  private:
    std::vector<std::string> pages_;
    std::size_t bytes_ = 0;
    std::unique_ptr<LocalServer> server_;
};

class SyncDb {
  public:
    SyncDb() {
        dir_ = rr::bench::fresh_dir("rr_sync_bench_");
        rr::Store s(pristine());
        std::vector<rr::Params> props, own, remote, mapping, stays;
        for (int a = 1; a <= APARTMENTS; ++a) {
            std::string lid = std::to_string(9000 + a - 1);
            props.push_back({a, "Appartamento " + std::to_string(a), "Roma"});
            own.push_back({a, a % 3 == 0 ? 1 : 0});
            remote.push_back({lid, "Lodgify " + lid});
            mapping.push_back({a, lid, "Lodgify " + lid});
        }
        s.run_many("INSERT INTO properties (id, name, city) VALUES (?, ?, ?)", props);
        s.run_many(
            "INSERT INTO property_settings (property_id, lodgify_children_exempt) VALUES (?, ?)",
            own);
        s.run_many("INSERT INTO lodgify_properties (lodgify_id, name) VALUES (?, ?)", remote);
        s.run_many("INSERT INTO lodgify_property_mapping VALUES (?, ?, ?)", mapping);
        for (rr::Params& r : remote) r.insert(r.begin(), rr::Value("Smoobu"));
        for (rr::Params& m : mapping) m.insert(m.begin(), rr::Value("Smoobu"));
        s.run_many("INSERT INTO channel_properties (provider, remote_id, name) VALUES (?, ?, ?)",
                   remote);
        s.run_many(
            "INSERT INTO channel_property_mapping (provider, property_id, remote_id, remote_name) "
            "VALUES (?, ?, ?, ?)",
            mapping);
        // Manual bookings on other dates: candidates to read, never a match.
        for (int i = 0; i < MANUAL; ++i)
            stays.push_back({1 + i % APARTMENTS, "Booking", "Cliente " + std::to_string(i),
                             day(10000 + i / APARTMENTS * 3), day(10002 + i / APARTMENTS * 3),
                             200.0 + i % 500});
        s.run_many(
            "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            stays);
    }
    ~SyncDb() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path pristine() const { return dir_ / "pristine.db"; }
    fs::path work() const { return dir_ / "work.db"; }
    fs::path key() const { return dir_ / "credentials.key"; }
    void reset() const {
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::error_code ec;
            fs::remove(work().string() + suffix, ec);
        }
        fs::copy_file(pristine(), work());
    }

  private:
    fs::path dir_;
};

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The same 200 requests, headers and query as a run, without decoding.
double http_alone(const PageServer& server, const rr::LodgifyFields& f) {
    rr::DateWindow w = rr::lodgify_sync_window(f);
    auto t0 = std::chrono::steady_clock::now();
    std::size_t got = 0;
    for (int p = 0; p < PAGES; ++p) {
        std::string url = rr::lodgify_url(
            server.base(), "/v2/reservations/bookings",
            {{"start_date", w.start}, {"end_date", w.end}, {"limit", 100}, {"offset", p * 100}});
        got += rr::net::http_get(url,
                                 {{"X-ApiKey", f.key},
                                  {"Accept", "application/json"},
                                  {"User-Agent", std::string("Varnolt-Rorora-Rovorez/") + rr::VER}})
                   .body.size();
    }
    if (got != server.bytes()) throw std::runtime_error("short answers");
    return seconds_since(t0);
}

void BM_LodgifySync20000(benchmark::State& state) {
    PageServer server;
    SyncDb db;
    rr::CredentialVault vault(db.key());
    rr::LodgifyFields f;
    f.key = "bench-key";
    f.base = server.base();
    double first = 0, second = 0, http1 = 0, http2 = 0;
    for (auto _ : state) {
        db.reset();
        rr::Store s(db.work());
        http1 = http_alone(server, f);
        auto t0 = std::chrono::steady_clock::now();
        rr::SourceOutcome a = rr::lodgify_sync(s, f, true, vault);
        first = seconds_since(t0);
        http2 = http_alone(server, f);
        t0 = std::chrono::steady_clock::now();
        rr::SourceOutcome b = rr::lodgify_sync(s, f, true, vault);
        second = seconds_since(t0);
        if (!a.completed || a.counts.inserted != PAGES * 100 || !b.completed ||
            b.counts.updated != PAGES * 100) {
            state.SkipWithError(
                ("unexpected outcome: " + a.summary + a.problem + " / " + b.summary + b.problem)
                    .c_str());
            return;
        }
        state.SetIterationTime(first + second);
    }
    state.counters["first_s"] = first;
    state.counters["second_s"] = second;
    state.counters["http_s"] = (http1 + http2) / 2;
    state.counters["first_ratio"] = first / http1;
    state.counters["second_ratio"] = second / http2;
    state.counters["page_kb"] = static_cast<double>(server.bytes()) / PAGES / 1024;
    state.counters["us_per_booking"] = (first + second) / 2 / (PAGES * 100) * 1e6;
}
BENCHMARK(BM_LodgifySync20000)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

// The same bookings as Smoobu writes them, all in one answer.
class ProviderServer {
  public:
    ProviderServer() {
        std::mt19937 rng(4242);
        rr::Json list = rr::Json::array();
        for (int i = 0; i < PAGES * 100; ++i) {
            rr::Json b = booking(i, rng);
            list.push_back(rr::Json{{"id", b["id"]},
                                    {"apartment", {{"id", b["property_id"]}}},
                                    {"arrival", b["arrival"].get<std::string>().substr(0, 10)},
                                    {"departure", b["departure"].get<std::string>().substr(0, 10)},
                                    {"guest-name", b["guest"]["name"]},
                                    {"guestName", b["guest"]["name"]},
                                    {"email", b["guest"]["email"]},
                                    {"channel", {{"id", 1}, {"name", b["source"]}}},
                                    {"adults", b["rooms"][0]["guest_breakdown"]["adults"]},
                                    {"price", b["total_amount"]},
                                    {"notice", b["notes"]}});
        }
        body_ = rr::json_compact(rr::Json{{"bookings", list}});
        server_ =
            std::make_unique<LocalServer>([this](const httplib::Request&, httplib::Response& res) {
                res.set_content(body_, "application/json");
            });
    }
    std::string base() const { return server_->base(); }

  private:
    std::string body_;
    std::unique_ptr<LocalServer> server_;
};

void BM_ProviderSync20000(benchmark::State& state) {
    ProviderServer server;
    SyncDb db;
    rr::ChannelConnection c;
    c.provider = "Smoobu";
    c.key = "bench-key";
    c.base = server.base();
    c.max_body = 256 << 20;
    double first = 0, second = 0;
    for (auto _ : state) {
        db.reset();
        rr::Store s(db.work());
        auto t0 = std::chrono::steady_clock::now();
        rr::SourceOutcome a = rr::channel_sync_connection(s, c, true);
        first = seconds_since(t0);
        t0 = std::chrono::steady_clock::now();
        rr::SourceOutcome b = rr::channel_sync_connection(s, c, true);
        second = seconds_since(t0);
        if (!a.completed || a.counts.inserted != PAGES * 100 || !b.completed ||
            b.counts.updated != PAGES * 100) {
            state.SkipWithError("unexpected outcome");
            return;
        }
        state.SetIterationTime(first + second);
    }
    state.counters["first_s"] = first;
    state.counters["second_s"] = second;
    state.counters["us_per_booking"] = (first + second) / 2 / (PAGES * 100) * 1e6;
}
BENCHMARK(BM_ProviderSync20000)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
