/*
 * Table-driven checks of how loosely shaped booking JSON becomes the values the synchronisation
 * works with, from ids and dates to platform, guests and amount. The readers try alternative keys
 * in a fixed order, and odd types or missing values lead to a fallback instead of an error. Later
 * tests cover the normalised forms used for text, dates and platforms, and the step from head
 * counts to a Composition. No database or network is involved, and a failing table case usually
 * prints its input.
 */
#include "lodgify/records.h"

#include <gtest/gtest.h>

namespace rr {
namespace {

Json j(const char* text) { return json_parse(text); }

TEST(LodgifyRecords, FoundAndSet) {
    struct Case {
        const char* v;
        // Found rejects only null and the empty string. Set also rejects zero, false and empty
        // containers, so 0 is found but not set, while a single space or [0] is both.
        bool found, set;
    } cases[] = {
        {"null", false, false}, {"\"\"", false, false}, {"0", true, false},
        {"0.0", true, false},   {"false", true, false}, {"[]", true, false},
        {"{}", true, false},    {"\" \"", true, true},  {"-1", true, true},
        {"true", true, true},   {"[0]", true, true},    {"{\"a\":null}", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lodgify_found(j(c.v)), c.found) << c.v;
        EXPECT_EQ(lodgify_set(j(c.v)), c.set) << c.v;
    }
}

TEST(LodgifyRecords, PickFollowsPathsAndReturnsTheFirstFound) {
    Json b = j(R"({"a": {"b": {"c": 0}}, "e": "", "n": null, "s": "x", "arr": [1]})");
    // Zero counts as found, so it is returned and not skipped as if it were missing.
    EXPECT_EQ(lodgify_pick(b, {"a.b.c"}), Json(0));
    EXPECT_EQ(lodgify_pick(b, {"e", "n", "s"}), Json("x"));
    // None of these paths leads anywhere: the key x is absent, array elements are not reachable by
    // index, and a string has no members. The given default is returned.
    EXPECT_EQ(lodgify_pick(b, {"a.x", "arr.0", "s.len"}, "def"), Json("def"));
    // A record that is not an object yields null when no default is given.
    EXPECT_EQ(lodgify_pick(j("[1,2]"), {"a"}), Json());
    EXPECT_EQ(lodgify_pick(b, {"a.b"}), j(R"({"c": 0})"));
}

// Every value the synchronisation reads from one record.
TEST(LodgifyRecords, BookingFields) {
    // The cases show which key wins. An id of 0 is found, so booking_id is ignored, but an empty
    // id passes on to 5. Likewise is_deleted false hides a later deleted true. A numeric 12.0
    // becomes "12". Dates keep their first ten characters, so "2024-05-03T15:00:00" gives
    // "2024-05-03", while "3/5/24" stays unparsed.
    struct Case {
        const char* record;
        const char* id;
        const char* property;
        const char* status;
        bool deleted;
        const char* checkin;
        const char* checkout;
    } cases[] = {
        {R"({"id": 0, "booking_id": 5})", "0", "", "", false, "", ""},
        {R"({"id": "", "booking_id": 5})", "5", "", "", false, "", ""},
        {R"({"id": null, "reservationId": "R-9"})", "R-9", "", "", false, "", ""},
        {R"({"id": 12.0, "property": {"id": 77}})", "12", "77", "", false, "", ""},
        {R"({"propertyId": 3, "property": {"id": 77}})", "", "3", "", false, "", ""},
        {R"({"rental_id": 4, "status": "Booked"})", "", "4", "Booked", false, "", ""},
        {R"({"is_deleted": false, "deleted": true})", "", "", "", false, "", ""},
        {R"({"isDeleted": 1})", "", "", "", true, "", ""},
        {R"({"deleted": "yes"})", "", "", "", true, "", ""},
        {R"({"arrival": "2024-05-03T15:00:00", "departure": "2024-05-06"})", "", "", "", false,
         "2024-05-03", "2024-05-06"},
        {R"({"arrival": "", "checkIn": "3/5/24", "end_date": 0})", "", "", "", false, "3/5/24", ""},
        {R"({"startDate": "2024-05-03 15:00", "checkOut": "2024-05-1"})", "", "", "", false,
         "2024-05-03", "2024-05-1"},
    };
    for (const Case& c : cases) {
        LodgifyBooking b = lodgify_read_booking(j(c.record));
        EXPECT_EQ(b.external_id, c.id) << c.record;
        EXPECT_EQ(b.external_property_id, c.property) << c.record;
        EXPECT_EQ(b.status, c.status) << c.record;
        EXPECT_EQ(b.deleted, c.deleted) << c.record;
        EXPECT_EQ(b.checkin, c.checkin) << c.record;
        EXPECT_EQ(b.checkout, c.checkout) << c.record;
    }
}

TEST(LodgifyRecords, Cancellation) {
    // The whole status has to match after trimming and ignoring case, so "cancelled by guest" is
    // not a cancellation. Spacing and underscores do not matter: "Not  Accepted" and
    // "not_accepted" both count. The deleted flag is enough alone, even for a "Booked" record.
    struct Case {
        const char* status;
        bool deleted;
        bool cancelled;
    } cases[] = {
        {"\"  Cancelled \"", false, true}, {"\"cancelled by guest\"", false, false},
        {"\"CANCELED\"", false, true},     {"\"Not  Accepted\"", false, true},
        {"\"not_accepted\"", false, true}, {"\"Booked\"", false, false},
        {"\"Booked\"", true, true},        {"null", false, false},
        {"\"Trash\"", false, true},        {"\"expired\"", false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lodgify_is_cancelled(j(c.status), c.deleted), c.cancelled) << c.status;
}

TEST(LodgifyRecords, Platform) {
    // Values that look like ids, such as 12345 or "123-456", are skipped in favour of the next
    // source field. Clues elsewhere in the record count too, even a key named HomeAway, and a
    // guest address at Airbnb overrides a source of Booking.com. The bare word "booking" in notes
    // proves nothing, since booking_ref contains it as well; "booking.com" does.
    struct Case {
        const char* record;
        // Known platforms get one fixed spelling and direct sales become "Diretta". An unknown
        // name is kept as written, only trimmed. Text that looks like serialised data, such as
        // "{weird}", and numeric names are rejected, leaving "Lodgify" as the last resort.
        const char* platform;
    } cases[] = {
        {R"({"source": "Booking.com"})", "Booking"},
        {R"({"source": " booking "})", "Booking"},
        {R"({"source": "BookingCom"})", "Booking"},
        {R"({"source": {"name": "Airbnb"}})", "Airbnb"},
        {R"({"source": 12345, "channel": "Vrbo"})", "Vrbo"},
        {R"({"source": 12345, "integration": "Expedia Partner"})", "Expedia"},
        {R"({"source": "123-456", "source_text": "Agoda"})", "Agoda"},
        {R"({"source": "Agoda"})", "Agoda"},
        {R"({"source": "  Agoda  "})", "Agoda"},
        {R"({})", "Lodgify"},
        {R"({"notes": "via Airbnb"})", "Airbnb"},
        {R"({"source": "Booking.com", "guest": {"email": "x@guest.airbnb.com"}})", "Airbnb"},
        {R"({"booking_ref": 1, "notes": "booking"})", "Lodgify"},
        {R"({"notes": "see booking.com"})", "Booking"},
        {R"({"HomeAway": 1})", "Vrbo"},
        {R"({"source": "Direct booking website"})", "Diretta"},
        {R"({"source": "Manual"})", "Diretta"},
        {R"({"source": "Lodgify Website"})", "Diretta"},
        {R"({"source": "LODGIFY"})", "Lodgify"},
        {R"({"source": [null, "", {"sourceName": "Hometogo"}]})", "Hometogo"},
        {R"({"source": {"id": 3, "channel": {"label": "Tripadvisor"}}})", "Tripadvisor"},
        {R"({"source": "{weird}", "sourceText": "[x]"})", "Lodgify"},
        {R"({"source": "|__|"})", "|__|"},
        {R"({"source": {"name": 7}, "origin": "x"})", "Lodgify"},
        {R"({"source": "Città Viaggi"})", "Città Viaggi"},
    };
    for (const Case& c : cases) EXPECT_EQ(lodgify_source(j(c.record)), c.platform) << c.record;
}

TEST(LodgifyRecords, GuestName) {
    // First and last name are trimmed and joined; if both are blank, the full name keys are tried.
    // A guest object with only an email ends the search with an empty name, so guest_name is not
    // consulted. A guest of 0 or "" does let the search go on.
    struct Case {
        const char* record;
        const char* guest;
    } cases[] = {
        {R"({"guest": {"firstName": "Mario"}})", "Mario"},
        {R"({"guest": {"first_name": " Mario ", "lastName": " Rossi "}})", "Mario Rossi"},
        {R"({"guest": {"last_name": "Rossi"}})", "Rossi"},
        {R"({"guest": {"full_name": "Anna Bianchi"}})", "Anna Bianchi"},
        {R"({"guest": {"first_name": "  ", "name": "Luca"}})", "Luca"},
        {R"({"guest": {"email": "a@b"}, "guest_name": "ignored"})", ""},
        {R"({"guestName": "Giulia"})", "Giulia"},
        {R"({"guest": "Paolo"})", "Paolo"},
        {R"({"guest": 0, "guest_name": "Zero"})", "Zero"},
        {R"({"guest": "", "contact": {"name": "Ciro"}})", "Ciro"},
        {R"({"customer": 42})", "42"},
        {R"({})", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(lodgify_guest(j(c.record)), c.guest) << c.record;
}

TEST(LodgifyRecords, GuestBreakdown) {
    struct Case {
        const char* record;
        // The numbers are adults, children and infants. Rooms are added up, so 2 and 1 adults give
        // 3, and a room without a usable breakdown counts its own people as adults. If the rooms
        // yield nobody, the record's own count is used, and failing that one adult. Fractions are
        // dropped: "2,9" gives 2.
        GuestBreakdown g;
    } cases[] = {
        {R"({"people": 3})", {3, 0, 0}},
        {R"({"rooms": [{"guest_breakdown": {"adults": 2, "children": 1, "infants": 1}},
                       {"guestBreakdown": {"adults": 1}}]})",
         {3, 1, 1}},
        {R"({"rooms": [{"people": 2}]})", {2, 0, 0}},
        {R"({})", {1, 0, 0}},
        {R"({"people": 0})", {1, 0, 0}},
        {R"({"guests": "2,9"})", {2, 0, 0}},
        {R"({"rooms": [{"guest_breakdown": {"adults": "2.7", "children": "x"}}], "people": 9})",
         {2, 0, 0}},
        {R"({"rooms": [{"guest_breakdown": {}, "people": 4}]})", {4, 0, 0}},
        {R"({"rooms": [{"guest_breakdown": {"adults": 0}}], "guestCount": 5})", {5, 0, 0}},
        {R"({"rooms": "x", "people": 2})", {2, 0, 0}},
        {R"({"rooms": [3, null, {"people": null}], "people": 2})", {2, 0, 0}},
        // A negative count from outside counts as none.
        {R"({"rooms": [{"guest_breakdown": {"adults": -4, "children": 1}}]})", {0, 1, 0}},
        {R"({"people": -3})", {1, 0, 0}},
        {R"({"rooms": [{"people": 9e300}, {"people": 9e300}]})",
         {std::numeric_limits<std::int64_t>::max(), 0, 0}},
    };
    // The two rooms with 9e300 people have to stop at the largest 64-bit value. Converting such a
    // double directly is undefined in C++, and so is signed overflow when the rooms are added.
    for (const Case& c : cases) EXPECT_EQ(lodgify_guest_breakdown(j(c.record)), c.g) << c.record;
}

TEST(LodgifyRecords, Amount) {
    // A plain total_amount of 0 is a valid price and hides the quote of 300. Inside an object zero
    // is passed over, so amount 0 with value "99" gives 99, and an object without any amount moves
    // on to the quote. A decimal comma is accepted; unreadable text gives 0.
    struct Case {
        const char* record;
        double gross;
    } cases[] = {
        {R"({"total_amount": 0, "quote": {"total": 300}})", 0},
        {R"({"total_amount": {"amount": 250.5}})", 250.5},
        {R"({"total_amount": {"amount": 0, "value": "99"}})", 99},
        {R"({"total_amount": {"currency": "EUR"}, "quote": {"total": 300}})", 300},
        {R"({"amount": "1234,56"})", 1234.56},
        {R"({"price": "", "total": "80.5"})", 80.5},
        {R"({"payment": {"amount": {"value": 42}}})", 42},
        {R"({"amountToPay": "abc"})", 0},
        {R"({})", 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(lodgify_amount(j(c.record)), c.gross) << c.record;
}

TEST(LodgifyRecords, Normalisation) {
    EXPECT_EQ(lodgify_normalize_text(Json("Città  di  Roma")), "citta di roma");
    // Tabs and no-break spaces count as whitespace, so they are trimmed at the ends and reduced to
    // one space inside.
    EXPECT_EQ(lodgify_normalize_text(Json(" \u00c0 L\u00c9\u00c8\tCAF\u00c9\u00a0 ")),
              "a lee cafe");
    // Compatibility characters are expanded: the ligature becomes two letters and the circled
    // digit a plain one.
    EXPECT_EQ(lodgify_normalize_text(Json("ﬁ ①")), "fi 1");
    // The sharp s stays, because text is lowercased and not fully case-folded to "ss".
    EXPECT_EQ(lodgify_normalize_text(Json("Straße")), "straße");
    // Zero and false are treated as blank, whereas other numbers become their digits.
    EXPECT_EQ(lodgify_normalize_text(Json(0)), "");
    EXPECT_EQ(lodgify_normalize_text(Json(false)), "");
    EXPECT_EQ(lodgify_normalize_text(Json(12)), "12");
    // The literal is split because b is a hex digit and would otherwise become part of the escape.
    // The invalid byte turns into the replacement character.
    EXPECT_EQ(lodgify_normalize_text(Json("a\xff"
                                          "b")),
              "a\xEF\xBF\xBD"
              "b");

    // The day comes first, so this is 3 May and not 5 March.
    EXPECT_EQ(lodgify_normalize_date(Json("03/05/2024")), "2024-05-03");
    EXPECT_EQ(lodgify_normalize_date(Json("2024-05-03")), "2024-05-03");
    EXPECT_EQ(lodgify_normalize_date(Json("2024-05-03T15:00:00")), "2024-05-03");
    // February has no day 31, so the text comes back unchanged instead of being shifted to a real
    // date.
    EXPECT_EQ(lodgify_normalize_date(Json("31/02/2024")), "31/02/2024");
    EXPECT_EQ(lodgify_normalize_date(Json()), "");
    // A number is only turned into text, not read as a compact date.
    EXPECT_EQ(lodgify_normalize_date(Json(20240503)), "20240503");

    struct Case {
        const char* in;
        // Aliases share one key, so "HomeAway" compares equal to Vrbo and "Website" to a direct
        // sale. Unknown names fall back to their normalised text.
        const char* key;
    } keys[] = {
        {"Airbnb", "airbnb"},
        {"Booking", "booking"},
        {"booking.com", "booking"},
        {"HomeAway", "vrbo"},
        {"Diretta", "diretta"},
        {"Direct", "diretta"},
        {"Website", "diretta"},
        {"Lodgify", "lodgify"},
        {" Agoda  Travel ", "agoda travel"},
        {"", ""},
    };
    for (const Case& c : keys) EXPECT_EQ(lodgify_platform_key(Json(c.in)), c.key) << c.in;
}

TEST(LodgifyRecords, ChildrenExemptComposition) {
    struct Case {
        GuestBreakdown g;
        bool exempt;
        // With the exemption, children move from the second number to the third: 2, 1, 1 becomes
        // 2, 0, 2. The last number is the total, 4 either way, and is at least 1 even when nobody
        // is counted.
        Composition c;
    } cases[] = {
        {{2, 1, 1}, true, {2, 0, 2, 0, 4}},
        {{2, 1, 1}, false, {2, 1, 1, 0, 4}},
        {{0, 0, 0}, false, {0, 0, 0, 0, 1}},
        {{1, 0, 3}, true, {1, 0, 3, 0, 4}},
    };
    for (const Case& c : cases) EXPECT_EQ(lodgify_composition(c.g, c.exempt), c.c);
}

}  // namespace
}  // namespace rr
