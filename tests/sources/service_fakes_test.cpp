// The fake services themselves: a test against them is worth what they are,
// so they are held to the documented behaviour here.
#define CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#include "sources/service_fakes.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

#include "net/json.h"

namespace rr::test {
namespace {

struct Got {
    int status = 0;
    Json body;
};

Got get(const ServiceFake& f, const std::string& target, const httplib::Headers& h) {
    httplib::Client c(f.host());
    auto res = c.Get(target, h);
    if (!res) return {};
    return {res->status, res->body.empty() ? Json() : json_parse(res->body)};
}

Got post(const ServiceFake& f, const std::string& path, const httplib::Params& form) {
    httplib::Client c(f.host());
    auto res = c.Post(path, form);
    if (!res) return {};
    return {res->status, json_parse(res->body)};
}

std::vector<Stay> past_and_future(const std::string& property, int past, int future) {
    auto a = stays_for(property, "P", past, -3 * past - 10);
    auto b = stays_for(property, "F", future, 5);
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ServiceFakes, LodgifyAnswersUpcomingByDefaultAndAtMostFiftyAPage) {
    LodgifyFake f;
    f.set_stays(past_and_future("11", 60, 68));
    httplib::Headers key{{"X-ApiKey", f.key}};
    // What the older requests get: limit, offset and dates are ignored.
    Got g = get(
        f, "/v2/reservations/bookings?start_date=2000-01-01&end_date=2100-01-01&limit=100&offset=0",
        key);
    ASSERT_EQ(g.status, 200);
    EXPECT_EQ(g.body["items"].size(), 50u);
    EXPECT_TRUE(g.body["count"].is_null());
    EXPECT_EQ(g.body["items"][0]["id"], "F1");

    g = get(f, "/v2/reservations/bookings?stayFilter=All&page=3&size=50&includeCount=true", key);
    EXPECT_EQ(g.body["count"], 128);
    EXPECT_EQ(g.body["items"].size(), 28u);
    EXPECT_EQ(g.body["items"][0]["id"], "F41");

    EXPECT_EQ(get(f, "/v2/reservations/bookings", {{"X-ApiKey", "wrong"}}).status, 401);
}

TEST(ServiceFakes, SmoobuHidesCancellationsUnlessShownAndBlocksUnlessExcluded) {
    SmoobuFake f;
    auto stays = stays_for("7", "S", 3, 5);
    stays[1].kind = StayKind::cancelled;
    stays[2].kind = StayKind::blocked;
    f.set_stays(stays);
    httplib::Headers key{{"Api-Key", f.key}};
    EXPECT_EQ(get(f, "/api/reservations", key).body["bookings"].size(), 2u);
    Got g = get(f, "/api/reservations?showCancellation=true&excludeBlocked=true", key);
    ASSERT_EQ(g.body["bookings"].size(), 2u);
    EXPECT_EQ(g.body["bookings"][1]["type"], "cancellation");
    EXPECT_EQ(g.body["bookings"][0]["guest-name"], "Ospite 1");
    EXPECT_EQ(g.body["page_count"], 1);
}

TEST(ServiceFakes, SmoobuPagesTwentyFiveByDefault) {
    SmoobuFake f;
    f.set_stays(stays_for("7", "S", 60, 5));
    httplib::Headers key{{"Api-Key", f.key}};
    Got g = get(f, "/api/reservations", key);
    EXPECT_EQ(g.body["bookings"].size(), 25u);
    EXPECT_EQ(g.body["page_count"], 3);
    EXPECT_EQ(get(f, "/api/reservations?pageSize=500&page=1", key).body["bookings"].size(), 60u);
}

// A held path answers only once the test releases it; the others answer
// meanwhile.
TEST(ServiceFakes, AHeldPathAnswersWhenReleased) {
    SmoobuFake f;
    f.set_stays(stays_for("7", "S", 2, 5));
    f.hold("/reservations");
    httplib::Headers key{{"Api-Key", f.key}};
    std::atomic<int> status{0};
    std::thread client([&] { status = get(f, "/api/reservations", key).status; });
    ASSERT_TRUE(f.wait_held());
    EXPECT_EQ(get(f, "/api/apartments", key).status, 200);
    EXPECT_EQ(status.load(), 0);
    EXPECT_EQ(f.requests_to("/reservations").size(), 1u);
    f.release();
    client.join();
    EXPECT_EQ(status.load(), 200);
    // Released for good.
    EXPECT_EQ(get(f, "/api/reservations", key).body["bookings"].size(), 2u);
}

TEST(ServiceFakes, Beds24ExchangesTheRefreshTokenAndSignalsTheNextPage) {
    Beds24Fake f;
    f.require_token("refresh-1", "");
    auto stays = stays_for("5", "B", 150, 5);
    stays[0].kind = StayKind::cancelled;
    f.set_stays(stays);
    EXPECT_EQ(get(f, "/v2/authentication/token", {{"refreshToken", "other"}}).status, 401);
    Got t = get(f, "/v2/authentication/token", {{"refreshToken", "refresh-1"}});
    ASSERT_EQ(t.status, 200);
    std::string token = t.body["token"];
    EXPECT_EQ(get(f, "/v2/bookings", {{"token", "pasted"}}).status, 401);

    Got g = get(f, "/v2/bookings", {{"token", token}});
    EXPECT_EQ(g.body["data"].size(), 100u);  // cancelled left out by default
    EXPECT_EQ(g.body["pages"]["nextPageExists"], true);
    g = get(f, "/v2/bookings?page=2&status=confirmed&status=cancelled", {{"token", token}});
    EXPECT_EQ(g.body["data"].size(), 50u);
    EXPECT_EQ(g.body["pages"]["nextPageExists"], false);

    f.expire_tokens();
    EXPECT_EQ(get(f, "/v2/bookings", {{"token", token}}).status, 401);
}

TEST(ServiceFakes, HostawayIssuesTokensForClientCredentialsOnly) {
    HostawayFake f;
    f.require_token("12345", "s3cret");
    f.set_stays(stays_for("40160", "H", 3, 5));
    EXPECT_EQ(post(f, "/v1/accessTokens",
                   {{"grant_type", "client_credentials"},
                    {"client_id", "12345"},
                    {"client_secret", "bad"},
                    {"scope", "general"}})
                  .status,
              403);
    Got t = post(f, "/v1/accessTokens",
                 {{"grant_type", "client_credentials"},
                  {"client_id", "12345"},
                  {"client_secret", "s3cret"},
                  {"scope", "general"}});
    ASSERT_EQ(t.status, 200);
    std::string token = t.body["access_token"];
    Got g = get(f, "/v1/reservations?limit=2&offset=0", {{"Authorization", "Bearer " + token}});
    EXPECT_EQ(g.body["status"], "success");
    EXPECT_EQ(g.body["result"].size(), 2u);
    EXPECT_EQ(g.body["result"][0]["listingMapId"], 40160);
    EXPECT_EQ(f.tokens_issued(), 1);
}

TEST(ServiceFakes, GuestyGivesMoneyOnlyWhenAskedAndAtMostAHundred) {
    GuestyFake f;
    f.set_stays(stays_for("L1", "G", 130, 5));
    httplib::Headers auth{{"Authorization", "Bearer pasted"}};
    Got g = get(f, "/v1/reservations?limit=500", auth);
    EXPECT_EQ(g.body["results"].size(), 100u);
    EXPECT_EQ(g.body["count"], 130);
    EXPECT_FALSE(g.body["results"][0].contains("money"));
    g = get(f, "/v1/reservations?limit=100&skip=100&fields=money.hostPayout", auth);
    EXPECT_EQ(g.body["results"].size(), 30u);
    EXPECT_EQ(g.body["results"][0]["money"]["hostPayout"], 201);
}

TEST(ServiceFakes, OctoratePagesFromZeroPerAccommodation) {
    OctorateFake f;
    auto a = stays_for("366879", "O", 12, 5);
    auto b = stays_for("999", "X", 4, 5);
    a.insert(a.end(), b.begin(), b.end());
    f.set_stays(a);
    httplib::Headers auth{{"Authorization", "Bearer pasted"}};
    Got g = get(f, "/connect/rest/v1/reservation/366879?type=STAY&page=1&size=10", auth);
    EXPECT_EQ(g.body["data"].size(), 2u);
    EXPECT_EQ(g.body["data"][0]["id"], "O11");
    EXPECT_EQ(get(f, "/connect/rest/reservations", auth).status, 404);
}

}  // namespace
}  // namespace rr::test
