#include "channels/client.h"

#include <gtest/gtest.h>

#include <set>

#include "base/clock.h"
#include "channels/channel_fixture.h"

namespace rr {
namespace {

using test::Answer;

class ChannelClient : public test::ChannelTest {};

TEST_F(ChannelClient, SaveStoresCredentialsProtectedAndLoadGivesThemBack) {
    ChannelFields f = fields("Beds24", "  tok-SECRET-1  ");
    f.secret = " sec-SECRET-2 ";
    f.account = " acc-7 ";
    f.base = " https://beds24.example/api/v2/// ";
    f.auto_sync = true;
    EXPECT_EQ(channel_save_config(s, f, false, vault),
              Notice::info("Configurazione Beds24 salvata", CHANNEL_TITLE));
    Row r = *s.one("SELECT * FROM channel_integrations WHERE provider = 'Beds24'");
    EXPECT_TRUE(CredentialVault::is_protected(r["api_key"].text()));
    EXPECT_TRUE(CredentialVault::is_protected(r["api_secret"].text()));
    EXPECT_EQ(r["base_url"].text(), "https://beds24.example/api/v2");
    EXPECT_EQ(r["account_id"].text(), "acc-7");
    EXPECT_EQ(r["auto_sync"].as_int(), 1);
    EXPECT_FALSE(channel_save_config(s, f, true, vault));  // quiet: no box

    ChannelFields loaded;
    loaded.provider = "Beds24";
    ChannelConfigLoad l = channel_load_config(s, loaded, vault);
    EXPECT_TRUE(l.loaded);
    EXPECT_FALSE(l.unreadable);
    EXPECT_EQ(loaded, (ChannelFields{"Beds24", "tok-SECRET-1", "sec-SECRET-2", "acc-7",
                                     "https://beds24.example/api/v2", true}));

    // Other providers keep their own rows.
    ChannelFields smoobu;
    channel_load_config(s, smoobu, vault);
    EXPECT_EQ(smoobu.key, "");
    EXPECT_EQ(smoobu.base, "https://login.smoobu.com/api");
    EXPECT_FALSE(smoobu.auto_sync);

    // Empty stays empty; an empty base is stored empty.
    f.key = "";
    f.secret = "";
    f.base = "//";
    channel_save_config(s, f, true, vault);
    r = *s.one("SELECT * FROM channel_integrations WHERE provider = 'Beds24'");
    EXPECT_EQ(r["api_key"].text(), "");
    EXPECT_EQ(r["api_secret"].text(), "");
    EXPECT_EQ(r["base_url"].text(), "");
    EXPECT_EQ(file_bytes().find("SECRET"), std::string::npos);
}

TEST_F(ChannelClient, PlainLegacyKeyIsUsedAndAKeyOfAnotherVaultIsReported) {
    s.run("UPDATE channel_integrations SET api_key = 'plain-key' WHERE provider = 'Guesty'");
    ChannelFields f;
    f.provider = "Guesty";
    EXPECT_FALSE(channel_load_config(s, f, vault).unreadable);
    EXPECT_EQ(f.key, "plain-key");

    test::TempDir other;
    CredentialVault stranger(other / "credentials.key");
    s.run("UPDATE channel_integrations SET api_key = ? WHERE provider = 'Guesty'",
          {stranger.protect("theirs")});
    ChannelConfigLoad l = channel_load_config(s, f, vault);
    EXPECT_TRUE(l.unreadable);
    EXPECT_EQ(l.notice, Notice::warning(CHANNEL_KEY_UNREADABLE, CHANNEL_TITLE));
    EXPECT_EQ(f.key, "");
    ASSERT_EQ(log("Guesty").size(), 1u);
    EXPECT_EQ(log("Guesty")[0].level, "ATTENZIONE");
}

TEST_F(ChannelClient, EachProviderSendsItsHeadersAndNoEmptyOptionalOnes) {
    struct Case {
        const char* provider;
        const char* path;
        const char* header;
        const char* value;
    } cases[] = {
        {"Smoobu", "/api/apartments", "api-key", "k-123"},
        {"Beds24", "/api/properties", "token", "k-123"},
        {"Guesty", "/api/listings", "authorization", "Bearer k-123"},
        {"Hostaway", "/api/listings", "authorization", "Bearer k-123"},
        {"Octorate", "/api/accommodations", "authorization", "Bearer k-123"},
    };
    for (const Case& c : cases) {
        test::FakeServer srv;
        srv.answer(c.path, Answer{200, "[]"});
        ChannelFields f = fields(c.provider);
        f.base = srv.base() + "/api/";
        std::atomic<bool> cancel{false};
        EXPECT_EQ(channel_probe(channel_connection(f), cancel), std::string(c.path).substr(4));
        // For Guesty, Hostaway and Octorate a secret makes the key and the
        // secret client credentials (tests/sources/token_test.cpp).
        bool client_credentials = std::string(c.provider) == "Guesty" ||
                                  std::string(c.provider) == "Hostaway" ||
                                  std::string(c.provider) == "Octorate";
        if (!client_credentials) f.secret = "s-9";
        f.account = "a-1";
        channel_probe(channel_connection(f), cancel);
        // The documented property list is asked first where there is one
        // (not so answered here): the older request's two are the ones
        // counted.
        for (const auto& r : srv.requests()) {
            EXPECT_EQ(r.header(c.header), c.value) << c.provider;
            EXPECT_EQ(r.header("accept"), "application/json");
        }
        std::vector<test::Recorded> reqs;
        for (const auto& r : srv.requests())
            if (r.path == c.path && r.query == "limit=1") reqs.push_back(r);
        ASSERT_EQ(reqs.size(), 2u) << c.provider;
        for (const auto& r : reqs) {
            EXPECT_EQ(r.header(c.header), c.value) << c.provider;
            EXPECT_EQ(r.header("accept"), "application/json");
            EXPECT_EQ(r.header("user-agent"), "Varnolt-Rorora-Rovorez/3.0.2");
        }
        // With or without a secret and an account filled in, exactly the
        // documented headers: no provider asks for a secret or an account
        // header.
        for (const auto& r : reqs) {
            std::set<std::string> names;
            for (const auto& [name, value] : r.headers)
                if (name.rfind("remote_", 0) != 0 && name.rfind("local_", 0) != 0)
                    names.insert(name);
            EXPECT_EQ(names, (std::set<std::string>{"accept", "host", "user-agent", c.header}))
                << c.provider;
        }
        // One authentication header only.
        for (const char* other : {"api-key", "token", "authorization"}) {
            if (std::string(other) != c.header) {
                EXPECT_EQ(reqs[0].headers.count(other), 0u);
            }
        }
    }
}

// A refusal of a form the service has left says what changed, from the day
// it changed; before it, or for another status, the status speaks alone.
TEST(ChannelRefusal, SaysWhatChangedFromTheDayItChanged) {
    struct Row {
        const char* provider;
        const char* path;
        long status;
        Date today;
        const char* starts;  // empty: no text
    };
    const Row rows[] = {
        {"Smoobu",
         "/reservations",
         401,
         {2026, 9, 25},
         "Smoobu non accetta più la sola chiave API"},
        {"Smoobu", "/apartments", 403, {2027, 1, 3}, "Smoobu non accetta più la sola chiave API"},
        {"Smoobu", "/reservations", 401, {2026, 9, 24}, ""},
        {"Smoobu", "/reservations", 500, {2027, 1, 3}, ""},
        {"Guesty", "/reservations", 404, {2027, 3, 1}, "Guesty ha ritirato l'elenco"},
        {"Guesty", "/reservations", 410, {2027, 6, 1}, "Guesty ha ritirato l'elenco"},
        {"Guesty", "/reservations", 404, {2027, 2, 28}, ""},
        {"Guesty", "/listings", 404, {2027, 6, 1}, ""},
        {"Octorate", "/v1/reservation/1", 401, {2025, 1, 1}, "Octorate ha rifiutato"},
        {"Beds24", "/bookings", 401, {2027, 1, 3}, ""},
    };
    for (const Row& r : rows) {
        std::string text = channel_refusal_text(r.provider, r.path, r.status, r.today);
        EXPECT_EQ(text.rfind(r.starts, 0), 0u) << r.provider << " " << r.status;
        if (std::string(r.starts).empty())
            EXPECT_EQ(text, "") << r.provider;
        else
            EXPECT_NE(text.find("docs/booking-services.md"), std::string::npos);
    }
}

TEST_F(ChannelClient, AddressQueryUsesQuestionMarkOrAmpersandAndListValues) {
    EXPECT_EQ(channel_url(" https://h/v1/ ", "/listings", {{"limit", 100}}),
              "https://h/v1/listings?limit=100");
    EXPECT_EQ(channel_url("https://h/v1?apikey=x", "", {{"limit", 1}}),
              "https://h/v1?apikey=x&limit=1");
    EXPECT_EQ(channel_url("https://h", "/r?a=1", {{"id", Json::array({1, "b c", "ä&"})}}),
              "https://h/r?a=1&id=1&id=b+c&id=%C3%A4%26");
    EXPECT_EQ(channel_url("https://h", "/r", {}), "https://h/r");
}

TEST_F(ChannelClient, EmptyKeyFailsEveryEndpointWithoutARequest) {
    struct Case {
        const char* provider;
        const char* lines;
    } cases[] = {
        {"Smoobu", "/apartments: Inserisci le credenziali API per Smoobu"},
        {"Beds24", "/properties: Inserisci le credenziali API per Beds24"},
        {"Guesty", "/listings: Inserisci le credenziali API per Guesty"},
        {"Hostaway", "/listings: Inserisci le credenziali API per Hostaway"},
        // Its documented list first (the others' is the same path).
        {"Octorate",
         "/v1/accommodation: Inserisci le credenziali API per Octorate\n"
         "/accommodations: Inserisci le credenziali API per Octorate\n"
         "/properties: Inserisci le credenziali API per Octorate"},
    };
    for (const Case& c : cases) {
        std::string expected = std::string("Nessun endpoint disponibile.\n") + c.lines;
        EXPECT_EQ(channel_test(s, fields(c.provider, "   "), vault),
                  Notice::error(expected, CHANNEL_TITLE));
        ASSERT_FALSE(log(c.provider).empty());
        EXPECT_EQ(log(c.provider)[0],
                  (SourceLogEntry{log(c.provider)[0].created_at, "ERRORE", expected}));
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ChannelClient, OctorateFallsBackToItsSecondPath) {
    server.answer("/api/accommodations", Answer{500, "boom"});
    server.answer("/api/properties", Answer{200, R"({"data":[]})"});
    Notice n = channel_test(s, fields("Octorate"), vault);
    EXPECT_EQ(n,
              Notice::info("Connessione Octorate riuscita.\nEndpoint: /properties", CHANNEL_TITLE));
    EXPECT_EQ(log("Octorate")[0].message, "Connessione riuscita tramite /properties");
    EXPECT_EQ(log("Octorate")[0].level, "OK");
    // The fields were stored before the request.
    EXPECT_EQ(s.one("SELECT base_url FROM channel_integrations WHERE provider = 'Octorate'")
                  ->get("base_url")
                  .text(),
              server.base() + "/api");
}

TEST_F(ChannelClient, FailuresCarryStatusBodyCutAt700AndNeverTheCredentials) {
    // Before Smoobu's end of the plain key, whose refusal reads otherwise.
    set_clock_local(2026, 3, 10);
    // The server echoes the key back, after 690 characters and across the cut.
    std::string body = std::string(690, 'x') + "KEY-abcdef-123" + std::string(100, 'y');
    server.answer("/api/apartments", Answer{401, body});
    ChannelFields f = fields("Smoobu", "KEY-abcdef-123");
    Notice n = channel_test(s, f, vault);
    std::string shown = std::string(690, 'x') + "***" + std::string(7, 'y');
    EXPECT_EQ(n.text, "Nessun endpoint disponibile.\n/apartments: HTTP 401: " + shown);
    for (const std::string& m : all_log_text()) EXPECT_EQ(m.find("KEY-abcdef"), std::string::npos);
    EXPECT_EQ(file_bytes().find("KEY-abcdef"), std::string::npos);

    // Not JSON; no connection.
    server.answer("/api/apartments", Answer{200, "<html>"});
    EXPECT_NE(
        channel_test(s, f, vault)
            .text.find("/apartments: Risposta non valida dal server (JSON): riga 1, colonna 1."),
        std::string::npos);
    f.base = "http://127.0.0.1:" + std::to_string(test::closed_port());
    EXPECT_NE(channel_test(s, f, vault).text.find("/apartments: Connessione non riuscita"),
              std::string::npos);
    f.base = "http://remote.example/api";  // credentials go over https only
    EXPECT_EQ(channel_test(s, f, vault).text,
              std::string("Nessun endpoint disponibile.\n/apartments: ") + net::BAD_ADDRESS);
    reset_clock();
}

TEST_F(ChannelClient, CancelStopsBeforeTheNextRequest) {
    server.answer("/api/accommodations", Answer{500, "boom"});
    std::atomic<bool> cancel{false};
    std::vector<std::string> steps;
    ChannelConnection c = connection("Octorate");
    EXPECT_THROW(channel_try(c, "properties", {}, cancel,
                             [&](const std::string& step) {
                                 steps.push_back(step);
                                 cancel = true;  // pressed during the first request
                             }),
                 ChannelCancelled);
    EXPECT_EQ(steps, std::vector<std::string>{"Octorate: richiesta /accommodations"});
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(ChannelClient, ItemsFindTheRecordsOfEveryKnownEnvelope) {
    struct Case {
        const char* answer;
        std::size_t count;
    } cases[] = {
        {R"([{"id":1},{"id":2}])", 2},
        {R"({"data":[{"id":1}]})", 1},
        {R"({"data":{"items":[{"id":1},{"id":2},{"id":3}]}})", 3},
        {R"({"data":{"results":[{"id":1}]}})", 1},
        {R"({"data":{"total":3},"listings":[{"id":1},{"id":2}]})", 2},
        {R"({"meta":{},"reservations":[{"id":1}]})", 1},
        {R"({"apartments":[{"id":1}],"data":5})", 1},
        {R"({"result":[{"id":1}]})", 0},
        {R"({"data":{"data":{"items":[1]}}})", 0},  // looked into once only
        {R"("text")", 0},
        {R"(42)", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(channel_items(json_parse(c.answer)).size(), c.count) << c.answer;
}

TEST_F(ChannelClient, PickWalksDottedPathsAndKeepsZeroAndFalse) {
    Json o = json_parse(
        R"({"guest":"Mario","guestName":0,"a":{"b":{"c":false}},"e":"","n":null,"l":[{"x":1}]})");
    EXPECT_EQ(channel_pick(o, {"guest.name", "guestName"}), Json(0));
    EXPECT_EQ(channel_pick(o, {"a.b.c"}), Json(false));
    EXPECT_EQ(channel_pick(o, {"a.b"}), json_parse(R"({"c":false})"));
    EXPECT_EQ(channel_pick(o, {"e", "n", "missing", "guest"}), Json("Mario"));
    EXPECT_EQ(channel_pick(o, {"l.x", "l.0.x"}, "def"), Json("def"));  // no array indexing
    EXPECT_TRUE(channel_pick(o, {"e"}).is_null());
}

}  // namespace
}  // namespace rr
