// The faults real services have, part-way through a booking list: a rate
// limit, a server error, a broken connection, a record listed twice, a
// record removed between two pages. A run reads every page or says it did
// not; it never reports a part as the whole.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "base/clock.h"
#include "channels/bookings.h"
#include "channels/documented.h"
#include "lodgify/sync.h"
#include "model/model_fixture.h"
#include "sources/instant_waits.h"
#include "sources/retry.h"
#include "sources/service_fakes.h"
#include "store/store.h"

namespace rr {
namespace {

using namespace std::chrono_literals;
using ms = std::chrono::milliseconds;

// One provider, with the query of its second page of bookings.
struct Provider {
    const char* name;
    std::function<std::unique_ptr<test::ServiceFake>()> make;
    std::string base_suffix, remote, list;
    std::string page_param, page2;  // the second page's parameter and value
    std::size_t per_page;
    bool counts;  // the answer says how many records the list holds
};

std::vector<Provider> providers() {
    return {
        {"Smoobu", [] { return std::make_unique<test::SmoobuFake>(); }, "/api", "7",
         "/api/reservations", "page", "2", 100, true},
        {"Beds24", [] { return std::make_unique<test::Beds24Fake>(); }, "/v2", "5", "/v2/bookings",
         "page", "2", 100, false},
        {"Hostaway", [] { return std::make_unique<test::HostawayFake>(); }, "/v1", "40160",
         "/v1/reservations", "offset", "100", 100, false},
        {"Guesty", [] { return std::make_unique<test::GuestyFake>(); }, "/v1", "L1",
         "/v1/reservations", "skip", "100", 100, true},
        {"Octorate", [] { return std::make_unique<test::OctorateFake>(); }, "/connect/rest/v1",
         "366879", "/reservation/366879", "page", "1", 100, false},
    };
}

class SyncFaults : public ::testing::Test {
  protected:
    test::TempDir keys;
    CredentialVault vault{keys / "credentials.key"};
    test::ModelDb db;
    Store& s = db.store();
    test::InstantWaits waits;

