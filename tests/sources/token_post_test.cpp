// The form POST of a token endpoint, against a service that hands out
// tokens as Hostaway documents.
#include <gtest/gtest.h>

#include "net/http.h"
#include "net/json.h"
#include "sources/service_fakes.h"

namespace rr::net {
namespace {

const Form GOOD = {{"grant_type", "client_credentials"},
                   {"client_id", "12345"},
                   {"client_secret", "s3 cret&=+"},
                   {"scope", "general"}};

TEST(HttpPostForm, SendsTheFormInTheBodyAndReadsTheAnswer) {
    test::HostawayFake f;
    f.require_token("12345", "s3 cret&=+");
    Response r = http_post_form(f.base() + "/accessTokens", {{"Accept", "application/json"}}, GOOD);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(json_parse(r.body)["access_token"], "access-1");
    auto seen = f.requests_to("/accessTokens");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_TRUE(seen[0].query.empty());  // nothing secret in the address
    EXPECT_EQ(seen[0].header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[0].header("accept"), "application/json");
    EXPECT_EQ(seen[0].form.at("client_secret"), "s3 cret&=+");
}

TEST(HttpPostForm, ARefusalIsAStatusErrorWithTheBody) {
    test::HostawayFake f;
    f.require_token("12345", "other");
    try {
        http_post_form(f.base() + "/accessTokens", {}, GOOD);
        FAIL() << "no error";
    } catch (const HttpStatusError& e) {
        EXPECT_EQ(e.status(), 403);
        EXPECT_NE(std::string(e.what()).find("Invalid client credentials"), std::string::npos);
    }
}

TEST(HttpPostForm, PlainHttpOnlyToLoopback) {
    try {
        http_post_form("http://example.com/v1/accessTokens", {}, GOOD);
        FAIL() << "no error";
    } catch (const NetError& e) {
        EXPECT_STREQ(e.what(), BAD_ADDRESS);
    }
}

}  // namespace
}  // namespace rr::net
