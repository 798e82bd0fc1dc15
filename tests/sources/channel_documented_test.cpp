// The five channel managers as they document their lists: every page until
// the service's own signal, cancellations and no-stay records removed, the
// guest, counts, amount and channel of each stay stored.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "base/numbers.h"
#include "channels/bookings.h"
#include "channels/documented.h"
#include "channels/properties.h"
#include "model/booking_list.h"
#include "model/model_fixture.h"
#include "model/snapshot.h"
#include "net/fake_server.h"
#include "sources/service_fakes.h"
#include "sources/writes.h"
#include "store/store.h"

namespace rr {
namespace {

using test::StayKind;

struct Case {
    const char* provider;
    std::function<std::unique_ptr<test::ServiceFake>()> make;
    std::string key;          // the API key field
    std::string base_suffix;  // after the fake's host
    std::string remote;       // the mapped remote property
    std::string prefix;       // of its stay ids
    int stays;
    std::vector<std::pair<int, StayKind>> kinds;  // stays that are no stay
    std::string path;                             // of the documented list
    std::size_t pages;                            // requests to it
    SourceCounts counts;
    // One stored stay: id, guest, guests, gross.
    std::string id, guest;
    std::int64_t guests;
    double gross;
};

std::vector<Case> cases() {
    return {
        {"Smoobu",
         [] { return std::make_unique<test::SmoobuFake>(); },
         "smoobu-key",
         "/api",
         "7",
         "S",
         230,
         {{0, StayKind::cancelled}, {1, StayKind::blocked}},
         "/api/reservations",
         3,
         {229, 0, 0, 0, 1, 0, 0},  // the blocked period is stored as an owner block
         "S3",
         "Ospite 3",
         4,
         103},
        {"Beds24",
         [] { return std::make_unique<test::Beds24Fake>(); },
         "pasted-token",
         "/v2",
         "5",
         "B",
         229,
         {{0, StayKind::cancelled}, {1, StayKind::blocked}, {2, StayKind::enquiry}},
         "/v2/bookings",
         3,
         {227, 0, 0, 0, 1, 0, 0},  // "black" is stored as an owner block
         "B4",
         "Ospite 4",
         2,
         104},
        {"Hostaway",
         [] { return std::make_unique<test::HostawayFake>(); },
         "pasted-token",
         "/v1",
         "40160",
         "H",
         28,
         {{0, StayKind::enquiry}},
         "/v1/reservations",
         1,
         {27, 0, 0, 0, 1, 0, 0},
         "H2",
         "Ospite 2",
         5,
         102},
        {"Guesty",
         [] { return std::make_unique<test::GuestyFake>(); },
         "pasted-token",
         "/v1",
         "L1",
         "G",
         130,
         {{0, StayKind::cancelled}, {1, StayKind::enquiry}},
         "/v1/reservations",
         2,
         {128, 0, 0, 0, 2, 0, 0},
         "G3",
         "Ospite 3",
         4,
         103},
        // The base as seeded before ("/connect/rest"): the paths carry "/v1".
        {"Octorate",
         [] { return std::make_unique<test::OctorateFake>(); },
         "pasted-token",
         "/connect/rest",
         "366879",
         "O",
         120,
         {{0, StayKind::cancelled}},
         "/connect/rest/v1/reservation/366879",
         2,
         {119, 0, 0, 0, 1, 0, 4},
         "O3",
         "",
         1,
         103},
    };
}

class ChannelDocumented : public ::testing::Test {
  protected:
    test::TempDir keys;
    CredentialVault vault{keys / "credentials.key"};
    test::ModelDb db;
    Store& s = db.store();

