// The write side of every synchronisation and file import: each booking's
// write committed on its own (a run that dies keeps what it wrote), without
// each commit waiting for the disk, one time stamp for the run, and each
// apartment's settings read once.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/overlaps.h"
#include "model/platform_defaults.h"
#include "model/settings.h"
#include "store/booking_writer.h"

namespace rr {

class Store;
class StoreError;

// The insert of a booking refused because another program wrote the same one
// (source and identifier) since the run looked: the booking is there
// already, and the run goes on.
bool written_meanwhile(const StoreError& e);

// "Campi troncati: {n}": the summary's line for fields cut at their limit.
std::string truncated_text(std::int64_t n);

// Why a row or event of a file is not stored. The last four are rows of an
// earnings export that are no stay: payouts, adjustments and resolutions,
// cancellation fees, and any other line (no nights, another type).
enum class SkipReason : std::uint8_t {
    no_apartment,
    no_dates,
    already_imported,
    cancelled,
    payout,
    adjustment,
    cancellation_fee,
    not_stay,
    bad_date,    // a date that is no day of a stay (base/stay_dates.h)
    bad_amount,  // an amount that reads as no finite number
    count_       // the number of reasons
};
inline constexpr std::size_t SKIP_REASONS = static_cast<std::size_t>(SkipReason::count_);
struct SkipCounts {
    std::array<std::int64_t, SKIP_REASONS> n{};
    void add(SkipReason r) { ++n[static_cast<std::size_t>(r)]; }
    std::int64_t of(SkipReason r) const { return n[static_cast<std::size_t>(r)]; }
    std::int64_t total() const {
        std::int64_t t = 0;
        for (std::int64_t x : n) t += x;
        return t;
    }
    bool operator==(const SkipCounts&) const = default;
};
// "senza immobile", "senza date", "già importate", "cancellate",
// "pagamenti", "rettifiche", "penali di cancellazione", "non soggiorni".
const char* skip_reason_text(SkipReason r);
// "Righe saltate: N (senza immobile: a, senza date: b, già importate: c,
// cancellate: d, ...)" naming only the reasons that occur; empty for none.
std::string skipped_text(const SkipCounts& c);
// "Prenotazioni senza importo: N": rows stored with an empty amount.
std::string no_amount_text(std::int64_t n);

// With WAL, synchronous lowered to NORMAL for the life of the object: a
// commit no longer waits for the disk, and a crash of the program loses
// nothing. The first commit after the level is restored (the run's
// last_sync or summary) flushes the log file, and with it every write.
class BulkWrite {
  public:
    explicit BulkWrite(Store& s);
    ~BulkWrite();
    BulkWrite(const BulkWrite&) = delete;
    BulkWrite& operator=(const BulkWrite&) = delete;
    void restore();

  private:
    Store& s_;
    std::int64_t level_ = -1;
};

// An import's writes in transactions of at most BATCH_BOOKINGS bookings or
// BATCH_TIME, whichever comes first: one lock, one check that the file is
// still the one opened and one commit per batch instead of per booking. Each
// batch is whole bookings, so a run killed between two keeps whole bookings
// only, and a second run goes on from there. The time is the program's
// clock (base/clock.h).
inline constexpr std::int64_t BATCH_BOOKINGS = 1000;
inline constexpr std::chrono::milliseconds BATCH_TIME{250};

class WriteBatches {
  public:
    explicit WriteBatches(Store& s) : s_(s) {}
    // Closes the open batch: what was written before a failure stays.
    ~WriteBatches();
    WriteBatches(const WriteBatches&) = delete;
    WriteBatches& operator=(const WriteBatches&) = delete;
    // Before a booking's reads and writes: a batch older than BATCH_TIME is
    // committed, and one is opened when none is.
    void open();
    // After a booking was written (inserted, or changed or removed): the
    // batch commits once full.
    void written(bool inserted = true);
    // Commits the open batch now.
    void commit();
    // Commits the open batch, or drops it when that fails; true when it
    // was committed (or there was none).
    bool close();
    // Bookings inserted in the batches committed so far.
    std::int64_t committed() const { return committed_; }

