// The list of Lodgify bookings deleted locally, as the window "Prenotazioni
// eliminate localmente" shows and restores it. No widgets here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lodgify/config.h"

namespace rr {

class Store;

inline constexpr const char* IGNORED_WINDOW_TITLE = "Prenotazioni eliminate localmente";
inline constexpr const char* RESTORE_TITLE = "Ripristino";
inline constexpr const char* RESTORE_ALL_TITLE = "Ripristina tutte";
inline constexpr const char* RESTORE_NONE_SELECTED = "Seleziona almeno una prenotazione";

// One table row: "ID Lodgify", "Immobile", "Ospite", "Check-in", "Check-out",
// "Piattaforma", "Lordo" (euro), "Ignorata il"; missing values empty.
struct IgnoredRow {
    std::string external_id, property, guest, checkin, checkout, platform, gross, ignored_at;
    bool operator==(const IgnoredRow&) const = default;
};

// Every entry, newest ignored_at first; an apartment deleted since shows empty.
std::vector<IgnoredRow> lodgify_ignored_rows(Store& s);
// "Prenotazioni eliminate localmente: {count}"
std::string lodgify_ignored_count_text(std::size_t count);

// The question before restoring the selection ("Ripristino").
std::string lodgify_restore_question(std::size_t count);
// Deletes the entries of the selected ids, logs "Ripristinate {count}
// prenotazioni ignorate." and gives the information box. With nothing
// selected: the warning box, nothing written.
Notice lodgify_restore_selected(Store& s, const std::vector<std::string>& external_ids);

// The question before restoring every entry ("Ripristina tutte").
std::string lodgify_restore_all_question(std::size_t count);
// Deletes every entry and logs "Ripristinate tutte le {count} prenotazioni
// ignorate."; returns the count (0: nothing done, nothing logged).
std::size_t lodgify_restore_all(Store& s);

}  // namespace rr
