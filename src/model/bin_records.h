// The window "Cestino": the rows the user deleted, newest first, and their
// restore. No widgets here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/bin.h"

namespace rr {

class Store;

inline constexpr const char* BIN_TITLE = "Cestino";
inline constexpr const char* BIN_RESTORE_BUTTON = "Ripristina selezionati";
inline constexpr const char* BIN_NONE_SELECTED = "Seleziona almeno un elemento.";

struct BinEntry {
    BinKind kind = BinKind::booking;
    std::int64_t bin_id = 0;
    std::string kind_text;    // "Prenotazione", "Spesa", "Immobile", "Contratto"
    std::string description;  // what the row was, in a line
    std::string deleted_at;   // "dd/mm/yyyy hh:mm:ss"
    bool operator==(const BinEntry&) const = default;
};

// Every entry of the bin, newest deletion first.
std::vector<BinEntry> bin_entries(Store& s);
// "dd/mm/yyyy hh:mm:ss" of a stored time stamp; the text itself when it is
// not one.
std::string bin_time_text(const std::string& iso);

struct BinRestoreOutcome {
    int restored = 0;
    // "Prenotazione: ..." for each entry left in the bin because its row (or
    // a booking with its external source and id) is there again.
    std::vector<std::string> skipped;
};

std::string bin_restore_question(std::size_t count);
// Puts each selected entry back under its own key, each in its own commit.
// A booking brought back takes itself off the locally deleted list.
BinRestoreOutcome bin_restore(Store& s, const std::vector<BinEntry>& selected);
std::string bin_restore_text(const BinRestoreOutcome& o);

}  // namespace rr
