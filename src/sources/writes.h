// The write side of every synchronisation and file import: each booking's
// write committed on its own (a run that dies keeps what it wrote), without
// each commit waiting for the disk, one time stamp for the run, and each
// apartment's settings read once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/overlaps.h"
#include "model/settings.h"

namespace rr {

class Store;
class StoreError;

// The insert of a booking refused because another program wrote the same one
// (source and identifier) since the run looked: the booking is there
// already, and the run goes on.
bool written_meanwhile(const StoreError& e);

// "Campi troncati: {n}": the summary's line for fields cut at their limit.
std::string truncated_text(std::int64_t n);

// Why a row or event of a file is not stored.
enum class SkipReason : std::uint8_t { no_apartment, no_dates, already_imported, cancelled };
struct SkipCounts {
    std::array<std::int64_t, 4> n{};
    void add(SkipReason r) { ++n[static_cast<std::size_t>(r)]; }
    std::int64_t of(SkipReason r) const { return n[static_cast<std::size_t>(r)]; }
    std::int64_t total() const { return n[0] + n[1] + n[2] + n[3]; }
    bool operator==(const SkipCounts&) const = default;
};
// "Righe saltate: N (senza immobile: a, senza date: b, già importate: c,
// cancellate: d)" naming only the reasons that occur; empty for none.
std::string skipped_text(const SkipCounts& c);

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
    // A booking the run inserted into that apartment.
    void inserted(std::int64_t id, std::int64_t property);
    // A booking the run changed, now in that apartment; was: as it was
    // stored just before (model/overlaps.h).
    void changed(std::int64_t id, std::optional<std::int64_t> property, const StayBefore& was);
    const std::vector<std::int64_t>& written() const { return written_; }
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
    std::vector<std::int64_t> written_;
    std::int64_t truncated_ = 0;
    std::int64_t other_currency_ = 0;
    SkipCounts skipped_;
    RunOverlaps overlaps_;
    mutable std::optional<std::size_t> new_overlaps_;
};

}  // namespace rr
