// The engine's request to a whole address: the answer's bytes as they came,
// the headers a call adds or leaves out, and a redirect's target kept.
#include <gtest/gtest.h>

#include "net/fake_server.h"
#include "sources/source.h"

namespace rr {
namespace {

using test::Answer;

SourceDescription keyed() {
    SourceDescription d;
    d.name = d.title = "Servizio";
    d.missing_key = "Inserisci la chiave";
    d.auth_header = "Authorization";
    d.auth_bearer = true;
    d.error_body_chars = 20;
    return d;
}

TEST(SourceFetch, TheBodyAsItCameWithTheCallsHeaders) {
    test::FakeServer server;
    server.answer("/feed.ics", Answer{200, "BEGIN:VCALENDAR\r\n\xff not json"});
    SourceConnection c;
    c.key = " k-1 ";
    SourceCall call;
    call.accept = "text/calendar";
    call.headers = {{"X-Extra", "1"}};
    long status = 0;
    EXPECT_EQ(source_fetch(keyed(), c, server.base() + "/feed.ics", call, &status),
              "BEGIN:VCALENDAR\r\n\xff not json");
    EXPECT_EQ(status, 200);
    call.authenticated = false;
    source_fetch(keyed(), c, server.base() + "/feed.ics", call);
    std::vector<test::Recorded> seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].header("accept"), "text/calendar");
    EXPECT_EQ(seen[0].header("authorization"), "Bearer k-1");
    EXPECT_EQ(seen[0].header("x-extra"), "1");
    EXPECT_EQ(seen[1].header("authorization"), "");
    EXPECT_EQ(seen[1].header("x-extra"), "1");
}

TEST(SourceFetch, FailuresKeepTheirKindStatusAndTarget) {
    test::FakeServer server;
    Answer moved{301, ""};
    moved.headers = {{"Location", "https://altrove.example/x.ics"}};
    server.answer("/moved", moved);
    server.answer("/echo", Answer{500, "la chiave k-secret-1 non va bene affatto"});
    SourceConnection c;
    c.key = "k-secret-1";
    try {
        source_fetch(keyed(), c, server.base() + "/moved");
        FAIL() << "no error";
    } catch (const SourceHttpError& e) {
        EXPECT_EQ(e.status(), 301);
        EXPECT_EQ(e.location(), "https://altrove.example/x.ics");
    }
    try {
        source_fetch(keyed(), c, server.base() + "/echo");
        FAIL() << "no error";
    } catch (const SourceHttpError& e) {
        // Masked before the cut at 20 characters.
        EXPECT_EQ(std::string(e.what()), "HTTP 500: la chiave *** non va");
    }
    // A keyed source asks nothing without its key; a keyless one does.
    c.key = "  ";
    EXPECT_THROW(
        {
            try {
                source_fetch(keyed(), c, server.base() + "/echo");
            } catch (const SourceError& e) {
                EXPECT_EQ(std::string(e.what()), "Inserisci la chiave");
                throw;
            }
        },
        SourceError);
    EXPECT_EQ(server.requests().size(), 2u);
    SourceDescription keyless = keyed();
    keyless.missing_key.clear();
    EXPECT_THROW(source_fetch(keyless, c, server.base() + "/echo"), SourceHttpError);
    EXPECT_EQ(server.requests().size(), 3u);
}

}  // namespace
}  // namespace rr
