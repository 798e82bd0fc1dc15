#include "lodgify/client.h"

#include <gtest/gtest.h>

#include "net/fake_server.h"

namespace rr {
namespace {

using namespace std::chrono_literals;
using test::Answer;
using test::FakeServer;

LodgifyConnection conn(const FakeServer& s, const std::string& key = "k-123") {
    LodgifyConnection c;
    c.key = key;
    c.base = s.base();
    return c;
}

template <typename F>
std::string error_of(F f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(LodgifyUrl, QueryDropsEmptyValuesAndKeepsOrder) {
    EXPECT_EQ(lodgify_url("https://h", "/v2/x", {{"limit", 1}, {"start_date", ""}}),
              "https://h/v2/x?limit=1");
    EXPECT_EQ(lodgify_url("https://h", "/v2/x", {{"a", nullptr}, {"b", ""}}), "https://h/v2/x");
    EXPECT_EQ(lodgify_url("https://h", "v2/x", {}), "https://h/v2/x");
    EXPECT_EQ(lodgify_url("https://h//", "//v2/x", {}), "https://h/v2/x");
    EXPECT_EQ(lodgify_url(" https://h/api/ ", "/v2/x", {}), "https://h/api/v2/x");
    EXPECT_EQ(lodgify_url("", "/v2/x", {}), "https://api.lodgify.com/v2/x");
    // Slashes alone are no address: the documented one, as the field is saved.
    EXPECT_EQ(lodgify_url(" / ", "/v2/x", {}), "https://api.lodgify.com/v2/x");
    EXPECT_EQ(lodgify_url("https://h", "x",
                          {{"z", "a b&c"}, {"città", "è"}, {"n", 2.5}, {"m", 40.0}, {"t", true}}),
              "https://h/x?z=a+b%26c&citt%C3%A0=%C3%A8&n=2.5&m=40&t=true");
}

TEST(LodgifyRequest, SendsExactlyTheQueryAndTheThreeHeaders) {
    FakeServer server;
    server.answer("/v2/properties", Answer{200, "[{\"id\":1}]"});
    LodgifyConnection c = conn(server, "  k-123  ");
    c.base = server.base() + "//";
    Json v = lodgify_request(c, "/v2/properties", {{"limit", 1}, {"start_date", ""}});
    EXPECT_EQ(json_compact(v), "[{\"id\":1}]");
    lodgify_request(c, "v2/properties", {{"a", nullptr}, {"b", ""}});
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].path, "/v2/properties");
    EXPECT_EQ(reqs[0].query, "limit=1");
    EXPECT_EQ(reqs[1].path, "/v2/properties");
    EXPECT_FALSE(reqs[1].has_query);
    EXPECT_EQ(reqs[0].header("x-apikey"), "k-123");
    EXPECT_EQ(reqs[0].header("accept"), "application/json");
    EXPECT_EQ(reqs[0].header("user-agent"), "Varnolt-Rorora-Rovorez/3.0.2");
}

TEST(LodgifyRequest, AnswerDecoding) {
    FakeServer server;
    server.answer("/blank", Answer{200, " \r\n\t "});
    server.answer("/empty", Answer{200, ""});
    server.answer("/text", Answer{200, "\"ciao\""});
    server.answer("/bad-utf8", Answer{200, "{\"n\":\"a\xff\"}"});
    server.answer("/invalid", Answer{200, "{\"a\": "});
    LodgifyConnection c = conn(server);
    EXPECT_EQ(lodgify_request(c, "/blank"), Json::object());
    EXPECT_EQ(lodgify_request(c, "/empty"), Json::object());
    EXPECT_TRUE(lodgify_items(lodgify_request(c, "/blank")).empty());
    EXPECT_EQ(lodgify_request(c, "/text"), Json("ciao"));
    EXPECT_EQ(lodgify_request(c, "/bad-utf8")["n"], Json("a\xEF\xBF\xBD"));
    std::string e = error_of([&] { lodgify_request(c, "/invalid"); });
    EXPECT_EQ(e.rfind("Risposta non valida dal server (JSON): riga 1, colonna ", 0), 0u) << e;
}

TEST(LodgifyRequest, Failures) {
    FakeServer server;
    server.answer("/boom", Answer{500, std::string(800, 'z')});
    server.answer("/slow", Answer{.body = "{}", .held = true});
    LodgifyConnection c = conn(server);
    EXPECT_EQ(error_of([&] { lodgify_request(c, "/boom"); }), "HTTP 500: " + std::string(500, 'z'));
    c.timeout = 500ms;
    EXPECT_EQ(error_of([&] { lodgify_request(c, "/slow"); }),
              "Tempo scaduto in attesa della risposta (500 ms)");

    LodgifyConnection refused = c;
    refused.base = "http://127.0.0.1:" + std::to_string(test::closed_port());
    std::string e = error_of([&] { lodgify_request(refused, "/x"); });
    EXPECT_EQ(e.rfind("Connessione non riuscita: ", 0), 0u) << e;

    LodgifyConnection plain = c;
    plain.base = "http://api.lodgify.com";
    EXPECT_EQ(error_of([&] { lodgify_request(plain, "/x"); }), net::BAD_ADDRESS);

    LodgifyConnection small = c;
    small.max_body = 10;
    server.answer("/big", Answer{200, std::string(64, ' ')});
    EXPECT_EQ(error_of([&] { lodgify_request(small, "/big"); }), net::TOO_LARGE);
}

TEST(LodgifyRequest, EmptyKeySendsNothing) {
    FakeServer server;
    EXPECT_EQ(error_of([&] { lodgify_request(conn(server, " \t"), "/v2/properties"); }), NO_KEY);
    EXPECT_TRUE(server.requests().empty());
}

TEST(LodgifyRequest, KeyEchoedByTheServerIsMasked) {
    FakeServer server;
    server.answer("/echo", Answer{403, "invalid key k-SECRET-9 for k-SECRET-9"});
    std::string e = error_of([&] { lodgify_request(conn(server, "k-SECRET-9"), "/echo"); });
    EXPECT_EQ(e,
              "HTTP 403: La chiave API non è valida o non ha i permessi necessari. (invalid key "
              "*** for ***)");
}

TEST(LodgifyEndpoints, TriesInOrderAndListsTheLastFourFailures) {
    FakeServer server;
    server.answer("/p6", Answer{200, "{\"items\":[]}"});
    for (int i = 1; i <= 5; ++i)
        server.answer("/p" + std::to_string(i), Answer{500, "e" + std::to_string(i)});
    LodgifyConnection c = conn(server);
    EndpointAnswer a = lodgify_try_endpoints(c, {"/p1", "/p2", "/p6", "/p3"}, {{"limit", 1}});
    EXPECT_EQ(a.path, "/p6");  // an answer without records counts as success
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[0].path, "/p1");
    EXPECT_EQ(reqs[1].path, "/p2");
    EXPECT_EQ(reqs[2].path, "/p6");
    for (const auto& r : reqs) EXPECT_EQ(r.query, "limit=1");

