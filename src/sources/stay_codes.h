// One stay known to two sources: a calendar feed's event that carries the
// platform's confirmation code, and the booking a channel manager, Lodgify
// or a spreadsheet gives with the same code. The booking with the money
// keeps its figures and takes the event's place; the feed, read again,
// neither adds nor removes it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/value.h"

namespace rr {

class BookingWrites;

// The source name of the calendar feeds' bookings.
inline constexpr const char* FEED_SOURCE = "iCal";

// Airbnb's confirmation code ("HM" and eight capitals or digits, standing
// alone) in text such as a feed event's DESCRIPTION, whose "Reservation
// URL" ends with it; empty when none.
std::string airbnb_stay_code(std::string_view text);

// A platform's code as a synchronisation stores it in stay_code: blanks
// around dropped, at most STAY_CODE_CHARS characters.
inline constexpr std::size_t STAY_CODE_CHARS = 64;
std::string stay_code_text(std::string_view code);

// What a synchronised booking writes on the event it takes over.
struct FeedStayOwner {
    const char* source = "";  // external_source, "Smoobu", "Lodgify"...
    std::string external_id;
    std::string platform;
    std::string notes;
    Value platform_pct;  // as the source's own insert sets it
};

// The feed's events that carry a code, per apartment, read once per run
// (at the first code asked for) and kept exact as the run takes or drops
// them: a synchronisation of any length asks the store once.
class FeedStays {
  public:
    explicit FeedStays(BookingWrites& w) : w_(w) {}

    // The feed's event of the apartment with that code, if one was
    // imported: it becomes the owner's booking (same row, so its guests
    // and edits stay), no longer the feed's. An event edited by hand keeps
    // its figures. The caller then updates it as its own, telling the run
    // of the change. False when there is none (or code is empty).
    bool take(std::int64_t property_id, const std::string& code, const FeedStayOwner& owner);

    // The feed's events of the apartment with that code beside the booking
    // keep, copies an earlier version let in: their guests move to keep and
    // they go, unless edited by hand or holding guests of their own. The
    // number removed.
    std::int64_t drop_copies(std::int64_t property_id, const std::string& code, std::int64_t keep);

  private:
    struct Event {
        std::int64_t id = 0;
        bool edited = false;
    };
    std::vector<Event>* events(std::int64_t property_id, const std::string& code);

    BookingWrites& w_;
    bool loaded_ = false;
    std::map<std::pair<std::int64_t, std::string>, std::vector<Event>> by_stay_;
};

}  // namespace rr
