// The list of bookings deleted locally as its window shows it, and the two
// ways of taking entries off it so that the next synchronisation imports
// them again.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace rr {

class Store;

inline constexpr const char* RESTORE_TITLE = "Ripristino";
inline constexpr const char* RESTORE_ALL_TITLE = "Ripristina tutte";
inline constexpr const char* RESTORE_NONE_SELECTED = "Seleziona almeno una prenotazione";
inline constexpr const char* RESTORED_INFO =
    "Prenotazioni ripristinate.\nPremi Sincronizza prenotazioni per reimportarle.";

// One row of the window, as shown.
struct IgnoredEntry {
    std::string external_id;
    std::string property;  // apartment name; empty when it no longer exists
    std::string guest, checkin, checkout, platform;
    std::string gross;  // written by euro
    std::string ignored_at;
    bool operator==(const IgnoredEntry&) const = default;
};

// Every entry, newest deletion first.
std::vector<IgnoredEntry> lodgify_ignored_entries(Store& s);
std::size_t lodgify_ignored_count(Store& s);

// "Prenotazioni eliminate localmente: {count}"
std::string lodgify_ignored_count_line(std::size_t count);
// The questions of the two restores.
std::string lodgify_restore_question(std::size_t selected);
std::string lodgify_restore_all_question(std::size_t count);

// Deletes the entries of these ids in one transaction and logs
// "Ripristinate {count} prenotazioni ignorate." with the number of ids.
void lodgify_restore_ignored(Store& s, const std::vector<std::string>& external_ids);
// Deletes every entry and logs "Ripristinate tutte le {count} prenotazioni
// ignorate." with the count the user was asked about.
void lodgify_restore_all_ignored(Store& s, std::size_t count);

}  // namespace rr
