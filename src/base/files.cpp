#include "base/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace rr {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view PART = ".rr-part-";

std::string errno_text(int err) { return std::generic_category().message(err); }

// A leftover of write_file_atomically: ".NAME.rr-part-PID-N"; its pid.
std::optional<long> temp_owner(const std::string& name) {
    if (name.empty() || name.front() != '.') return std::nullopt;
    const std::size_t at = name.rfind(PART);
    if (at == std::string::npos || at == 0) return std::nullopt;
    const char* p = name.c_str() + at + PART.size();
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(p, &end, 10);
    if (errno != 0 || end == p || pid <= 0 || *end != '-') return std::nullopt;
    const char* serial = end + 1;
    if (*serial == '\0') return std::nullopt;
    for (const char* c = serial; *c; ++c)
        if (*c < '0' || *c > '9') return std::nullopt;
    return pid;
}

bool process_alive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

void remove_dead_temps(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto pid = temp_owner(it->path().filename().string());
        if (!pid || process_alive(*pid)) continue;
        std::error_code rm;
        if (it->is_regular_file(rm)) fs::remove(it->path(), rm);
    }
}

void sync_folder(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::optional<fs::path> user_home() {
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home);
    std::vector<char> buf(16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found)
        return std::nullopt;
    if (!found->pw_dir || !*found->pw_dir) return std::nullopt;
    fs::path dir(found->pw_dir);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return std::nullopt;
    return dir;
}

std::error_code make_private_dirs(const fs::path& dir) {
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = dir; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
            return std::error_code(errno, std::generic_category());
        ::chmod(it->c_str(), 0700);
    }
    if (!fs::is_directory(dir, ec)) return std::make_error_code(std::errc::not_a_directory);
    return {};
}

void write_file_atomically(const fs::path& path, std::string_view bytes) {
    static std::atomic<unsigned> serial{0};
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    remove_dead_temps(folder);
    const std::string stem =
        "." + path.filename().string() + std::string(PART) + std::to_string(::getpid()) + "-";
    int fd = -1;
    fs::path tmp;
    int err = 0;
    for (int attempt = 0; attempt < 20 && fd < 0; ++attempt) {
        tmp = folder / (stem + std::to_string(serial++));
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        err = fd < 0 ? errno : 0;
        if (fd < 0 && err != EEXIST) break;
    }
    if (fd < 0) throw WriteError(errno_text(err ? err : EIO));

    bool ok = ::fchmod(fd, 0600) == 0;
    if (!ok) err = errno;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) {
        err = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    std::error_code ec;
    if (!ok) {
        fs::remove(tmp, ec);
        throw WriteError(errno_text(err ? err : EIO));
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        err = errno;
        fs::remove(tmp, ec);
        throw WriteError(errno_text(err));
    }
    sync_folder(folder);
}

}  // namespace rr
