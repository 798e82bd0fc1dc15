// The test's side of the checkpoints (base/checkpoints.h): a child process
// started with a link stops at every named point it passes until the test
// lets it go on, so that a kill lands on the point itself.
#pragma once

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "base/checkpoints.h"

namespace rr::test {

class CheckpointLink {
  public:
    CheckpointLink() {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd_) != 0) fd_[0] = fd_[1] = -1;
    }
    ~CheckpointLink() {
        for (int fd : fd_)
            if (fd >= 0) ::close(fd);
    }
    CheckpointLink(const CheckpointLink&) = delete;
    CheckpointLink& operator=(const CheckpointLink&) = delete;

    // In a forked child that goes on in this program.
    void child_in_process() {
        ::close(fd_[0]);
        fd_[0] = -1;
        set_checkpoint_fd(fd_[1]);
    }
    // The descriptor a program started through exec finds the link at, and
    // the environment entry that names it (built before the fork: a child of
    // a program with threads allocates nothing).
    static constexpr int CHILD_FD = 100;
    static std::string env_entry() {
        return std::string(CHECKPOINT_FD_ENV) + "=" + std::to_string(CHILD_FD);
    }
    // In a forked child about to exec the program: the link at CHILD_FD,
    // open across exec.
    void child_before_exec() {
        ::close(fd_[0]);
        ::dup2(fd_[1], CHILD_FD);
    }
    // In the test, once the child is started.
    void parent() {
        ::close(fd_[1]);
        fd_[1] = -1;
    }

    // The name of the point the child stopped at; nullopt once it ended.
    std::optional<std::string> next() {
        std::string name;
        char c = 0;
        while (::read(fd_[0], &c, 1) == 1) {
            if (c == '\n') return name;
            name += c;
        }
        return std::nullopt;
    }
    // Lets the stopped child go on.
    void go() {
        const char c = 'g';
        (void)!::send(fd_[0], &c, 1, MSG_NOSIGNAL);
    }

    // Lets the child pass every point to its end: the points it passed.
    std::vector<std::string> pass_all() {
        std::vector<std::string> seen;
        while (auto n = next()) {
            seen.push_back(*n);
            go();
        }
        return seen;
    }
    // Lets the child pass `points` points and kills it at the next one (or,
    // with at_once false, lets it go on from there and kills it straight
    // away, wherever it is). True when it was killed before it ended.
    bool kill_at(pid_t pid, std::size_t points, bool at_once = true) {
        bool reached = false;
        for (std::size_t i = 0; next(); ++i) {
            if (i == points) {
                reached = true;
                if (!at_once) go();
                break;
            }
            go();
        }
        ::kill(pid, SIGKILL);
        int st = 0;
        ::waitpid(pid, &st, 0);
        return reached && WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL;
    }

  private:
    int fd_[2] = {-1, -1};
};

}  // namespace rr::test
