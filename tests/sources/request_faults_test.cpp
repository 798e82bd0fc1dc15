// The token exchange and the calendar download go through the engine's one
// request: a rate limit, a server error or a broken connection is asked
// again as for every page, and what still fails keeps its own text.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "channels/config.h"
#include "channels/tokens.h"
#include "files/ical_import.h"
#include "sources/instant_waits.h"
#include "sources/service_fakes.h"

namespace rr {
namespace {

using std::chrono::milliseconds;

struct Exchange {
    const char* provider;
    std::function<std::unique_ptr<test::ServiceFake>()> make;
    std::string base_suffix, key, secret, token_path;
};

std::vector<Exchange> exchanges() {
    return {
        {"Hostaway", [] { return std::make_unique<test::HostawayFake>(); }, "/v1", "12345",
         "s3cret", "/v1/accessTokens"},
        {"Guesty", [] { return std::make_unique<test::GuestyFake>(); }, "/v1", "client-id",
         "client-secret", "/oauth2/token"},
        {"Octorate", [] { return std::make_unique<test::OctorateFake>(); }, "/connect/rest",
         "public_1", "secret_1", "/connect/rest/v1/identity/apilogin"},
        {"Beds24", [] { return std::make_unique<test::Beds24Fake>(); }, "/v2", "refresh-1", "",
         "/v2/authentication/token"},
    };
}

ChannelConnection connection(const Exchange& e, const test::ServiceFake& f) {
    ChannelFields fields;
    fields.provider = e.provider;
    fields.key = e.key;
    fields.secret = e.secret;
    fields.base = f.host() + e.base_suffix;
    return channel_connection(fields);
}

struct Faults {
    const char* name;
    std::vector<test::Fault> faults;  // suffix filled in per service
    std::vector<milliseconds> waits;
};

std::vector<Faults> passing_faults() {
    return {
        {"429 then an answer", {{"", "", "", 429, "2", 1}}, {milliseconds(2000)}},
        {"a dropped connection", {{"", "", "", 0, "", 1}}, {milliseconds(1000)}},
        {"two 5xx",
         {{"", "", "", 503, "", 1}, {"", "", "", 502, "", 1}},
         {milliseconds(1000), milliseconds(2000)}},
    };
}

TEST(TokenExchangeFaults, AskedAgainLikeEveryPageThenTheTokenServes) {
    for (const Exchange& e : exchanges()) {
        for (const Faults& f : passing_faults()) {
            SCOPED_TRACE(std::string(e.provider) + ": " + f.name);
            test::InstantWaits waits;
            auto fake = e.make();
            fake->require_token(e.key, e.secret);
            for (test::Fault fault : f.faults) {
                fault.suffix = e.token_path;
                fake->fail(fault);
            }
            AccessToken t = channel_obtain_token(connection(e, *fake));
            EXPECT_FALSE(t.token.empty());
            EXPECT_EQ(fake->tokens_issued(), 1);
            EXPECT_EQ(fake->requests_to(e.token_path).size(), f.faults.size() + 1);
            EXPECT_EQ(waits.waits(), f.waits);
        }
    }
}

TEST(TokenExchangeFaults, AServerErrorThatStaysIsTheExchangesOwnText) {
    test::InstantWaits waits;
    test::HostawayFake fake;
    fake.require_token("12345", "s3cret");
    fake.fail({"/v1/accessTokens", "", "", 503, "", -1});
    Exchange e = exchanges()[0];
    try {
        channel_obtain_token(connection(e, fake));
        FAIL() << "no error";
    } catch (const SourceError& err) {
        EXPECT_EQ(std::string(err.what()),
                  "Token di accesso Hostaway non ottenuto: HTTP 503: {\"error\":\"fault\"}");
    }
    // Asked the retries' three more times, waiting 1, 2 and 4 seconds.
    EXPECT_EQ(fake.requests_to("/v1/accessTokens").size(), 4u);
    EXPECT_EQ(waits.waits(), (std::vector<milliseconds>{milliseconds(1000), milliseconds(2000),
                                                        milliseconds(4000)}));
}

TEST(TokenExchangeFaults, AnnullaDuringTheWaitStopsTheExchange) {
    test::InstantWaits waits;
    test::HostawayFake fake;
    fake.require_token("12345", "s3cret");
    fake.fail({"/v1/accessTokens", "", "", 429, "30", -1});
    std::atomic<bool> cancel{false};
    waits.on_wait([&] { cancel = true; });
    ChannelConnection c = connection(exchanges()[0], fake);
    c.abort = &cancel;
    try {
        channel_obtain_token(c);
        FAIL() << "no error";
    } catch (const SourceError& err) {
        EXPECT_EQ(std::string(err.what()),
                  std::string("Token di accesso Hostaway non ottenuto: ") + SOURCE_CANCELLED);
    }
    EXPECT_EQ(fake.requests_to("/v1/accessTokens").size(), 1u);
}

const char* const FEED =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:a@example.com\r\n"
    "DTSTART;VALUE=DATE:20270104\r\nDTEND;VALUE=DATE:20270106\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

// A calendar page that serves one feed, with the service fakes' faults.
class CalendarFake : public test::ServiceFake {
  public:
    CalendarFake() { start(); }
    ~CalendarFake() override { stop(); }
    std::string base() const override { return host(); }

  protected:
    test::FakeAnswer answer(const test::SeenRequest& r) override {
        if (r.path == "/feed.ics") return {200, FEED};
        return {404, "Not Found"};
    }
};

TEST(CalendarDownloadFaults, AskedAgainLikeEveryPageThenTheFeedIsRead) {
    for (const Faults& f : passing_faults()) {
        SCOPED_TRACE(f.name);
        test::InstantWaits waits;
        CalendarFake fake;
        for (test::Fault fault : f.faults) {
            fault.suffix = "/feed.ics";
            fake.fail(fault);
        }
        EXPECT_EQ(ical_fetch(fake.host() + "/feed.ics"), FEED);
        std::vector<test::SeenRequest> seen = fake.requests_to("/feed.ics");
        ASSERT_EQ(seen.size(), f.faults.size() + 1);
        for (const test::SeenRequest& r : seen) EXPECT_EQ(r.header("accept"), "text/calendar");
        EXPECT_EQ(waits.waits(), f.waits);
    }
}

TEST(CalendarDownloadFaults, WhatStillFailsKeepsTheTransportsText) {
    test::InstantWaits waits;
    CalendarFake fake;
    fake.fail({"/feed.ics", "", "", 500, "", -1});
    try {
        ical_fetch(fake.host() + "/feed.ics");
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "HTTP 500: {\"error\":\"fault\"}");
    }
    EXPECT_EQ(fake.requests_to("/feed.ics").size(), 4u);

    // A missing feed is not asked again.
    try {
        ical_fetch(fake.host() + "/other.ics");
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "HTTP 404: Not Found");
    }
    EXPECT_EQ(fake.requests_to("/other.ics").size(), 1u);
}

}  // namespace
}  // namespace rr
