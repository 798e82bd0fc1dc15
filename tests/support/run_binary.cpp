#include "support/run_binary.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "base/clock.h"

namespace rr::test {

namespace {

std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

RunResult run_binary(const std::vector<std::string>& args, const TempDir& home) {
    std::string errfile = (home / "stderr.txt").string();
    std::string cmd = "LOCALAPPDATA=" + shell_quote(home.path().string()) + " ";
    // The program runs at the instant the test fixed, if it fixed one.
    if (clock_is_fixed())
        cmd += std::string(TEST_CLOCK_ENV) + "=" + std::to_string(clock_epoch_us()) + " ";
    cmd += shell_quote(RR_BINARY);
    for (const auto& a : args) cmd += " " + shell_quote(a);
    cmd += " 2>" + shell_quote(errfile);
    RunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream in(errfile);
    r.err.assign(std::istreambuf_iterator<char>(in), {});
    return r;
}

}  // namespace rr::test
