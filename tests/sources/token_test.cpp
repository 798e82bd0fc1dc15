// Access tokens as the services hand them out: client credentials for
// Guesty, Hostaway and Octorate when the secret field is filled, Beds24's
// refresh token; kept protected with their expiry, renewed when refused.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "channels/bookings.h"
#include "channels/client.h"
#include "channels/properties.h"
#include "channels/tokens.h"
#include "model/model_fixture.h"
#include "sources/service_fakes.h"
#include "store/store.h"

namespace rr {
namespace {

struct TokenCase {
    const char* provider;
    std::function<std::unique_ptr<test::ServiceFake>()> make;
    std::string base_suffix, key, secret, remote, token_path;
};

std::vector<TokenCase> token_cases() {
    return {
        {"Hostaway", [] { return std::make_unique<test::HostawayFake>(); }, "/v1", "12345",
         "s3cret", "40160", "/v1/accessTokens"},
        {"Guesty", [] { return std::make_unique<test::GuestyFake>(); }, "/v1", "client-id",
         "client-secret", "L1", "/oauth2/token"},
        {"Octorate", [] { return std::make_unique<test::OctorateFake>(); }, "/connect/rest",
         "public_1", "secret_1", "366879", "/connect/rest/v1/identity/apilogin"},
        // The key field holds the refresh token; no secret.
        {"Beds24", [] { return std::make_unique<test::Beds24Fake>(); }, "/v2", "refresh-1", "", "5",
         "/v2/authentication/token"},
    };
}

class Tokens : public ::testing::Test {
  protected:
    test::TempDir keys;
    CredentialVault vault{keys / "credentials.key"};
    test::ModelDb db;
    Store& s = db.store();

