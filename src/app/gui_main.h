#pragma once

namespace rr {

// Opens the store and the main window and runs the event loop. When the store
// cannot be opened, shows the reason and returns a non-zero status.
int run_gui(int& argc, char** argv);

}  // namespace rr
