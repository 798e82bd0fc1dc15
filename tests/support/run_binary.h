#pragma once

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace rr::test {

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program with LOCALAPPDATA pointing at home and the arguments
// quoted for the shell; captures exit status, stdout and stderr. When the
// test has fixed the clock, the program's clock is fixed at the same instant.
RunResult run_binary(const std::vector<std::string>& args, const TempDir& home);

}  // namespace rr::test
