// Lodgify as documented: a ten-year window of 128 stays is read whole from
// the v2 list (pages of 50, every stay, the total count), not the first 50
// upcoming ones that the older requests get.
#include <gtest/gtest.h>

#include <atomic>

#include "lodgify/documented.h"
#include "lodgify/sync.h"
#include "model/model_fixture.h"
#include "sources/service_fakes.h"
#include "store/store.h"
#include "support/fixed_clock.h"

namespace rr {
namespace {

class LodgifyDocumented : public ::testing::Test {
  protected:
    test::FixedClock fixed_clock;
    test::TempDir keys;
    CredentialVault vault{keys / "credentials.key"};
    test::ModelDb db;
    Store& s = db.store();
    test::LodgifyFake lodgify;
    std::int64_t apt = 0;

    void SetUp() override {
        apt = db.property("Casa Blu");
        s.run("INSERT INTO lodgify_properties (lodgify_id, name) VALUES ('1001', 'Blu')");
        s.run("INSERT INTO lodgify_property_mapping VALUES (?, '1001', 'Blu')", {apt});
        lodgify.set_stays(account());
    }
    // 60 stays in the past months, 68 to come (ids 1001...), one of them
    // cancelled and one tentative; one stay of another property; one older
    // than the window.
    std::vector<test::Stay> account() {
        auto stays = test::stays_for("1001", "", 60, -3 * 60 - 10);
        auto future = test::stays_for("1001", "", 68, 5);
        for (auto& f : future) f.id = std::to_string(1000 + std::stoi(f.id));
        stays.insert(stays.end(), future.begin(), future.end());
        stays[70].kind = test::StayKind::cancelled;
        stays[71].kind = test::StayKind::enquiry;
        stays[5].channel = "Booking.com";
        auto other = test::stays_for("2002", "9", 1, 7);
        auto ancient = test::stays_for("1001", "7", 1, -4000);
        stays.insert(stays.end(), other.begin(), other.end());
        stays.insert(stays.end(), ancient.begin(), ancient.end());
        return stays;
    }
    LodgifyFields fields() {
        LodgifyFields f;
        f.key = lodgify.key;
        f.base = lodgify.base();
        f.past = "3650";
        f.future = "730";
        return f;
    }
    std::int64_t count(const std::string& sql) { return s.one(sql)->at(0).as_int(); }
};

// The total, not the amount paid so far.
TEST_F(LodgifyDocumented, GrossIsTheTotalAmount) {
    auto stays = test::stays_for("1001", "", 1, 5);
    stays[0].total = 500;
    stays[0].commission = 75;
    lodgify.set_stays(stays);
    SourceOutcome o = lodgify_sync(s, fields(), true, vault);
    ASSERT_TRUE(o.completed) << o.problem;
    EXPECT_DOUBLE_EQ(s.one("SELECT gross FROM bookings")->at(0).as_real(), 500);
}

TEST_F(LodgifyDocumented, AStayInAnotherCurrencyIsStoredWithItAndSaidInTheSummary) {
    auto stays = test::stays_for("1001", "", 2, 5);
    stays[0].currency = "USD";
    lodgify.set_stays(stays);
    SourceOutcome o = lodgify_sync(s, fields(), true, vault);
    ASSERT_TRUE(o.completed) << o.problem;
    EXPECT_NE(o.summary.find("\nIn altra valuta, da convertire: 1"), std::string::npos)
        << o.summary;
    EXPECT_EQ(s.one("SELECT currency FROM bookings WHERE external_id = '1'")->at(0).text(), "USD");
    EXPECT_EQ(s.one("SELECT currency FROM bookings WHERE external_id = '2'")->at(0).text(), "EUR");
}

// A stay moved to a property without an apartment leaves its old one until
// that property is associated.
TEST_F(LodgifyDocumented, AStayMovedToAnUnassociatedPropertyLeavesItsApartment) {
    auto stays = test::stays_for("1001", "", 2, 5);
    lodgify.set_stays(stays);
    ASSERT_TRUE(lodgify_sync(s, fields(), true, vault).completed);
    stays[0].property = "3003";
    lodgify.set_stays(stays);
    SourceOutcome o = lodgify_sync(s, fields(), true, vault);
    ASSERT_TRUE(o.completed) << o.problem;
    EXPECT_NE(o.summary.find("\nPrenotazioni da associare: 1"), std::string::npos) << o.summary;
    auto row =
        s.one("SELECT property_id, external_property_id FROM bookings WHERE external_id = '1'");
    EXPECT_TRUE(row->at(0).is_null());
    EXPECT_EQ(row->at(1).text(), "3003");

    std::int64_t other = db.property("Casa Verde");
    s.run("INSERT INTO lodgify_properties (lodgify_id, name) VALUES ('3003', 'Verde')");
    s.run("INSERT INTO lodgify_property_mapping VALUES (?, '3003', 'Verde')", {other});
    ASSERT_TRUE(lodgify_sync(s, fields(), true, vault).completed);
    EXPECT_EQ(s.one("SELECT property_id FROM bookings WHERE external_id = '1'")->at(0).as_int(),
              other);
}

TEST_F(LodgifyDocumented, EveryStayOfTheWindowWithItsGuestCountsAmountAndChannel) {
    std::vector<std::pair<std::string, int>> pages;
    std::atomic<bool> cancel{false};
    FetchedBookings f = lodgify_fetch_bookings(
        lodgify_connection(fields()), lodgify_sync_window(fields()), cancel,
        [&](const std::string& path, int page) { pages.emplace_back(path, page); });
    EXPECT_EQ(f.path, "/v2/reservations/bookings");
    EXPECT_EQ(f.records.size(), 129u);  // 128 and the other property's, not the ancient one
    EXPECT_EQ(pages,
              (std::vector<std::pair<std::string, int>>{{f.path, 1}, {f.path, 2}, {f.path, 3}}));
    auto asked = lodgify.requests_to("/v2/reservations/bookings");
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].param("stayFilter"), "All");
    EXPECT_EQ(asked[0].param("size"), "50");
    EXPECT_EQ(asked[2].param("page"), "3");

