// What the window keeps between runs: its size and place, the tab shown and
// each tab's apartment, month and year choices. Kept with QSettings in a file
// beside the database (private to the user), read back at the start and put
// back only where it still fits: an apartment no longer stored, a tab that
// no longer exists or a place off every screen is left out.
#pragma once

#include <QList>
#include <QRect>
#include <filesystem>
#include <optional>

class QMainWindow;

namespace rr {

class App;

inline constexpr const char* WINDOW_STATE_FILE = "rorora_rovorez.ini";

// The file beside the database file db.
std::filesystem::path window_state_file(const std::filesystem::path& db);

// The window's geometry from the remembered one: as it was when its top lies
// on one of the screens (their available areas); otherwise its size alone,
// centred on the first screen. Nothing when none was remembered.
std::optional<QRect> remembered_geometry(const std::optional<QRect>& saved,
                                         const QList<QRect>& screens);

// Puts the window where remembered_geometry says (unchanged for nothing),
// on the screens there are now. Every start passes here, with or without a
// remembered geometry.
void place_window(QMainWindow* window, const std::optional<QRect>& saved);

// Writes the window's state to file (mode 0600). Never fails loudly: a state
// that cannot be kept is only lost.
void save_window_state(const App& app, const std::filesystem::path& file);

// Puts back what file holds and still fits. A missing or unreadable file
// changes nothing. Both halves below, in turn.
void restore_window_state(App& app, const std::filesystem::path& file);
// What fits before any data are in, so before the window is shown: its
// place and size, maximised or not, the tab and page shown.
void restore_window_place(App& app, const std::filesystem::path& file);
// The tabs' choices, which need the apartments: after the first load.
void restore_window_choices(App& app, const std::filesystem::path& file);

}  // namespace rr