  private:
    Store& s_;
    bool mine_ = false;  // the open transaction is this one's
    std::int64_t bookings_ = 0, inserted_ = 0, committed_ = 0;
    std::chrono::system_clock::time_point opened_;
};

// One run's writes into the bookings table.
class BookingWrites {
  public:
    // stamp: the run's time, now when empty.
    explicit BookingWrites(Store& s, std::string stamp = "");

    Store& store() { return s_; }
    // The run's time: last_synced_at of every row it writes, and last_sync.
    const std::string& stamp() const { return stamp_; }
    // created of every row it inserts.
    const std::string& created() const { return created_; }
    // The apartment's effective settings as the run started.
    const Settings& settings(std::int64_t pid);
    // The rent_collected_by a booking of that platform takes when the run
    // inserts it (the defaults as the run started).
    const char* rent_collected_by(std::string_view platform);
    // Who collects the city tax of a new booking of that platform, by the
    // per-platform defaults as the run started: 'manager' or 'portal'.
    const char* city_tax_collected_by(std::string_view platform);
    // A booking the run inserts, from that source: its apartment and
    // platform, created and last_synced_at the run's, who collects its rent
    // and its city tax by the platform's defaults.
    BookingRow new_booking(std::int64_t property, const std::string& platform,
                           const std::string& source);
    // The apartment's fees as the run started on a new booking: commission
    // by platform, fee, cedolare secca, cleaning; nothing typed by hand, no
    // cleaning income, no extras.
    void priced(BookingRow& r);
    // Inserts a booking of the run and gives its id; none when another
    // program wrote the same one meanwhile, which then counts as the run's.
    std::optional<std::int64_t> insert(BookingRow&& r);
    // A booking the run inserted into that apartment.
    void inserted(std::int64_t id, std::int64_t property);
    // A booking the run changed, now in that apartment; was: as it was
    // stored just before (model/overlaps.h).
    void changed(std::int64_t id, std::optional<std::int64_t> property, const StayBefore& was);
    // Bookings the run inserted or changed (a count: an import of any
    // length keeps no list of them).
    std::int64_t written_count() const { return written_; }
    // The insert refused because another program wrote the same booking
    // meanwhile: its pairs are the run's as if it had written it.
    void written_by_another(const std::string& source, const std::string& external_id,
                            std::int64_t property);
    // After the last booking: the disk catches up with the run.
    void finish() { bulk_.restore(); }
    // Fields of the source cut at their length limit.
    void truncated(std::int64_t n) { truncated_ += n; }
    // A row or event of the source not stored.
    void skipped(SkipReason r) { skipped_.add(r); }
    // A stay written in another currency than the euro: counted in no figure
    // until the user gives its amount in euros.
    void other_currency() { ++other_currency_; }
    const SkipCounts& skipped() const { return skipped_; }
    // A row stored whose amount cell was empty.
    void without_amount() { ++without_amount_; }
    // Overlapping pairs still to be checked that were not there before the
    // run: worked out once, after its last write, in the apartments it wrote.
    std::size_t new_overlaps() const;
    // The run's summary as logged and shown: every run builds it here, so a
    // line about the whole run is added in one place.
    std::string summary(std::string text) const;

  private:
    Store& s_;
    BulkWrite bulk_;
    std::string stamp_, created_;
    std::unordered_map<std::int64_t, Settings> settings_;
    std::optional<std::vector<PlatformDefault>> platform_defaults_;
    std::int64_t written_ = 0;
    std::int64_t truncated_ = 0;
    std::int64_t other_currency_ = 0;
    SkipCounts skipped_;
    std::int64_t without_amount_ = 0;
    RunOverlaps overlaps_;
    mutable std::optional<std::size_t> new_overlaps_;
};

// A source's stays that left their apartment for a listing without one:
// "Prenotazioni da associare: N" and, one a line, "{guest} {checkin} -
// {checkout}: Alloggio non associato: {listing}" (the first ten); empty when
// none. For the channel managers' page and Lodgify's alike.
std::string unassociated_stays_text(Store& s, const std::string& source);

}  // namespace rr