    std::int64_t map(const Case& c) {
        std::int64_t apt = db.property(std::string("Casa ") + c.provider);
        s.run("INSERT INTO channel_properties (provider, remote_id, name) VALUES (?, ?, 'x')",
              {c.provider, c.remote});
        s.run(
            "INSERT INTO channel_property_mapping (provider, property_id, remote_id, "
            "remote_name) VALUES (?, ?, ?, 'x')",
            {c.provider, apt, c.remote});
        return apt;
    }
    std::vector<test::Stay> account(const Case& c) {
        auto stays = test::stays_for(c.remote, c.prefix, c.stays, 5);
        for (const auto& [i, kind] : c.kinds) stays[static_cast<std::size_t>(i)].kind = kind;
        // A stay of an unmapped property, and one older than the window.
        auto other = test::stays_for("999", "X", 4, 5);
        stays.insert(stays.end(), other.begin(), other.end());
        auto ancient = test::stays_for(c.remote, "A", 1, -4000);
        stays.insert(stays.end(), ancient.begin(), ancient.end());
        return stays;
    }
    ChannelFields fields(const Case& c, const test::ServiceFake& f) {
        ChannelFields out;
        out.provider = c.provider;
        out.key = c.key;
        out.base = f.host() + c.base_suffix;
        return out;
    }
};

TEST_F(ChannelDocumented, EveryStayOfTheWindowWithItsGuestCountsAmountAndChannel) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.provider);
        auto fake = c.make();
        map(c);
        fake->set_properties({{c.remote, "Casa"}, {"999", "Altra"}});
        fake->set_stays(account(c));
        SourceOutcome r = channel_sync(s, fields(c, *fake), true, vault);
        ASSERT_TRUE(r.completed);
        SourceCounts expected = c.counts;
        // The unmapped property's stays, where the service lists them with the others.
        if (std::string(c.provider) != "Octorate") expected.skipped = 4;
        EXPECT_EQ(r.counts, expected);
        EXPECT_EQ(fake->requests_to(c.path).size(), c.pages);
        EXPECT_EQ(s.one("SELECT count(*) FROM bookings WHERE external_source = ?", {c.provider})
                      ->at(0)
                      .as_int(),
                  expected.inserted);
        auto row = s.one("SELECT * FROM bookings WHERE external_source = ? AND external_id = ?",
                         {c.provider, c.id});
        ASSERT_TRUE(row);
        EXPECT_EQ(row->get("guest").text(), c.guest);
        EXPECT_EQ(row->get("guests").as_int(), c.guests);
        EXPECT_DOUBLE_EQ(row->get("gross").as_real(), c.gross);
        EXPECT_EQ(row->get("platform").text(), "Airbnb");
        EXPECT_FALSE(s.one("SELECT 1 FROM bookings WHERE external_id = 'A1'"));
    }
}

// Each service lists several amounts; the one stored is the host's price to
// the guest before any channel commission and without the guest's taxes.
// The stay's figures all differ, so a wrong field shows.
TEST_F(ChannelDocumented, GrossIsTheHostsPriceBeforeCommissionWithoutTaxes) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.provider);
        auto fake = c.make();
        map(c);
        auto stays = test::stays_for(c.remote, c.prefix, 1, 5);
        stays[0].total = 500;
        stays[0].taxes = 20;
        stays[0].commission = 75;
        stays[0].cleaning = 50;
        fake->set_properties({{c.remote, "Casa"}});
        fake->set_stays(stays);
        SourceOutcome r = channel_sync(s, fields(c, *fake), true, vault);
        ASSERT_TRUE(r.completed);
        auto row = s.one("SELECT gross FROM bookings WHERE external_source = ?", {c.provider});
        ASSERT_TRUE(row);
        EXPECT_DOUBLE_EQ(row->at(0).as_real(), 500);
    }
}

TEST(ChannelGross, GuestyWithoutSubTotalAddsTheFaresAndNeverTakesThePayout) {
    EXPECT_DOUBLE_EQ(channel_gross(json_parse(R"({"money":{"fareAccommodation":400,
        "fareCleaning":60,"hostPayout":390}})"),
                                   "Guesty"),
                     460);
    EXPECT_DOUBLE_EQ(channel_gross(json_parse(R"({"money":{"hostPayout":390}})"), "Guesty"), 0);
    EXPECT_DOUBLE_EQ(
        channel_gross(json_parse(R"({"totalPrice":267,"taxAmount":null})"), "Hostaway"), 267);
}

// An owner's period is availability: stored, in the calendar and the
// overlap check, but with no guest, amount, city tax or fee; a booking that
// becomes one loses its figures.
TEST_F(ChannelDocumented, OwnerBlocksAreStoredAsAvailabilityWithEveryFigureZero) {
    for (const Case& c : cases()) {
        std::string provider = c.provider;
        if (provider != "Smoobu" && provider != "Beds24" && provider != "Hostaway") continue;
        SCOPED_TRACE(provider);
        auto fake = c.make();
        map(c);
        auto stays = test::stays_for(c.remote, c.prefix, 2, 5);
        stays[0].kind = StayKind::blocked;
        stays[0].adults = 4;
        stays[0].total = 0;
        fake->set_properties({{c.remote, "Casa"}});
        fake->set_stays(stays);
        ASSERT_TRUE(channel_sync(s, fields(c, *fake), true, vault).completed);
        // The second run: the stay turned into a block at the service.
        stays[1].kind = StayKind::blocked;
        fake->set_stays(stays);
        ASSERT_TRUE(channel_sync(s, fields(c, *fake), true, vault).completed);
        for (const char* id : {"1", "2"}) {
            auto row = s.one(
                "SELECT guest, gross, platform_pct, pm_pct, clean_cost, adults_taxable, "
                "other_exempt FROM bookings WHERE external_source = ? AND external_id = ?",
                {provider, c.prefix + id});
            ASSERT_TRUE(row) << id;
            EXPECT_EQ(row->at(0).text(), OWNER_BLOCK_GUEST);
            for (int col = 1; col <= 5; ++col) EXPECT_DOUBLE_EQ(num(row->at(col)), 0) << col;
            EXPECT_EQ(row->at(6).as_int(), 1);  // one exempt guest: no city tax
        }
    }
}

