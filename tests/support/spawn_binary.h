// The program started in the background, for tests that stop, kill or race
// it: its process id, its exit and its outputs.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace rr::test {

class Spawned {
  public:
    // Starts the program with LOCALAPPDATA at home and the extra variables
    // set; stdout and stderr go to files in scratch.
    Spawned(const std::vector<std::string>& args, const TempDir& home,
            const std::vector<std::pair<std::string, std::string>>& env,
            const std::filesystem::path& scratch);
    ~Spawned();
    Spawned(const Spawned&) = delete;
    Spawned& operator=(const Spawned&) = delete;

    pid_t pid() const { return pid_; }
    // Waits until the program has stopped itself (SIGSTOP) or ended: true
    // when stopped.
    bool wait_stopped();
    void resume();
    // SIGKILL, then reaps it.
    void kill();
    // Waits for the end; status -1 when it did not exit by itself.
    RunResult wait();

  private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    std::filesystem::path out_, err_;
};

}  // namespace rr::test