    void map(const Provider& p) {
        std::int64_t apt = db.property(std::string("Casa ") + p.name);
        s.run("INSERT INTO channel_properties (provider, remote_id, name) VALUES (?, ?, 'x')",
              {p.name, p.remote});
        s.run(
            "INSERT INTO channel_property_mapping (provider, property_id, remote_id, "
            "remote_name) VALUES (?, ?, ?, 'x')",
            {p.name, apt, p.remote});
        s.run("INSERT OR IGNORE INTO channel_integrations (provider) VALUES (?)", {p.name});
        s.run("UPDATE channel_integrations SET last_sync = 'before' WHERE provider = ?", {p.name});
    }
    ChannelFields fields(const Provider& p, const test::ServiceFake& f) {
        ChannelFields out;
        out.provider = p.name;
        out.key = std::string(p.name) == "Smoobu" ? "smoobu-key" : "pasted-token";
        out.base = f.host() + p.base_suffix;
        return out;
    }
    std::int64_t stored(const std::string& provider) {
        return s.one("SELECT count(*) FROM bookings WHERE external_source = ?", {provider})
            ->at(0)
            .as_int();
    }
    std::string last_sync(const std::string& provider) {
        return s.one("SELECT last_sync FROM channel_integrations WHERE provider = ?", {provider})
            ->at(0)
            .text();
    }
    std::string last_log(const std::string& provider, std::string* level = nullptr) {
        auto row = s.one(
            "SELECT level, message FROM channel_sync_log WHERE provider = ? ORDER BY id DESC "
            "LIMIT 1",
            {provider});
        if (!row) return "";
        if (level) *level = row->at(0).text();
        return row->at(1).text();
    }
};

// A fault that passes: the page is asked again after the wait the service
// asked for (or 1 s), and every stay is stored as if nothing happened.
TEST_F(SyncFaults, AFaultThatPassesIsWaitedOutAndEveryPageIsRead) {
    struct Kind {
        int status;
        std::string retry_after;
        std::vector<ms> waited;
    };
    const Kind kinds[] = {
        {429, "7", {7000ms}},
        {429, "600", {60000ms}},  // capped
        {503, "", {1000ms}},
        {0, "", {1000ms}},  // the connection drops
    };
    for (const Provider& p : providers()) {
        for (const Kind& k : kinds) {
            SCOPED_TRACE(std::string(p.name) + " " + std::to_string(k.status));
            auto fake = p.make();
            fake->set_properties({{p.remote, "Casa"}});
            fake->set_stays(test::stays_for(p.remote, "R", 150, 5));
            fake->fail({p.list, p.page_param, p.page2, k.status, k.retry_after, 1});
            std::size_t before = waits.waits().size();
            std::atomic<bool> cancel{false};
            ChannelBookingPage page =
                channel_request_bookings(channel_connection(fields(p, *fake)), cancel);
            EXPECT_EQ(page.incomplete, "");
            EXPECT_EQ(page.records.size(), 150u);
            std::vector<ms> all = waits.waits();
            EXPECT_EQ(std::vector<ms>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
                      k.waited);
        }
    }
}

// A fault that stays: what was read is stored, the run is an error that
// says how much it read, last_sync stays, and the log says ERRORE.
TEST_F(SyncFaults, APageThatCannotBeReadMakesTheRunAnErrorThatKeepsWhatItRead) {
    for (const Provider& p : providers()) {
        SCOPED_TRACE(p.name);
        map(p);
        auto fake = p.make();
        fake->set_properties({{p.remote, "Casa"}});
        fake->set_stays(test::stays_for(p.remote, "R", 150, 5));
        fake->fail({p.list, p.page_param, p.page2, 429, "3", -1});
        std::size_t before = waits.waits().size();
        SourceOutcome r = channel_sync(s, fields(p, *fake), false, vault);
        EXPECT_FALSE(r.completed);
        ASSERT_FALSE(r.notices.empty());
        std::string expected = std::string("Sincronizzazione incompleta: letti 100 ") +
                               (p.counts ? "di 150 " : "") + "record (pagina 2: HTTP 429).";
        const std::string& text = r.notices.back().text;
        EXPECT_EQ(text.substr(0, text.find('\n')), expected);
        EXPECT_EQ(r.notices.back().kind, Notice::Kind::error);
        EXPECT_EQ(stored(p.name), 100);
        EXPECT_EQ(last_sync(p.name), "before");
        std::string level;
        EXPECT_EQ(last_log(p.name, &level).substr(0, expected.size()), expected);
        EXPECT_EQ(level, "ERRORE");
        // Five more tries, each after the 3 s the service asked for.
        EXPECT_EQ(waits.waits().size() - before, 5u);
        EXPECT_EQ(waits.waits().back(), 3000ms);
    }
}

TEST_F(SyncFaults, AServerErrorIsAskedAgainThreeTimesWithGrowingWaits) {
    Provider p = providers()[2];  // Hostaway
    map(p);
    auto fake = p.make();
    fake->set_properties({{p.remote, "Casa"}});
    fake->set_stays(test::stays_for(p.remote, "R", 250, 5));
    fake->fail({p.list, "offset", "200", 503, "", -1});
    SourceOutcome r = channel_sync(s, fields(p, *fake), true, vault);
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(waits.waits(), (std::vector<ms>{1000ms, 2000ms, 4000ms}));
    EXPECT_EQ(fake->requests_to(p.list).size(), 3u + 3u);
    EXPECT_EQ(stored("Hostaway"), 200);
    EXPECT_EQ(last_sync("Hostaway"), "before");
    std::string level;
    const std::string expected =
        "Sincronizzazione incompleta: letti 200 record (pagina 3: HTTP 503).\n"
        "Sync Hostaway: 200 nuove";
    EXPECT_EQ(last_log("Hostaway", &level).substr(0, expected.size()), expected);
    EXPECT_EQ(level, "ERRORE");
}

// Not even the first page: the same error, nothing stored, last_sync kept.
TEST_F(SyncFaults, AFirstPageThatCannotBeReadIsTheSameError) {
    Provider p = providers()[2];  // Hostaway
    map(p);
    auto fake = p.make();
    fake->set_properties({{p.remote, "Casa"}});
    fake->set_stays(test::stays_for(p.remote, "R", 250, 5));
    fake->fail({p.list, "offset", "0", 429, "2", -1});
    SourceOutcome r = channel_sync(s, fields(p, *fake), false, vault);
    EXPECT_FALSE(r.completed);
    ASSERT_FALSE(r.notices.empty());
    const std::string& text = r.notices.back().text;
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "Sincronizzazione incompleta: letti 0 record (pagina 1: HTTP 429).");
    EXPECT_EQ(stored("Hostaway"), 0);
    EXPECT_EQ(last_sync("Hostaway"), "before");
    // The older request is no way around a rate limit.
    for (const auto& req : fake->requests_to(p.list)) EXPECT_EQ(req.param("limit"), "100");
}

// Only a documented list unknown to the service (400, 404, 405 on its first
// page) sends the run to the older request; any other failure is the run's.
TEST_F(SyncFaults, TheOlderRequestOnlyWhenTheDocumentedOneIsUnknown) {
    struct Row {
        int status;
        bool older;
    };
    for (Row row : {Row{400, true}, Row{404, true}, Row{405, true}, Row{401, false},
                    Row{500, false}, Row{429, false}, Row{0, false}}) {
        SCOPED_TRACE(row.status);
        test::SmoobuFake fake;
        fake.set_stays(test::stays_for("7", "R", 3, 5));
        fake.fail({"/api/reservations", "page", "1", row.status, "", -1});
        std::atomic<bool> cancel{false};
        ChannelConnection c = channel_connection(fields(providers()[0], fake));
        bool older_asked = false;
        try {
            ChannelBookingPage page = channel_request_bookings(c, cancel);
            // The older request read them all, or the run says it read none.
            if (row.older) {
                EXPECT_EQ(page.records.size(), 3u);
                EXPECT_EQ(page.incomplete, "");
            } else {
                EXPECT_TRUE(page.records.empty());
                EXPECT_EQ(page.incomplete.rfind("Sincronizzazione incompleta: letti 0 record", 0),
                          0u);
            }
        } catch (const SourceError&) {
            EXPECT_FALSE(row.older);  // a refusal of the key stays its own error
        }
        for (const auto& req : fake.requests_to("/api/reservations"))
            older_asked = older_asked || req.param("page").empty();
        EXPECT_EQ(older_asked, row.older);
    }
}

// The later record of an id is the one stored, and a list whose count
// includes the repeat is read to its end without a page past it.
TEST_F(SyncFaults, TheLaterRecordOfAnIdWins) {
    Provider p = providers()[2];  // Hostaway: counts the records it lists
    map(p);
    auto fake = p.make();
    auto stays = test::stays_for(p.remote, "R", 150, 5);
    test::Stay again = stays[3];
    again.total = 999;
    again.first = "Ospite Nuovo";
    again.last = "";
    stays.insert(stays.begin() + 120, again);  // on the second page
    fake->set_stays(stays);
    SourceOutcome r = channel_sync(s, fields(p, *fake), true, vault);
    ASSERT_TRUE(r.completed);
    EXPECT_EQ(stored("Hostaway"), 150);
    auto row = s.one("SELECT gross, guest FROM bookings WHERE external_id = 'R4'");
    ASSERT_TRUE(row);
    EXPECT_DOUBLE_EQ(row->at(0).as_real(), 999);
    EXPECT_EQ(row->at(1).text(), "Ospite Nuovo");
    EXPECT_EQ(fake->requests_to(p.list).size(), 2u);  // 151 read of 151: no third page
}

// Skip-based paging: a record removed before the second page shifts the
// next one onto the first; the count shrank, so the list is read again.
TEST_F(SyncFaults, GuestyIsReadAgainWhenItsCountShrankDuringTheRun) {
    Provider p = providers()[3];
    map(p);
    auto fake = p.make();
    auto stays = test::stays_for(p.remote, "R", 150, 5);
    fake->set_stays(stays);
    std::atomic<bool> removed{false};
    test::ServiceFake* raw = fake.get();
    fake->on_request([&, raw](const test::SeenRequest& r) {
        if (r.param("skip") != "100" || removed.exchange(true)) return;
        auto left = stays;
        left.erase(left.begin() + 10);
        raw->set_stays(left);
    });
    SourceOutcome r = channel_sync(s, fields(p, *fake), true, vault);
    ASSERT_TRUE(r.completed);
    // R101 moved onto the first page after it was read: found by the re-read.
    EXPECT_TRUE(s.one("SELECT 1 FROM bookings WHERE external_id = 'R101'"));
    EXPECT_EQ(stored("Guesty"), 150);  // R11 is still stored from the first page
    fake->on_request({});
}

TEST(RetryAfter, SecondsOrAnHttpDateCappedAtAMinute) {
    set_clock(std::chrono::system_clock::from_time_t(784111777));  // Sun, 06 Nov 1994 08:49:37 GMT
    struct Row {
        const char* value;
        std::optional<ms> wait;
    };
    const Row rows[] = {
        {"7", 7000ms},
        {" 0 ", 0ms},
        {"61", 60000ms},
        {"99999999999", 60000ms},
        {"Sun, 06 Nov 1994 08:50:07 GMT", 30000ms},
        {"Sun, 06 Nov 1994 09:49:37 GMT", 60000ms},
        {"Sun, 06 Nov 1994 08:00:00 GMT", 0ms},  // already past
        {"Sunday, 06-Nov-94 08:49:37 GMT", std::nullopt},
        {"-5", std::nullopt},
        {"soon", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& r : rows) EXPECT_EQ(retry_after_wait(r.value, clock_now()), r.wait) << r.value;
    reset_clock();
}

// "Annulla" ends the real wait at once, however long the service asked.
TEST(RetryWait, AnnullaEndsTheWaitAtOnce) {
    std::atomic<bool> cancel{false};
    std::promise<void> started;
    auto begun = std::chrono::steady_clock::now();
    std::future<bool> waited = std::async(std::launch::async, [&] {
        started.set_value();
        return source_wait(60000ms, &cancel);
    });
    started.get_future().wait();
    cancel = true;
    EXPECT_FALSE(waited.get());
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 500ms);
}

// The whole run: "Annulla" pressed while a 429 is waited out ends the
// fetch as a cancellation, and nothing is stored as a partial success.
TEST_F(SyncFaults, AnnullaDuringAWaitEndsTheRun) {
    Provider p = providers()[0];
    auto fake = p.make();
    fake->set_stays(test::stays_for(p.remote, "R", 150, 5));
    fake->fail({p.list, "page", "2", 429, "30", -1});
    std::atomic<bool> cancel{false};
    waits.on_wait([&] { cancel = true; });
    EXPECT_THROW(channel_request_bookings(channel_connection(fields(p, *fake)), cancel),
                 SourceCancelled);
    EXPECT_EQ(waits.waits(), (std::vector<ms>{30000ms}));
    EXPECT_EQ(fake->requests_to(p.list).size(), 2u);  // no request after "Annulla"
}

// Lodgify's documented list: the same rule, with its own summary.
TEST_F(SyncFaults, LodgifyPartOfTheListIsAnErrorAndLeavesLastSync) {
    test::LodgifyFake lodgify;
    std::int64_t apt = db.property("Casa Blu");
    s.run("INSERT INTO lodgify_properties (lodgify_id, name) VALUES ('1001', 'Blu')");
    s.run("INSERT INTO lodgify_property_mapping VALUES (?, '1001', 'Blu')", {apt});
    lodgify.set_stays(test::stays_for("1001", "", 120, 5));
    lodgify.fail({"/v2/reservations/bookings", "page", "2", 503, "", -1});
    LodgifyFields f;
    f.key = lodgify.key;
    f.base = lodgify.base();
    SourceOutcome o = lodgify_sync(s, f, false, vault);
    EXPECT_FALSE(o.completed);
    EXPECT_EQ(o.problem.substr(0, o.problem.find('\n')),
              "Sincronizzazione incompleta: letti 50 di 120 record (pagina 2: HTTP 503).");
    ASSERT_EQ(o.notices.size(), 1u);
    EXPECT_EQ(o.notices[0].kind, Notice::Kind::error);
    EXPECT_EQ(s.one("SELECT count(*) FROM bookings")->at(0).as_int(), 50);
    EXPECT_TRUE(s.one("SELECT last_sync FROM lodgify_settings WHERE id = 1")->at(0).is_null() ||
                s.one("SELECT last_sync FROM lodgify_settings WHERE id = 1")->at(0).text().empty());
    auto log = s.one("SELECT level FROM lodgify_sync_log ORDER BY id DESC LIMIT 1");
    EXPECT_EQ(log->at(0).text(), "ERRORE");
    // Never the older requests after a page of the documented list was read.
    EXPECT_TRUE(lodgify.requests_to("/v1/reservation").empty());
    EXPECT_EQ(waits.waits(), (std::vector<ms>{1000ms, 2000ms, 4000ms}));
}

}  // namespace
}  // namespace rr