// A stay in another currency keeps its amount and currency but counts in
// no figure until its euros are entered; the summary says how many wait.
TEST_F(ChannelDocumented, AStayInAnotherCurrencyCountsInNoFigureUntilGivenInEuros) {
    for (const Case& c : cases()) {
        std::string provider = c.provider;
        if (provider != "Hostaway" && provider != "Guesty") continue;
        SCOPED_TRACE(provider);
        auto fake = c.make();
        std::int64_t apt = map(c);
        auto stays = test::stays_for(c.remote, c.prefix, 3, 5);
        stays[0].total = 1000;
        stays[0].currency = "USD";
        stays[1].total = 800;
        stays[1].currency = "gbp";
        stays[2].total = 500;
        fake->set_properties({{c.remote, "Casa"}});
        fake->set_stays(stays);
        SourceOutcome r = channel_sync(s, fields(c, *fake), false, vault);
        ASSERT_TRUE(r.completed);
        EXPECT_NE(r.notices.back().text.find("\nIn altra valuta, da convertire: 2"),
                  std::string::npos)
            << r.notices.back().text;
        auto cur = [&](const std::string& id) {
            return s.one("SELECT currency, gross FROM bookings WHERE external_id = ?", {id});
        };
        EXPECT_EQ(cur(c.prefix + "1")->at(0).text(), "USD");
        EXPECT_EQ(cur(c.prefix + "2")->at(0).text(), "GBP");
        EXPECT_EQ(cur(c.prefix + "3")->at(0).text(), "EUR");
        EXPECT_DOUBLE_EQ(cur(c.prefix + "1")->at(1).as_real(), 1000);

        Snapshot snap = Snapshot::load(s);
        double gross = 0;
        for (const BookingRec& b : snap.bookings)
            if (b.property_id == apt) gross += b.figures.gross;
        EXPECT_DOUBLE_EQ(gross, 500);  // never 1000 + 800 + 500 as euros
        for (const BookingRec& b : snap.bookings) {
            if (b.external_id == c.prefix + "1") {
                EXPECT_EQ(booking_cell_text(b, 6), "1000,00 USD da convertire");
            }
        }

        // The user gives the euros in the booking form: the override counts it.
        s.run("UPDATE bookings SET gross = 920, manual_override = 1 WHERE external_id = ?",
              {c.prefix + "1"});
        snap = Snapshot::load(s);
        gross = 0;
        for (const BookingRec& b : snap.bookings)
            if (b.property_id == apt) gross += b.figures.gross;
        EXPECT_DOUBLE_EQ(gross, 1420);
        s.run("DELETE FROM bookings");
    }
}

