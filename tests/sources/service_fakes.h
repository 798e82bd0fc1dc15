// The six booking services as their documentation says they answer, each a
// real HTTP server on 127.0.0.1: they page, filter and shape their answers
// as docs/booking-services.md describes, issue and refuse access tokens, and
// record every request. One list of stays feeds all six, so a test can say
// what the service holds and assert what the program stored.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rr::test {

enum class StayKind {
    booked,     // a stay
    cancelled,  // cancelled at the service
    blocked,    // a blocked period (owner use, maintenance)
    enquiry,    // an enquiry or request that holds no stay
};
// A service whose booking list has no such record leaves it out (Lodgify
// and Octorate list no blocked periods, Smoobu and Octorate no enquiries);
// Hostaway shows a blocked one as an owner stay ("ownerStay"), Guesty as
// "declined".

struct Stay {
    std::string id;
    std::string property;
    std::string checkin, checkout;  // YYYY-MM-DD
    std::string first, last;        // the guest
    int adults = 2, children = 0;
    double total = 0;  // the host's price to the guest: stay, cleaning, fees
    // What a service lists beside it, each where it documents one: the
    // guest's taxes (added to the guest's total), the channel's commission
    // (taken off the payout), the cleaning fee (part of total).
    double taxes = 0, commission = 0, cleaning = 0;
    std::string currency = "EUR";  // where the service names one
    std::string channel = "Airbnb";
    // The platform's confirmation code ("HM..." for Airbnb), where the
    // service carries one beside its own id: Smoobu "reference-id",
    // Hostaway "channelReservationId", Guesty "confirmationCode", Beds24
    // "apiReference", Octorate "refer", Lodgify in "source_text". Empty:
    // each service's own form of a reference.
    std::string code = {};
    StayKind kind = StayKind::booked;
    std::string guest() const { return last.empty() ? first : first + " " + last; }
};

struct Property {
    std::string id, name;
};

// Today plus days, YYYY-MM-DD, on the local calendar.
std::string day_from_today(int days);

// n stays of property, one every three days from first_day (relative to
// today), ids prefix1, prefix2...; guests "Ospite {i}", i adults, i % 3
// children, total 100 + i.
std::vector<Stay> stays_for(const std::string& property, const std::string& prefix, int n,
                            int first_day);

struct SeenRequest {
    std::string method;  // "GET" or "POST"
    std::string path;
    std::multimap<std::string, std::string> query;     // decoded
    std::map<std::string, std::string> headers;        // names lower-cased
    std::map<std::string, std::string> form;           // a POST body, decoded
    std::string param(const std::string& name) const;  // the first value, or ""
    std::vector<std::string> params(const std::string& name) const;
    std::string header(const std::string& lower_name) const;
};

struct FakeAnswer {
    int status = 200;
    std::string body;
};

// A fault of the service for the requests to paths ending with suffix (and,
// when param is given, whose query has it with value), the first times of
// them.
struct Fault {
    std::string suffix, param, value;
    int status = 503;         // 0: the connection breaks before the answer is whole
    std::string retry_after;  // the Retry-After header sent with it, when given
    int times = 1;            // -1: every such request
};

class ServiceFake {
  public:
    virtual ~ServiceFake();
    ServiceFake(const ServiceFake&) = delete;
    ServiceFake& operator=(const ServiceFake&) = delete;

    std::string host() const;  // "http://127.0.0.1:{port}"
    // The base address a user types for this service: host() and the
    // documented path (for instance host() + "/v2" for Beds24).
    virtual std::string base() const = 0;

    void set_stays(std::vector<Stay> s);
    void set_properties(std::vector<Property> p);

    // Tokens: when required, the data paths answer 401 without a live token
    // issued by the token endpoint, which accepts only these credentials.
    void require_token(const std::string& client_id, const std::string& secret);
    // Every token issued so far stops working (expired or revoked at the service).
    void expire_tokens();
    int tokens_issued() const;
    long token_lifetime = 86400;  // seconds, in the token endpoint's answer

    std::vector<SeenRequest> requests() const;
    // The requests to paths ending with suffix.
    std::vector<SeenRequest> requests_to(const std::string& suffix) const;

