// Named points a run passes while it writes, where the tests that kill a
// process stop it: the kill lands on the point itself, whatever the load of
// the machine, instead of after a delay.
//
// Inert unless a test hands over a socket (set_checkpoint_fd, or in a child
// it starts, the descriptor number in RR_CHECKPOINT_FD): then every point
// sends its fixed name and a newline there, and waits for one byte back
// before it goes on. Nothing else is ever sent. A build without the tests
// leaves the points empty.
#pragma once

namespace rr {

inline constexpr const char* CHECKPOINT_FD_ENV = "RR_CHECKPOINT_FD";

void checkpoint(const char* name);
// -1: points inert again.
void set_checkpoint_fd(int fd);

}  // namespace rr
