#pragma once

class QApplication;

namespace rr {

// Opens the store and the main window and runs the event loop. When the store
// cannot be opened, shows the reason and returns a non-zero status.
int run_gui(int& argc, char** argv);

// The same on an application object that already exists; without run_loop it
// returns once the window is shown (0) or the store has failed (1).
int start_gui(QApplication& qapp, bool run_loop);

}  // namespace rr
