#include "support/spawn_binary.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace rr::test {

namespace {

std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::atomic<int> serial{0};

}  // namespace

Spawned::Spawned(const std::vector<std::string>& args, const TempDir& home,
                 const std::vector<std::pair<std::string, std::string>>& env,
                 const std::filesystem::path& scratch) {
    const std::string n = std::to_string(::getpid()) + "-" + std::to_string(serial++);
    out_ = scratch / ("spawned-" + n + ".out");
    err_ = scratch / ("spawned-" + n + ".err");
    // Everything the child needs is made before the fork.
    std::vector<std::string> all = {RR_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> vars = {"LOCALAPPDATA=" + home.path().string()};
    for (const auto& [k, v] : env) vars.push_back(k + "=" + v);
    for (char** e = environ; *e; ++e) {
        const std::string var = *e;
        bool replaced = var.rfind("LOCALAPPDATA=", 0) == 0;
        for (const auto& kv : env) replaced = replaced || var.rfind(kv.first + "=", 0) == 0;
        if (!replaced) vars.push_back(var);
    }
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
}

Spawned::~Spawned() {
    if (pid_ > 0 && !reaped_) kill();
}

bool Spawned::wait_stopped() {
    if (reaped_) return false;
    int st = 0;
    if (::waitpid(pid_, &st, WUNTRACED) != pid_) return false;
    if (WIFSTOPPED(st)) return true;
    reaped_ = true;
    status_ = st;
    return false;
}

void Spawned::resume() { ::kill(pid_, SIGCONT); }

void Spawned::kill() {
    if (reaped_) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
    reaped_ = true;
}

RunResult Spawned::wait() {
    if (!reaped_) {
        ::waitpid(pid_, &status_, 0);
        reaped_ = true;
    }
    RunResult r;
    r.status = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    r.out = read_all(out_);
    r.err = read_all(err_);
    return r;
}

}  // namespace rr::test