    SourceOutcome o = lodgify_sync(s, fields(), true, vault);
    ASSERT_TRUE(o.completed) << o.problem;
    // 126 stays; a cancellation and a tentative hold are no stays; the other
    // property is not mapped.
    EXPECT_EQ(o.counts, (SourceCounts{126, 0, 0, 0, 2, 0, 1}));
    EXPECT_EQ(count("SELECT count(*) FROM bookings WHERE external_source = 'Lodgify'"), 126);

    Row first = *s.one("SELECT * FROM bookings WHERE external_id = '1'");
    EXPECT_EQ(first["guest"].text(), "Ospite 1");
    EXPECT_EQ(first["adults_taxable"].as_int(), 2);
    EXPECT_EQ(first["minors_taxable"].as_int(), 1);
    EXPECT_EQ(first["guests"].as_int(), 3);
    EXPECT_DOUBLE_EQ(first["gross"].as_real(), 101.0);
    EXPECT_EQ(first["platform"].text(), "Airbnb");
    EXPECT_EQ(s.one("SELECT platform FROM bookings WHERE external_id = '6'")->at(0).text(),
              "Booking");
    EXPECT_FALSE(s.one("SELECT 1 FROM bookings WHERE external_id IN ('1011', '1012', '71')"));
}

TEST_F(LodgifyDocumented, AStayCancelledAtLodgifyIsRemovedAtTheNextRun) {
    ASSERT_TRUE(lodgify_sync(s, fields(), true, vault).completed);
    ASSERT_TRUE(s.one("SELECT 1 FROM bookings WHERE external_id = '1020'"));
    auto stays = account();
    stays[79].kind = test::StayKind::cancelled;  // 1020
    lodgify.set_stays(stays);
    SourceOutcome o = lodgify_sync(s, fields(), true, vault);
    ASSERT_TRUE(o.completed) << o.problem;
    EXPECT_EQ(o.counts, (SourceCounts{0, 125, 0, 0, 3, 0, 1}));
    EXPECT_FALSE(s.one("SELECT 1 FROM bookings WHERE external_id = '1020'"));
    EXPECT_EQ(count("SELECT count(*) FROM bookings WHERE external_source = 'Lodgify'"), 125);
}