// A stay moved at the service to a listing no apartment is associated with
// leaves its old apartment: kept, shown with its listing, in no figure; once
// the listing is associated the next run puts it there.
TEST_F(ChannelDocumented, AStayMovedToAnUnassociatedListingLeavesItsApartment) {
    Case c = cases()[2];  // Hostaway
    auto fake = c.make();
    std::int64_t apt = map(c);
    auto stays = test::stays_for(c.remote, c.prefix, 2, 5);
    stays[0].total = 300;
    fake->set_properties({{c.remote, "Casa"}, {"999", "Altra"}});
    fake->set_stays(stays);
    ASSERT_TRUE(channel_sync(s, fields(c, *fake), true, vault).completed);
    stays[0].property = "999";
    fake->set_stays(stays);
    SourceOutcome r = channel_sync(s, fields(c, *fake), false, vault);
    ASSERT_TRUE(r.completed);
    EXPECT_NE(r.notices.back().text.find("\nPrenotazioni da associare: 1"), std::string::npos)
        << r.notices.back().text;
    auto row = s.one("SELECT property_id, external_property_id FROM bookings WHERE external_id = ?",
                     {c.prefix + "1"});
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->at(0).is_null());
    EXPECT_EQ(row->at(1).text(), "999");
    Snapshot snap = Snapshot::load(s);
    double gross = 0;
    for (const BookingRec& b : snap.bookings) {
        gross += b.figures.gross;
        if (b.external_id == c.prefix + "1") {
            EXPECT_EQ(booking_cell_text(b, 1), "Alloggio non associato: 999");
        }
    }
    EXPECT_DOUBLE_EQ(gross, stays[1].total);  // in no apartment's figures, nor the whole's
    // The provider's page lists it with its listing.
    EXPECT_EQ(unassociated_stays_text(s, "Hostaway"),
              "Prenotazioni da associare: 1\nOspite 1 " + stays[0].checkin + " - " +
                  stays[0].checkout + ": Alloggio non associato: 999");

    std::int64_t other = db.property("Casa Altra");
    s.run(
        "INSERT INTO channel_property_mapping (provider, property_id, remote_id, remote_name) "
        "VALUES ('Hostaway', ?, '999', 'Altra')",
        {other});
    ASSERT_TRUE(channel_sync(s, fields(c, *fake), true, vault).completed);
    EXPECT_EQ(s.one("SELECT property_id FROM bookings WHERE external_id = ?", {c.prefix + "1"})
                  ->at(0)
                  .as_int(),
              other);
    EXPECT_NE(other, apt);
    EXPECT_EQ(unassociated_stays_text(s, "Hostaway"), "");
}

// What a support request shows of each provider: the first page of its
// documented property and booking lists, as the synchronisation asks them,
// with the status and the answer's shape; never the key.
TEST_F(ChannelDocumented, ProbesShowWhatTheDocumentedListsAnswer) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.provider);
        auto fake = c.make();
        fake->set_properties({{c.remote, "Casa"}, {"999", "Altra"}});
        fake->set_stays(account(c));
        std::atomic<bool> cancel{false};
        const ChannelConnection conn = channel_connection(fields(c, *fake));
        std::vector<EndpointProbe> probes =
            channel_probe_documented(conn, channel_window(), cancel);
        ASSERT_EQ(probes.size(), 2u);
        EXPECT_EQ(probes[0].label, "Immobili");
        EXPECT_EQ(probes[0].status, 200) << probes[0].error;
        const EndpointProbe& b = probes[1];
        EXPECT_EQ(b.url.rfind(fake->host() + c.path, 0), 0u) << b.url;
        EXPECT_EQ(b.status, 200) << b.error;
        EXPECT_EQ(b.error, "");
        ASSERT_TRUE(b.shape.is_object());
        EXPECT_EQ(b.shape["type"], "object");
        ASSERT_TRUE(b.shape.contains("lists"));
        // A full first page where the list has more (pages of 100), else
        // every stay of the window (the unmapped property's four too).
        std::size_t longest = 0;
        for (const auto& [k, n] : b.shape["lists"].items())
            longest = std::max(longest, n.get<std::size_t>());
        EXPECT_EQ(longest, c.pages > 1 ? 100u : static_cast<std::size_t>(c.stays + 4));
        EXPECT_FALSE(b.shape["record_fields"].empty());
        const std::string all = json_compact(probes_json(probes));
        EXPECT_EQ(all.find(c.key), std::string::npos);
        EXPECT_EQ(all.find("Ospite"), std::string::npos);
    }
}

// Octorate's accommodations as a bare list or under "data": the property
// import, the connection test and the synchronisation read both.
TEST_F(ChannelDocumented, OctorateAccommodationsAsABareListOrUnderData) {
    Case c = cases()[4];
    for (bool bare : {true, false}) {
        SCOPED_TRACE(bare ? "bare" : "data");
        test::OctorateFake octorate;
        octorate.bare_accommodations = bare;
        octorate.set_properties({{c.remote, "Casa"}, {"777", "Altra"}});
        octorate.set_stays(test::stays_for(c.remote, "O", 3, 5));
        ChannelFields f = fields(c, octorate);
        Notice test = channel_test(s, f, vault);
        EXPECT_EQ(test.text, "Connessione Octorate riuscita.\nEndpoint: /v1/accommodation");
        ChannelPropertyImport imp = channel_fetch_properties(s, f, true, vault);
        ASSERT_TRUE(imp.ok) << imp.notice.text;
        EXPECT_EQ(imp.count, 2u);
        EXPECT_EQ(octorate.requests_to("/connect/rest/accommodations").size(), 0u);
    }
    s.run("DELETE FROM channel_properties");  // map() stores its own
    map(c);
    test::OctorateFake octorate;
    octorate.bare_accommodations = true;
    octorate.set_stays(test::stays_for(c.remote, "O", 3, 5));
    octorate.set_properties({{c.remote, "Casa"}});
    SourceOutcome r = channel_sync(s, fields(c, octorate), true, vault);
    ASSERT_TRUE(r.completed);
    EXPECT_EQ(r.counts.inserted, 3);
}