    void map(const TokenCase& c) {
        std::int64_t apt = db.property(std::string("Casa ") + c.provider);
        s.run("INSERT INTO channel_properties (provider, remote_id, name) VALUES (?, ?, 'x')",
              {c.provider, c.remote});
        s.run(
            "INSERT INTO channel_property_mapping (provider, property_id, remote_id, "
            "remote_name) VALUES (?, ?, ?, 'x')",
            {c.provider, apt, c.remote});
    }
    ChannelFields fields(const TokenCase& c, const test::ServiceFake& f) {
        ChannelFields out;
        out.provider = c.provider;
        out.key = c.key;
        out.secret = c.secret;
        out.base = f.host() + c.base_suffix;
        return out;
    }
};

TEST_F(Tokens, ObtainedOnceKeptProtectedAndRenewedWhenRefused) {
    for (const TokenCase& c : token_cases()) {
        SCOPED_TRACE(c.provider);
        auto fake = c.make();
        fake->require_token(c.key, c.secret);
        fake->set_stays(test::stays_for(c.remote, "T", 3, 5));
        fake->set_properties({{c.remote, "Casa"}});
        map(c);

        SourceOutcome r = channel_sync(s, fields(c, *fake), true, vault);
        ASSERT_TRUE(r.completed);
        EXPECT_EQ(r.counts.inserted, 3);
        EXPECT_EQ(fake->tokens_issued(), 1);
        ASSERT_EQ(fake->requests_to(c.token_path).size(), 1u);
        // The secret goes to the token endpoint only, never as a header.
        for (const auto& q : fake->requests()) EXPECT_EQ(q.header("x-api-secret"), "");
        Row row = *s.one("SELECT * FROM channel_integrations WHERE provider = ?", {c.provider});
        EXPECT_TRUE(CredentialVault::is_protected(row["access_token"].text()));
        EXPECT_GT(row["token_expires"].as_int(), unix_now());
        // Nothing of the token in the log.
        for (const Row& l : s.all("SELECT message FROM channel_sync_log"))
            EXPECT_EQ(l["message"].text().find("access-"), std::string::npos);

        // The next run reuses the kept token.
        ASSERT_TRUE(channel_sync(s, fields(c, *fake), true, vault).completed);
        EXPECT_EQ(fake->tokens_issued(), 1);

        // Refused (revoked, expired early): a new one, and the run goes on.
        fake->expire_tokens();
        r = channel_sync(s, fields(c, *fake), true, vault);
        ASSERT_TRUE(r.completed);
        EXPECT_EQ(r.counts.updated, 3);
        EXPECT_EQ(fake->tokens_issued(), 2);
    }
}

// The connection test and the property import ask for the token the same
// way as a synchronisation: obtained with the credentials, kept, reused by
// the next request of any kind, renewed when refused.
TEST_F(Tokens, TheConnectionTestAndThePropertyImportGoThroughTheTokenToo) {
    for (const TokenCase& c : token_cases()) {
        SCOPED_TRACE(c.provider);
        auto fake = c.make();
        fake->require_token(c.key, c.secret);
        fake->set_properties({{c.remote, "Casa al mare"}, {c.remote + "9", "Casa in collina"}});
        fake->set_stays(test::stays_for(c.remote, "T", 2, 5));

        Notice test = channel_test(s, fields(c, *fake), vault);
        EXPECT_EQ(test.kind, Notice::Kind::information) << test.text;
        EXPECT_EQ(test.text.rfind("Connessione " + std::string(c.provider) + " riuscita.", 0), 0u)
            << test.text;
        EXPECT_EQ(fake->tokens_issued(), 1);
        EXPECT_TRUE(CredentialVault::is_protected(
            s.one("SELECT access_token FROM channel_integrations WHERE provider = ?", {c.provider})
                ->at(0)
                .text()));

        // The kept token serves the import: no second exchange.
        ChannelPropertyImport imp = channel_fetch_properties(s, fields(c, *fake), false, vault);
        EXPECT_TRUE(imp.ok) << imp.notice.text;
        EXPECT_EQ(imp.count, 2u);
        EXPECT_EQ(fake->tokens_issued(), 1);
        EXPECT_EQ(s.all("SELECT 1 FROM channel_properties WHERE provider = ?", {c.provider}).size(),
                  2u);

        // Refused meanwhile: the test obtains a new one and still succeeds.
        fake->expire_tokens();
        test = channel_test(s, fields(c, *fake), vault);
        EXPECT_EQ(test.kind, Notice::Kind::information) << test.text;
        EXPECT_EQ(fake->tokens_issued(), 2);
        for (const auto& q : fake->requests()) EXPECT_EQ(q.header("x-api-secret"), "");
    }
}

TEST_F(Tokens, WrongCredentialsAreAnItalianErrorWithoutTheSecret) {
    test::HostawayFake hostaway;
    hostaway.require_token("12345", "right");
    TokenCase c = token_cases()[0];
    c.secret = "wrong-secret";
    map(c);
    SourceOutcome r = channel_sync(s, fields(c, hostaway), false, vault);
    EXPECT_FALSE(r.completed);
    ASSERT_FALSE(r.notices.empty());
    std::string text = r.notices.back().text;
    EXPECT_NE(text.find("Token di accesso Hostaway non ottenuto: HTTP 403"), std::string::npos);
    EXPECT_EQ(text.find("wrong-secret"), std::string::npos);
    EXPECT_EQ(s.one("SELECT access_token FROM channel_integrations WHERE provider = 'Hostaway'")
                  ->at(0)
                  .text(),
              "");
}

TEST_F(Tokens, APastedTokenWorksAsBefore) {
    test::GuestyFake guesty;  // no token required: any Bearer is taken
    guesty.set_stays(test::stays_for("L1", "P", 2, 5));
    TokenCase c = token_cases()[1];
    c.key = "pasted-access-token";
    c.secret = "";
    map(c);
    ASSERT_TRUE(channel_sync(s, fields(c, guesty), true, vault).completed);
    EXPECT_EQ(guesty.tokens_issued(), 0);
    EXPECT_EQ(guesty.requests_to("/v1/reservations").front().header("authorization"),
              "Bearer pasted-access-token");
}

}  // namespace
}  // namespace rr
