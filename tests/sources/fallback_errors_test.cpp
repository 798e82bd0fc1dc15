// A documented list the service refuses sends the run to the older requests;
// when those fail too, the text still says why the documented one failed
// (often the telling one), first, and then what the older ones answered.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "channels/bookings.h"
#include "channels/client.h"
#include "channels/properties.h"
#include "lodgify/client.h"
#include "lodgify/properties.h"
#include "lodgify/sync.h"
#include "sources/service_fakes.h"
#include "support/fixed_clock.h"

namespace rr {
namespace {

// The lines of a failure's text.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t nl = text.find('\n', start);
        out.push_back(text.substr(start, nl == std::string::npos ? nl : nl - start));
        if (nl == std::string::npos) return out;
        start = nl + 1;
    }
}

bool starts(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

template <class F>
std::string failure_of(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    ADD_FAILURE() << "no failure";
    return {};
}

class FallbackErrors : public ::testing::Test {
  protected:
    test::FixedClock fixed_clock;
};

TEST_F(FallbackErrors, ChannelBookingsShowTheDocumentedRefusalBeforeTheOlderOnes) {
    test::SmoobuFake smoobu;
    // The documented list (it asks for cancellations) is unknown; the older
    // request (limit 500) finds a service that is down.
    smoobu.fail({"/reservations", "showCancellation", "true", 404, "", -1});
    smoobu.fail({"/reservations", "limit", "500", 503, "", -1});
    ChannelFields f;
    f.provider = "Smoobu";
    f.key = smoobu.key;
    f.base = smoobu.base();
    std::atomic<bool> cancel{false};
    std::string text = failure_of([&] { channel_request_bookings(channel_connection(f), cancel); });
    auto lines = lines_of(text);
    ASSERT_EQ(lines.size(), 3u) << text;
    EXPECT_EQ(lines[0], CHANNEL_NO_ENDPOINT);
    EXPECT_TRUE(starts(lines[1], "/reservations: HTTP 404")) << text;
    EXPECT_TRUE(starts(lines[2], "/reservations: HTTP 503")) << text;
    EXPECT_EQ(text.find(smoobu.key), std::string::npos);
}

TEST_F(FallbackErrors, ChannelPropertiesAndConnectionTestKeepTheDocumentedFailure) {
    test::Beds24Fake beds;
    // The documented property list pages ("page"); the older request asks
    // for a limit. A documented failure that is no refusal (the connection
    // test still tries the older path) and an older path that is unknown.
    beds.fail({"/properties", "page", "1", 500, "", -1});
    beds.fail({"/properties", "limit", "1", 404, "", -1});
    ChannelFields f;
    f.provider = "Beds24";
    f.key = "pasted-token";
    f.base = beds.base();
    std::atomic<bool> cancel{false};
    std::string probe = failure_of([&] { channel_probe(channel_connection(f), cancel); });
    auto lines = lines_of(probe);
    ASSERT_EQ(lines.size(), 3u) << probe;
    EXPECT_EQ(lines[0], CHANNEL_NO_ENDPOINT);
    EXPECT_TRUE(starts(lines[1], "/properties: HTTP 500")) << probe;
    EXPECT_TRUE(starts(lines[2], "/properties: HTTP 404")) << probe;
}

TEST_F(FallbackErrors, LodgifyBookingsKeepTheV2RefusalWhateverTheOlderPathsSay) {
    test::LodgifyFake lodgify;
    // The documented v2 list (every stay asked for) refuses the request,
    // the documented v1 list is unknown, and so is every older path.
    lodgify.fail({"/v2/reservations/bookings", "stayFilter", "All", 400, "", -1});
    lodgify.fail({"/v1/reservation", "", "", 405, "", -1});
    lodgify.fail({"/reservations", "", "", 404, "", -1});
    lodgify.fail({"/bookings", "", "", 404, "", -1});
    LodgifyFields fields;
    fields.key = lodgify.key;
    fields.base = lodgify.base();
    DateWindow w = lodgify_sync_window(fields);
    std::string text = failure_of([&] { lodgify_fetch_bookings(lodgify_connection(fields), w); });
    auto lines = lines_of(text);
    ASSERT_GE(lines.size(), 3u) << text;
    EXPECT_EQ(lines[0], NO_BOOKINGS);
    // The first of the chain, though the older requests failed more than
    // the lines they keep.
    EXPECT_TRUE(starts(lines[1], "/v2/reservations/bookings: HTTP 400")) << text;
    EXPECT_TRUE(starts(lines.back(), "/bookings: HTTP 404")) << text;
    EXPECT_EQ(text.find(lodgify.key), std::string::npos);
}

TEST_F(FallbackErrors, LodgifyPropertiesKeepTheDocumentedFailure) {
    test::LodgifyFake lodgify;
    // The documented list asks for the count; the older requests a limit.
    lodgify.fail({"/v2/properties", "includeCount", "true", 500, "", -1});
    lodgify.fail({"/properties", "limit", "100", 404, "", -1});
    LodgifyFields fields;
    fields.key = lodgify.key;
    fields.base = lodgify.base();
    std::string text = failure_of([&] { lodgify_request_properties(lodgify_connection(fields)); });
    auto lines = lines_of(text);
    ASSERT_EQ(lines.size(), 5u) << text;
    EXPECT_EQ(lines[0], NO_ENDPOINT);
    EXPECT_TRUE(starts(lines[1], "/v2/properties: HTTP 500")) << text;
    EXPECT_TRUE(starts(lines[2], "/v2/properties: HTTP 404")) << text;
    EXPECT_TRUE(starts(lines[4], "/properties: HTTP 404")) << text;
}

}  // namespace
}  // namespace rr