// Refused credentials: the status and the service's words, the key masked.
TEST_F(ChannelDocumented, ProbesOfRefusedCredentialsShowTheStatusNotTheKey) {
    test::HostawayFake hostaway;
    hostaway.require_token("12345", "right-secret");
    ChannelFields f;
    f.provider = "Hostaway";
    f.key = "12345";
    f.secret = "wrong-secret";
    f.base = hostaway.base();
    std::atomic<bool> cancel{false};
    std::vector<EndpointProbe> probes =
        channel_probe_documented(channel_connection(f), channel_window(), cancel);
    ASSERT_EQ(probes.size(), 2u);
    for (const EndpointProbe& p : probes) {
        EXPECT_FALSE(p.error.empty());
        EXPECT_TRUE(p.shape.is_null());
        EXPECT_EQ(probe_line(p).find("wrong-secret"), std::string::npos);
    }
    EXPECT_NE(probes[0].error.find("Token di accesso Hostaway non ottenuto: HTTP 403"),
              std::string::npos)
        << probes[0].error;
    cancel = true;
    EXPECT_THROW(channel_probe_documented(channel_connection(f), channel_window(), cancel),
                 ChannelCancelled);
}

TEST_F(ChannelDocumented, AStayCancelledAtTheServiceIsRemovedAtTheNextRun) {
    Case c = cases()[0];
    test::SmoobuFake smoobu;
    map(c);
    smoobu.set_stays(account(c));
    ASSERT_TRUE(channel_sync(s, fields(c, smoobu), true, vault).completed);
    ASSERT_TRUE(s.one("SELECT 1 FROM bookings WHERE external_id = 'S5'"));
    auto stays = account(c);
    stays[4].kind = StayKind::cancelled;
    smoobu.set_stays(stays);
    SourceOutcome r = channel_sync(s, fields(c, smoobu), true, vault);
    EXPECT_EQ(r.counts, (SourceCounts{0, 228, 0, 0, 2, 0, 4}));
    EXPECT_FALSE(s.one("SELECT 1 FROM bookings WHERE external_id = 'S5'"));
}

TEST_F(ChannelDocumented, EachPageIsAskedAsDocumented) {
    test::SmoobuFake smoobu;
    Case c = cases()[0];
    smoobu.set_stays(account(c));
    std::vector<std::string> steps;
    std::atomic<bool> cancel{false};
    ChannelWindow w = channel_window();
    auto page = channel_fetch_documented(channel_connection(fields(c, smoobu)), w, cancel,
                                         [&](const std::string& step) { steps.push_back(step); });
    ASSERT_TRUE(page);
    EXPECT_EQ(steps.back(), "Smoobu: richiesta /reservations, pagina 3");
    auto asked = smoobu.requests_to("/api/reservations");
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].param("showCancellation"), "true");
    // Blocked periods are asked for: they are stored as owner blocks.
    EXPECT_EQ(asked[0].param("excludeBlocked"), "");
    EXPECT_EQ(asked[0].param("from"), w.start);
    EXPECT_EQ(asked[2].param("page"), "3");

    // An answer in another shape: nothing here, the older request runs.
    test::FakeServer other;
    other.answer("/api/reservations", test::Answer{200, R"({"result":[]})"});
    ChannelFields f = fields(c, smoobu);
    f.base = other.base() + "/api";
    EXPECT_FALSE(channel_fetch_documented(channel_connection(f), w, cancel));
}

TEST_F(ChannelDocumented, PropertiesFromTheDocumentedListsEveryPage) {
    std::vector<test::Property> many;
    for (int i = 1; i <= 130; ++i)
        many.push_back({std::to_string(5000 + i), "Casa " + std::to_string(i)});
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.provider);
        auto fake = c.make();
        fake->set_properties(many);
        ChannelPropertyImport r = channel_fetch_properties(s, fields(c, *fake), true, vault);
        EXPECT_EQ(s.one("SELECT count(*) FROM channel_properties WHERE provider = ?", {c.provider})
                      ->at(0)
                      .as_int(),
                  130);
        EXPECT_EQ(s.one("SELECT name FROM channel_properties WHERE provider = ? AND remote_id = "
                        "'5130'",
                        {c.provider})
                      ->at(0)
                      .text(),
                  "Casa 130");
    }
}

}  // namespace
}  // namespace rr
