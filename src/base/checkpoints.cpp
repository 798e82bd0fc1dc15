#include "base/checkpoints.h"

#include <atomic>

#ifdef RR_TEST_HOOKS
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#endif

namespace rr {

namespace {

#ifdef RR_TEST_HOOKS
int from_env() {
    const char* v = std::getenv(CHECKPOINT_FD_ENV);
    if (!v || !*v) return -1;
    char* end = nullptr;
    long fd = std::strtol(v, &end, 10);
    if (*end != '\0' || fd < 0 || fd > 65535) return -1;
    // Only a socket open from the start: never a descriptor the program
    // opens later for something else.
    struct stat st {};
    return ::fstat(static_cast<int>(fd), &st) == 0 && S_ISSOCK(st.st_mode) ? static_cast<int>(fd)
                                                                           : -1;
}

std::atomic<int> fd_{from_env()};
#endif

}  // namespace

void checkpoint([[maybe_unused]] const char* name) {
#ifdef RR_TEST_HOOKS
    int fd = fd_.load(std::memory_order_acquire);
    if (fd < 0) return;
    std::string line = std::string(name) + "\n";
    // send, not write: a descriptor that is not a socket turns the points
    // off, and a test that went away raises no SIGPIPE.
    char go = 0;
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()) ||
        ::recv(fd, &go, 1, 0) != 1)
        fd_.store(-1, std::memory_order_release);
#endif
}

void set_checkpoint_fd([[maybe_unused]] int fd) {
#ifdef RR_TEST_HOOKS
    fd_.store(fd, std::memory_order_release);
#endif
}

}  // namespace rr