    // Requests to paths ending with suffix wait for release() before they
    // are answered: the service stalls for as long as the test wants.
    void hold(const std::string& suffix);
    // The held answers go, and every later one.
    void release();

    void fail(Fault f);
    // Runs before each request is answered, outside the lock (it may change
    // the stays: a record removed between two pages).
    void on_request(std::function<void(const SeenRequest&)> f);
    // Until n requests wait at once (false after ten seconds).
    bool wait_held(int n = 1);

  protected:
    ServiceFake();
    void start();  // called by each subclass's constructor once it is whole
    void stop();   // called by each subclass's destructor

    virtual FakeAnswer answer(const SeenRequest& r) = 0;

    // Under the lock: the service's data and token state.
    mutable std::mutex mu_;
    std::vector<Stay> stays_;
    std::vector<Property> properties_;
    bool token_required_ = false;
    std::string client_id_, secret_;
    std::vector<std::string> live_tokens_;
    int issued_ = 0;

    std::string issue_token();  // under the lock
    bool token_live(const std::string& t) const;
    static FakeAnswer refused();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Lodgify: /v2/properties and /v2/reservations/bookings page with page and
// size (at most 50), stayFilter Upcoming unless told otherwise, trash left
// out; limit, offset and date parameters are ignored. /v1/reservation pages
// with offset and limit within periodStart..periodEnd. Key in X-ApiKey.
class LodgifyFake : public ServiceFake {
  public:
    LodgifyFake();
    ~LodgifyFake() override;
    std::string base() const override { return host(); }
    std::string key = "lod-key";
    std::atomic<bool> v2_list{true};  // false: the v2 bookings list answers 404

  protected:
    FakeAnswer answer(const SeenRequest& r) override;
};

// Smoobu: /api/apartments; /api/reservations pages with page and pageSize
// (25 by default, at most 100), cancellations only with showCancellation,
// blocked periods unless excludeBlocked. Key in Api-Key.
class SmoobuFake : public ServiceFake {
  public:
    SmoobuFake();
    ~SmoobuFake() override;
    std::string base() const override { return host() + "/api"; }
    std::string key = "smoobu-key";

  protected:
    FakeAnswer answer(const SeenRequest& r) override;
};

// Beds24 API V2: 100 bookings a page with pages.nextPageExists; cancelled
// ones only when a status filter names them; without any filter only the
// upcoming ones. The access token comes from GET /v2/authentication/token
// with the refresh token in the refreshToken header, and goes in "token".
class Beds24Fake : public ServiceFake {
  public:
    Beds24Fake();
    ~Beds24Fake() override;
    std::string base() const override { return host() + "/v2"; }

  protected:
    FakeAnswer answer(const SeenRequest& r) override;
};

// Hostaway: {"status":"success","result":[...]} paged by limit and offset;
// POST /v1/accessTokens with client credentials; Bearer tokens.
class HostawayFake : public ServiceFake {
  public:
    HostawayFake();
    ~HostawayFake() override;
    std::string base() const override { return host() + "/v1"; }

  protected:
    FakeAnswer answer(const SeenRequest& r) override;
};

// Guesty Open API: {"results","count","limit","skip"}, limit at most 100
// with skip; money only when fields asks for it; POST /oauth2/token on the
// host with client credentials.
class GuestyFake : public ServiceFake {
  public:
    GuestyFake();
    ~GuestyFake() override;
    std::string base() const override { return host() + "/v1"; }

  protected:
    FakeAnswer answer(const SeenRequest& r) override;
};

// Octorate Connect under /connect/rest/v1: /accommodation, and
// /reservation/{accommodationId} with type, startDate, endDate, page (from
// 0) and size; POST /identity/apilogin with client credentials.
class OctorateFake : public ServiceFake {
  public:
    OctorateFake();
    ~OctorateFake() override;
    std::string base() const override { return host() + "/connect/rest/v1"; }
    // The accommodations as a bare list, as independent clients read them,
    // instead of under "data".
    std::atomic<bool> bare_accommodations{false};

  protected:
    FakeAnswer answer(const SeenRequest& r) override;
};

}  // namespace rr::test
