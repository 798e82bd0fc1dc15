// What each service is sent with its booking list: exactly the headers its
// documentation names, whatever else the user filled in.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>

#include "channels/bookings.h"
#include "lodgify/sync.h"
#include "sources/service_fakes.h"

namespace rr {
namespace {

std::set<std::string> header_names(const test::SeenRequest& r) {
    std::set<std::string> names;
    // The test server's own entries, not sent by the program.
    for (const auto& [name, value] : r.headers)
        if (name.rfind("remote_", 0) != 0 && name.rfind("local_", 0) != 0) names.insert(name);
    return names;
}

TEST(ServiceHeaders, EachProviderGetsOnlyItsDocumentedHeaders) {
    struct Row {
        const char* provider;
        std::function<std::unique_ptr<test::ServiceFake>()> make;
        std::string suffix, key, list, auth, value;
        bool client_credentials;
    };
    const Row rows[] = {
        {"Smoobu", [] { return std::make_unique<test::SmoobuFake>(); }, "/api", "smoobu-key",
         "/api/reservations", "api-key", "smoobu-key", false},
        {"Beds24", [] { return std::make_unique<test::Beds24Fake>(); }, "/v2", "long-token",
         "/v2/bookings", "token", "long-token", false},
        {"Hostaway", [] { return std::make_unique<test::HostawayFake>(); }, "/v1", "40160",
         "/v1/reservations", "authorization", "", true},
        {"Guesty", [] { return std::make_unique<test::GuestyFake>(); }, "/v1", "client-1",
         "/v1/reservations", "authorization", "", true},
        {"Octorate", [] { return std::make_unique<test::OctorateFake>(); }, "/connect/rest/v1",
         "client-1", "/reservation/366879", "authorization", "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.provider);
        auto fake = row.make();
        fake->set_properties({{"366879", "Casa"}});
        fake->set_stays(test::stays_for("366879", "R", 3, 5));
        if (row.client_credentials) fake->require_token(row.key, "the-secret");
        ChannelFields f;
        f.provider = row.provider;
        f.key = row.key;
        f.secret = "the-secret";
        f.account = "acct-7";
        f.base = fake->host() + row.suffix;
        std::atomic<bool> cancel{false};
        channel_request_bookings(channel_connection(f), cancel);
        auto asked = fake->requests_to(row.list);
        ASSERT_FALSE(asked.empty());
        for (const auto& r : asked) {
            EXPECT_EQ(header_names(r),
                      (std::set<std::string>{"accept", "host", "user-agent", row.auth}));
            if (!row.value.empty())
                EXPECT_EQ(r.header(row.auth), row.value);
            else
                EXPECT_EQ(r.header(row.auth).rfind("Bearer ", 0), 0u);
            for (const auto& [name, value] : r.headers)
                EXPECT_EQ(value.find("the-secret"), std::string::npos) << name;
        }
    }
}

TEST(ServiceHeaders, LodgifyGetsItsKeyHeaderAlone) {
    test::LodgifyFake lodgify;
    lodgify.set_stays(test::stays_for("1001", "", 3, 5));
    LodgifyConnection c;
    c.key = lodgify.key;
    c.base = lodgify.base();
    lodgify_fetch_bookings(c, DateWindow{"2020-01-01", "2040-01-01"});
    auto asked = lodgify.requests_to("/v2/reservations/bookings");
    ASSERT_FALSE(asked.empty());
    for (const auto& r : asked) {
        EXPECT_EQ(header_names(r),
                  (std::set<std::string>{"accept", "host", "user-agent", "x-apikey"}));
        EXPECT_EQ(r.header("x-apikey"), lodgify.key);
    }
}

}  // namespace
}  // namespace rr