TEST_F(LodgifyDocumented, TheV1ListWithThePeriodWhenThereIsNoV2List) {
    lodgify.v2_list = false;
    DateWindow w = lodgify_sync_window(fields());
    std::atomic<bool> cancel{false};
    std::optional<FetchedBookings> f =
        lodgify_fetch_documented(lodgify_connection(fields()), w, cancel);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->path, "/v1/reservation");
    EXPECT_EQ(f->records.size(), 129u);
    auto asked = lodgify.requests_to("/v1/reservation");
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].param("periodStart"), w.start);
    EXPECT_EQ(asked[0].param("periodEnd"), w.end);
    EXPECT_EQ(asked[2].param("offset"), "100");

    // Neither list: the older requests run (and note their failures).
    LodgifyConnection elsewhere = lodgify_connection(fields());
    elsewhere.base = lodgify.base() + "/nowhere";
    EXPECT_FALSE(lodgify_fetch_documented(elsewhere, w, cancel));
}

TEST_F(LodgifyDocumented, EveryPropertyOfTheV2List) {
    std::vector<test::Property> many;
    for (int i = 1; i <= 120; ++i)
        many.push_back({std::to_string(2000 + i), "Casa " + std::to_string(i)});
    lodgify.set_properties(many);
    PropertyPage p = lodgify_request_properties(lodgify_connection(fields()));
    EXPECT_EQ(p.path, "/v2/properties");
    EXPECT_EQ(p.records.size(), 120u);
    EXPECT_EQ(lodgify.requests_to("/v2/properties").size(), 3u);
}

// The diagnostics' probes: the first page of each documented list as asked,
// with its status and the shape of its answer; the key in none of it.
TEST_F(LodgifyDocumented, ProbesShowWhatTheDocumentedListsAnswer) {
    std::atomic<bool> cancel{false};
    const DateWindow w = lodgify_sync_window(fields());
    std::vector<EndpointProbe> probes =
        lodgify_probe_documented(lodgify_connection(fields()), w, cancel);
    ASSERT_EQ(probes.size(), 3u);
    const EndpointProbe& v2 = probes[0];
    EXPECT_EQ(v2.url, lodgify.base() +
                          "/v2/reservations/bookings?stayFilter=All&trash=All&includeCount=true&"
                          "page=1&size=50");
    EXPECT_EQ(v2.status, 200);
    EXPECT_EQ(v2.error, "");
    EXPECT_EQ(v2.shape["type"], "object");
    EXPECT_EQ(v2.shape["lists"]["items"], 50);
    ASSERT_TRUE(v2.shape["values"]["count"].is_number());
    EXPECT_GT(v2.shape["values"]["count"].get<int>(), 50);  // more than this page
    EXPECT_FALSE(v2.shape["record_fields"].empty());
    EXPECT_EQ(probes[1].url.rfind(lodgify.base() + "/v1/reservation?periodStart=" + w.start +
                                      "&periodEnd=" + w.end + "&offset=0&limit=50",
                                  0),
              0u)
        << probes[1].url;
    EXPECT_EQ(probes[1].status, 200);
    EXPECT_EQ(probes[2].status, 200);
    // Values of records never show, only their field names.
    const std::string all = json_compact(probes_json(probes));
    EXPECT_EQ(all.find("Ospite"), std::string::npos);
    EXPECT_NE(probe_line(v2).find("-> HTTP 200, "), std::string::npos);

    // A refused key: the status and the service's words, the key masked.
    LodgifyFields wrong = fields();
    wrong.key = "not-the-key-42";
    probes = lodgify_probe_documented(lodgify_connection(wrong), w, cancel);
    ASSERT_EQ(probes.size(), 3u);
    for (const EndpointProbe& p : probes) {
        EXPECT_EQ(p.status, 401) << p.label;
        EXPECT_FALSE(p.error.empty());
        EXPECT_TRUE(p.shape.is_null());
        EXPECT_EQ(json_compact(probes_json({p})).find("not-the-key-42"), std::string::npos);
    }
    cancel = true;
    EXPECT_THROW(lodgify_probe_documented(lodgify_connection(fields()), w, cancel),
                 LodgifyCancelled);
}

}  // namespace
}  // namespace rr
