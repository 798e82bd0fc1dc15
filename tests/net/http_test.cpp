#include "net/http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/text.h"
#include "net/fake_server.h"

namespace rr::net {
namespace {

using namespace std::chrono_literals;
using test::Answer;
using test::FakeServer;

std::string error_of(const std::string& url, const Headers& h = {}, GetOptions opt = {}) {
    try {
        http_get(url, h, opt);
    } catch (const NetError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(Http, OnlyHttpsOrLoopbackHttpIsAllowed) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://api.lodgify.com", true},
        {"https://api.lodgify.com/v2/x?y=1", true},
        {"HTTPS://API.LODGIFY.COM", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://localhost/x", true},
        {"http://[::1]:9/x", true},
        {"http://api.lodgify.com", false},
        {"http://127.0.0.2/", false},
        {"http://127.0.0.1.example.com/", false},
        {"http://localhost.example.com/", false},
        {"ftp://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"api.lodgify.com", false},
        {"", false},
        {"https://", false},
    };
    for (const Case& c : cases) EXPECT_EQ(address_allowed(c.url), c.ok) << c.url;
}

TEST(Http, RefusedAddressSendsNothing) {
    FakeServer server;
    // Same port, plain http under a name that is not loopback.
    std::string url = "http://127.0.0.1.nip.io:" + std::to_string(server.port()) + "/x";
    EXPECT_EQ(error_of(url), BAD_ADDRESS);
    EXPECT_EQ(error_of("http://example.com/x"), BAD_ADDRESS);
    EXPECT_TRUE(server.requests().empty());
}

TEST(Http, FormEncoding) {
    EXPECT_EQ(form_encode("a b"), "a+b");
    EXPECT_EQ(form_encode("AZaz09_.-~"), "AZaz09_.-~");
    EXPECT_EQ(form_encode("&=?/+%#"), "%26%3D%3F%2F%2B%25%23");
    EXPECT_EQ(form_encode("città"), "citt%C3%A0");
    EXPECT_EQ(form_encode(std::string("\0\n", 2)), "%00%0A");
}

TEST(Http, SendsTheHeadersAndReturnsTheBody) {
    FakeServer server;
    server.answer("/ok", Answer{200, "{\"a\":1}"});
    Response r =
        http_get(server.base() + "/ok?x=1", {{"X-ApiKey", "k"}, {"Accept", "application/json"}});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{\"a\":1}");
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].path, "/ok");
    EXPECT_EQ(reqs[0].query, "x=1");
    EXPECT_EQ(reqs[0].header("x-apikey"), "k");
    EXPECT_EQ(reqs[0].header("accept"), "application/json");
}

TEST(Http, HeaderWithLineBreakIsRefusedBeforeSending) {
    FakeServer server;
    std::string e = error_of(server.base() + "/x", {{"X-ApiKey", "abc\r\nX-Evil: 1"}});
    EXPECT_EQ(e, "Intestazione HTTP non valida: X-ApiKey");
    EXPECT_TRUE(server.requests().empty());
}

TEST(Http, FailedStatusCarriesTheFirst500CharactersOfTheBody) {
    FakeServer server;
    // Two-byte characters and a stray byte: the cut counts characters.
    std::string body = "\xff" + std::string(300, 'x');
    for (int i = 0; i < 300; ++i) body += "è";
    server.answer("/boom", Answer{500, body});
    std::string expected = "HTTP 500: \xEF\xBF\xBD" + std::string(300, 'x');
    for (int i = 0; i < 199; ++i) expected += "è";
    EXPECT_EQ(error_of(server.base() + "/boom"), expected);

    server.answer("/missing", Answer{404, ""});
    EXPECT_EQ(error_of(server.base() + "/missing"), "HTTP 404: ");
    // Redirects are not followed: the key would travel with them.
    server.answer("/moved", Answer{301, "moved"});
    EXPECT_EQ(error_of(server.base() + "/moved"), "HTTP 301: moved");
}

// A refused key says so in Italian; the server's own words follow in
// brackets, and the status stays first for whoever reads the log.
TEST(Http, RefusedKeyAddsTheItalianSentence) {
    FakeServer server;
    server.answer("/401", Answer{401, "Unauthorized"});
    server.answer("/403", Answer{403, "{\"detail\":\"forbidden\"}"});
    server.answer("/empty", Answer{401, ""});
    EXPECT_EQ(error_of(server.base() + "/401"),
              "HTTP 401: La chiave API non è valida o non ha i permessi necessari. (Unauthorized)");
    EXPECT_EQ(error_of(server.base() + "/403"),
              "HTTP 403: La chiave API non è valida o non ha i permessi necessari. "
              "({\"detail\":\"forbidden\"})");
    EXPECT_EQ(error_of(server.base() + "/empty"),
              "HTTP 401: La chiave API non è valida o non ha i permessi necessari.");
    try {
        http_get(server.base() + "/403", {});
        ADD_FAILURE();
    } catch (const HttpStatusError& e) {
        EXPECT_EQ(e.status(), 403);
        EXPECT_EQ(e.body(), "{\"detail\":\"forbidden\"}");  // the body itself, unchanged
    }
}

TEST(Http, RefusedConnectionSaysSoInItalianWithTheReasonAfter) {
    std::string e = error_of("http://127.0.0.1:" + std::to_string(test::closed_port()) + "/x");
    const std::string said = "Connessione non riuscita: il server non accetta la connessione (";
    EXPECT_EQ(e.rfind(said, 0), 0u) << e;
    EXPECT_GT(e.size(), said.size() + 1);
    EXPECT_EQ(e.back(), ')');
}

TEST(Http, AWebPageInsteadOfTheAnswerIsNamedNotShown) {
    FakeServer server;
    const std::string page =
        "\n  <!DOCTYPE html><html><head><title>Not Found</title></head><body>...</body></html>";
    server.answer("/feed", Answer{404, page});
    EXPECT_EQ(error_of(server.base() + "/feed"),
              "HTTP 404: la risposta \u00e8 una pagina web (HTML), non i dati richiesti");
    try {
        http_get(server.base() + "/feed", {});
        ADD_FAILURE();
    } catch (const HttpStatusError& e) {
        EXPECT_EQ(e.body(), page);  // kept whole for whoever reads it
    }
}

TEST(Http, StalledAnswerTimesOut) {
    FakeServer server;
    server.answer("/slow", Answer{.body = "{}", .held = true});
    std::string e = error_of(server.base() + "/slow", {}, timeouts(500ms));
    EXPECT_EQ(e, "Tempo scaduto in attesa della risposta (500 ms)");
}

// A byte now and then keeps the read time-out from firing: the limit on the
// whole request ends it.
TEST(Http, DrippingAnswerEndsAtTheRequestLimit) {
    FakeServer server;
    Answer drip{200, "{}"};
    drip.drip = true;
    server.answer("/drip", drip);
    GetOptions opt = timeouts(20s);
    opt.total_timeout = 300ms;
    std::string e = error_of(server.base() + "/drip", {}, opt);
    server.release();
    EXPECT_EQ(e, "Tempo scaduto in attesa della risposta (300 ms)");
    EXPECT_EQ(REQUEST_LIMIT, 120s);
    // Released, the same answer arrives whole within the limit.
    GetOptions whole = timeouts(20s);
    EXPECT_EQ(http_get(server.base() + "/drip", {}, whole).body, "{}");
}

TEST(Http, AbortFlagStopsARequestUnderWay) {
    FakeServer server;
    server.answer("/slow", Answer{.body = "{}", .held = true});
    std::atomic<bool> abort{false};
    GetOptions opt = timeouts(20s);
    opt.abort = &abort;
    // Stops it once the server holds it: the answer would never come.
    std::thread stopper([&] {
        server.wait_held();
        abort = true;
    });
    auto started = std::chrono::steady_clock::now();
    std::string e = error_of(server.base() + "/slow", {}, opt);
    stopper.join();
    EXPECT_EQ(e, CANCELLED);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

TEST(Http, AnswerOverTheLimitIsRefused) {
    FakeServer server;
    server.answer("/sized", Answer{200, std::string(2048, 'a')});
    server.answer("/chunked", Answer{200, std::string(20000, 'a'), {}, true});
    server.answer("/small", Answer{200, std::string(1024, 'a'), {}, true});
    GetOptions opt;
    opt.max_body = 1024;
    EXPECT_EQ(error_of(server.base() + "/sized", {}, opt), TOO_LARGE);
    EXPECT_EQ(error_of(server.base() + "/chunked", {}, opt), TOO_LARGE);
    EXPECT_EQ(http_get(server.base() + "/small", {}, opt).body.size(), 1024u);
}

TEST(Utf8, InvalidSequencesBecomeOneReplacementEach) {
    const std::string R = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain àè €😀", "plain àè €😀"},
        {"a\xff"
         "b",
         "a" + R + "b"},
        {"\xC3", R},  // cut short at the end
        {"\xE2\x82"
         "x",
         R + "x"},                            // truncated three-byte form: one mark
        {"\xC0\xAF", R + R},                  // overlong
        {"\xED\xA0\x80", R + R + R},          // surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
        {"\xF0\x9F\x98", R},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_repair(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace rr::net