    std::string e = error_of([&] {
        lodgify_try_endpoints(c, {"/p1", "/p2", "/p3", "/p4", "/p5"});
    });
    EXPECT_EQ(e,
              "Nessun endpoint Lodgify ha risposto.\n/p2: HTTP 500: e2\n/p3: HTTP 500: e3\n"
              "/p4: HTTP 500: e4\n/p5: HTTP 500: e5");
}

TEST(LodgifyItems, EnvelopesAndSearchOrder) {
    struct Case {
        const char* answer;
        const char* items;
    } cases[] = {
        {R"([1,2])", "[1,2]"},
        {R"("x")", "[]"},
        {R"(42)", "[]"},
        {R"(null)", "[]"},
        {R"({})", "[]"},
        {R"({"items": [], "data": [1]})", "[]"},
        {R"({"items": {"x": 1}, "data": [1]})", "[1]"},
        {R"({"data": {"bookings": [7]}})", "[7]"},
        {R"({"data": {"items": []}, "bookings": [3]})", "[3]"},
        {R"({"data": {"items": []}})", "[]"},
        {R"({"reservations": [5], "items": "no", "count": [9]})", "[5]"},
        {R"({"total": 3, "rows": [1]})", "[]"},
        {R"({"results": {"data": {"properties": [{"id": 1}]}}})", "[{\"id\":1}]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(json_compact(lodgify_items(json_parse(c.answer))), c.items) << c.answer;
}

}  // namespace
}  // namespace rr
