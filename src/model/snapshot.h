// One read of the store per refresh: everything the period views compute
// from, with each booking's figures worked out once.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/dates.h"
#include "base/value.h"
#include "model/calc.h"
#include "model/search_texts.h"
#include "model/settings.h"
#include "model/settlement_rec.h"

namespace rr {

class Store;
struct OverlapReport;

struct BookingRec {
    std::int64_t id = 0;
    std::optional<std::int64_t> property_id;
    // The property's name, held by the snapshot (so a copy of the record is
    // valid only while its snapshot lives); null when it no longer exists.
    const std::string* imm = nullptr;
    // Next to the id, so a pass over every booking's dates reads little.
    std::optional<Date> checkin_date;  // as parse_date reads them
    std::optional<Date> checkout_date;
    bool cancelled = false;          // left out of every list and total
    bool availability_only = false;  // a calendar event never edited: counted in no figure
    std::string platform;
    std::string guest;
    std::string checkin;  // as stored
    std::string checkout;
    std::string external_source;  // as stored, "" when absent
    std::string external_id;
    bool portal_collected = false;    // rent_collected_by: the portal withholds, not the manager
    bool city_tax_by_portal = false;  // city_tax_collected_by is 'portal'
    bool no_composition = false;      // none of the four guest counts recorded
    // Another currency than the euro ("USD"...), empty for the euro; its
    // amount as stated, which counts in no figure until its euros are given.
    std::string currency;
    double stated_gross = 0;
    // A synchronised stay whose listing has no apartment: "Alloggio non
    // associato: {listing}", shown in the apartment's place; else empty.
    std::string unassociated;
    BookingFigures figures;  // calc under the property's effective settings
};

// A date the figures cannot place (model/overlaps.h lists them).
struct DateProblem {
    enum class Record { booking, expense };
    enum class Fault {
        checkin_unreadable,
        checkout_unreadable,
        checkout_not_after,
        date_unreadable
    };
    Record record = Record::booking;
    Fault fault = Fault::date_unreadable;
    std::int64_t id = 0;
    const std::string* imm = nullptr;  // the apartment's name, null when none
    std::string text;                  // the stored text at fault
};

// A booking not cancelled whose dates read and whose check-out is after its
// check-in: its nights count (with its apartment existing, it is a stay of
// the overlap sweep).
inline bool has_nights(const BookingRec& b) {
    return !b.cancelled && b.checkin_date && b.checkout_date && *b.checkout_date > *b.checkin_date;
}

// What the overlap sweep needs of one booking (model/overlaps.h), gathered
// in the pass that reads the bookings, so that finding the pairs never walks
// the records again: a booking not cancelled, of an existing apartment, whose
// check-out is after its check-in.
struct StaySpan {
    std::uint32_t pos = 0;      // in the bookings, so in id order
    std::uint32_t rank = 0;     // the apartment's place in the order of names
    std::int32_t checkin = 0;   // day serials
    std::int32_t checkout = 0;  // after checkin
};

// The figures of the bookings that the period's totals add up, for a load
// that keeps no booking records (Snapshot::load_sums).
struct BookingSums {
    double gross = 0;
    double city_tax = 0;
    double platform = 0;
    double pm = 0;
    double pm_percentage = 0;
    double pm_booking_fixed = 0;
    double cleaning = 0;
    double pm_clean = 0;
    double cedolare = 0;
    double extra = 0;
    double net = 0;
};

// The records of a period: of the property (when given) and dated in the
// year and month (each when given); an unreadable date passes every period.
struct RecordPeriod {
    std::optional<std::int64_t> property;
    std::optional<int> year;
    std::optional<int> month;
    bool operator==(const RecordPeriod&) const = default;
};

inline bool dated_in(int year, int month, std::optional<int> in_year, std::optional<int> in_month) {
    return (!in_year || year == *in_year) && (!in_month || month == *in_month);
}

struct ExpenseRec {
    std::int64_t id = 0;
    std::optional<std::int64_t> property_id;  // none for a general expense
    const std::string* imm = nullptr;         // as in BookingRec
    std::string date;                         // as stored
    std::string category;
    std::string description;
    double amount = 0;
    std::string charged_to;  // as stored; missing reads as "owner"
    bool by_pm = false;      // charged_to, lower-cased, is "pm"
    std::optional<Date> when;
};

// The expenses of a period added up, in ascending id: the owner's, the
// manager's, and what the manager's take off the percentage fee (before
// that is capped at the fee). st: the expense's effective settings.
struct ExpenseSums {
    double owner = 0;
    double by_pm = 0;
    double reduction = 0;
    void add(const ExpenseRec& e, const Settings& st);
};

// Positions of records (ascending) by property and by check-in or expense
// date, so a period is picked without scanning every record.
class PeriodIndex {
  public:
    void reserve(std::size_t n);
    void add(std::uint32_t pos, std::optional<std::int64_t> pid, std::optional<Date> date);

    // Positions of the rows that pass the property test (when pid is given)
    // and the date tests, ascending. year / month: the resolved values, or
    // nothing for every year / every month.
    std::vector<std::uint32_t> select(std::optional<std::int64_t> pid, std::optional<int> year,
                                      std::optional<int> month) const;

  private:
    // Eight bytes: a year of a readable date has at most four digits.
    struct Item {
        std::uint32_t pos;
        std::int32_t year : 24;
        std::uint32_t month : 7;
        std::uint32_t dated : 1;
    };
    std::vector<std::uint32_t> all_;
    std::vector<std::uint32_t> undated_;
    std::vector<Item> dated_;
    std::map<int, std::vector<Item>> by_year_;
    std::unordered_map<std::int64_t, std::vector<Item>> by_prop_;
};

// Immutable once loaded. Records point into the snapshot's own storage, so
// it moves but is never copied.
class Snapshot {
  public:
    // What a load keeps of each booking: everything, or for a command that
    // prints only figures (totals, occupancy, the figures' list) the figures,
    // dates and apartment, with the stored date texts only of dates the
    // figures cannot place. A lean snapshot has no search texts. A sums
    // snapshot (load_sums) keeps no booking and no expense.
    enum class Records { whole, lean, sums };

    // Reads properties, settings, bookings, expenses and contracts in one
    // read transaction, so that everything belongs to one committed state.
    // today: the current date for the rules that need one (default: now).
    static Snapshot load(Store& s, std::optional<Date> today = std::nullopt,
                         Records records = Records::whole);
    // For a command that prints one period's totals: the figures of that
    // period's bookings (not cancelled) and its expenses added up while
    // reading, in ascending id as every sum, into `summed`; no record is
    // kept. period is asked once the apartments are read. (Records::sums
    // given to load: every booking and expense.)
    static Snapshot load_sums(Store& s, const std::function<RecordPeriod(const Snapshot&)>& period,
                              std::optional<Date> today = std::nullopt);

    // Only the apartments, the settings and the contracts, for a command
    // that reads the bookings it needs itself (model/occupancy_load.h).
    static Snapshot load_heads(Store& s, std::optional<Date> today = std::nullopt);

    // An empty snapshot, for records a caller puts together itself.
    Snapshot() = default;
    Snapshot(Snapshot&&) = default;
    Snapshot& operator=(Snapshot&&) = default;
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    Date today;

    std::vector<Row> properties;  // by name, byte order
    PropMap prop_map;

    Settings global;
    std::unordered_map<std::int64_t, Settings> property_settings;

    std::vector<BookingRec> bookings;  // ascending id, cancelled ones included
    struct Summed {
        RecordPeriod period;
        BookingSums sums;
        ExpenseSums expenses;
    };
    std::optional<Summed> summed;                     // only of a sums load
    std::vector<ExpenseRec> expenses;                 // ascending id
    std::unordered_map<std::int64_t, Row> contracts;  // by property id
    std::vector<SettlementRec> settlements;           // by property id, year, month
    ManagerProfile manager;

    PeriodIndex booking_index;  // bookings not cancelled, by check-in
    PeriodIndex expense_index;  // every expense, by date
    // What the lists' "Cerca" looks in, by position (model/list_search.h);
    // made from the records on the first search.
    SearchTexts booking_texts;
    SearchTexts expense_texts;

    // Pairs the user marked as no duplicate, as stored (model/overlaps.h).
    struct CheckedPair {
        std::int64_t first_id = 0;
        std::int64_t second_id = 0;
        std::optional<std::int64_t> first_property_id;
        std::string first_checkin;
        std::string first_checkout;
        std::optional<std::int64_t> second_property_id;
        std::string second_checkin;
        std::string second_checkout;
    };
    std::vector<CheckedPair> checked_pairs;
    static std::vector<CheckedPair> load_checked_pairs(Store& s);

    // The overlapping bookings and the dates to correct of every apartment,
    // worked out on first use and kept (model/overlaps.cpp).
    const OverlapReport& overlaps() const;

    // The stays of the overlap sweep, in id order, and the dates the
    // figures cannot place: of the bookings not cancelled (ascending id),
    // then of the expenses (ascending id). Gathered while loading, in the
    // pass that reads the records; worked out from the records for a
    // snapshot put together by hand.
    std::vector<StaySpan> stay_spans() const;
    std::vector<DateProblem> date_problems() const;
    // An apartment's place in the store's order of names (equal names by
    // id), the rank of its stays; none when it does not exist.
    std::optional<std::uint32_t> property_rank(std::optional<std::int64_t> pid) const;

    // Effective settings of a property: its own row, else the global one.
    const Settings& settings(std::optional<std::int64_t> pid) const;
    // The name of a property in `properties`, or null.
    const std::string* property_name(std::optional<std::int64_t> pid) const;

  private:
    static Snapshot load_records(Store& s, std::optional<Date> today, Records records,
                                 const std::function<RecordPeriod(const Snapshot&)>* period);
    static void read_heads(Store& s, Snapshot& snap);
    // Names by property id, pointing into `properties` (or odd_names_ for a
    // name that is not stored as text).
    struct Named {
        const std::string* name = nullptr;
        std::uint32_t rank = 0;
    };
    using NameIndex = std::unordered_map<std::int64_t, Named>;
    NameIndex names_by_id_;
    std::deque<std::string> odd_names_;
    static NameIndex name_index(const std::vector<Row>& properties,
                                std::deque<std::string>& odd_names);
    void gather_by_hand(std::vector<StaySpan>& spans, std::vector<DateProblem>& dates) const;
    const Named* named(std::optional<std::int64_t> pid) const;
    static void gather(const BookingRec& b, std::uint32_t pos, const Named* named,
                       std::vector<StaySpan>& spans, std::vector<DateProblem>& dates);
    static void gather(const ExpenseRec& e, std::vector<DateProblem>& dates);
    // Filled by load; a hand-made snapshot works them out on demand.
    bool gathered_ = false;
    std::vector<StaySpan> spans_;
    std::vector<DateProblem> booking_dates_, expense_dates_;
    // Shared so that the snapshot stays movable; the report is built once.
    std::shared_ptr<std::once_flag> overlaps_once_ = std::make_shared<std::once_flag>();
    mutable std::shared_ptr<const OverlapReport> overlaps_;
};

// The status words that leave a booking out of every figure (exact, after
// lower-casing A to Z only).
bool is_cancelled_status(std::string_view status);

}  // namespace rr
