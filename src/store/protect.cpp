#include "store/protect.h"

#include <fcntl.h>
#include <signal.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <vector>

#include "base/clock.h"
#include "base/files.h"

namespace rr {

namespace fs = std::filesystem;

namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

void ensure_sodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium non disponibile");
}

enum class KeyState { missing, broken, valid };

struct KeyRead {
    KeyState state = KeyState::missing;
    Key key{};
};

// A valid key is a regular file of exactly the key's size: the only kind
// create_key ever puts at the name. A key that others may read is narrowed
// to the owner first; when that is impossible it is not used.
KeyRead read_key(const fs::path& file) {
    KeyRead out;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) out.state = KeyState::broken;
        return out;
    }
    out.state = KeyState::broken;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size != static_cast<off_t>(out.key.size())) {
        ::close(fd);
        return out;
    }
    if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0) {
        ::close(fd);
        throw std::runtime_error("la chiave " + file.string() +
                                 " è leggibile da altri e non si può rendere privata");
    }
    std::size_t got = 0;
    while (got < out.key.size()) {
        ssize_t n = ::read(fd, out.key.data() + got, out.key.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got == out.key.size()) out.state = KeyState::valid;
    return out;
}

void sync_folder(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Writes a fresh key under a name no other process uses, synced whole, and
// links it to the key's name: link() never replaces, so of two processes
// that race the loser reads the winner's key.
std::optional<Key> publish_new_key(const fs::path& file) {
    Key key{};
    randombytes_buf(key.data(), key.size());
    std::array<unsigned char, 8> salt{};
    randombytes_buf(salt.data(), salt.size());
    std::string tag;
    for (unsigned char c : salt)
        tag += "0123456789abcdef"[c >> 4], tag += "0123456789abcdef"[c & 15];
    fs::path tmp = file;
    tmp += ".tmp-" + std::to_string(::getpid()) + "-" + tag;
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("impossibile scrivere " + tmp.string());
    bool ok = ::fchmod(fd, 0600) == 0;
    std::size_t done = 0;
    while (ok && done < key.size()) {
        ssize_t n = ::write(fd, key.data() + done, key.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    const bool linked = ok && ::link(tmp.c_str(), file.c_str()) == 0;
    const int err = errno;
    ::unlink(tmp.c_str());
    if (linked) {
        sync_folder(file.parent_path());
        return key;
    }
    sodium_memzero(key.data(), key.size());
    if (ok && err == EEXIST) return std::nullopt;
    throw std::runtime_error("impossibile scrivere " + file.string());
}

// "credentials.key.broken-YYYYMMDDHHMMSS" (local time), with "-2", "-3"...
// when that name is taken.
fs::path broken_name(const fs::path& file) {
    std::time_t t = clock_time_t();
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &tm);
    fs::path target = file;
    target += std::string(".broken-") + stamp;
    std::error_code ec;
    for (int n = 2; fs::symlink_status(target, ec).type() != fs::file_type::not_found; ++n) {
        target = file;
        target += std::string(".broken-") + stamp + "-" + std::to_string(n);
    }
    return target;
}

// Holds an exclusive lock on the key's folder while a key is made or a
// broken one moved aside, so that no process moves away a key another one
// has just published.
class FolderLock {
  public:
    explicit FolderLock(const fs::path& dir)
        : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
    int fd_;
};

// Temporary keys of processes that died before linking theirs.
void remove_dead_temps(const fs::path& file) {
    const std::string prefix = file.filename().string() + ".tmp-";
    std::error_code ec;
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code rm;
        fs::remove(it->path(), rm);
    }
}

Key create_key(const fs::path& file) {
    const fs::path folder = file.parent_path();
    if (make_private_dirs(folder))
        throw std::runtime_error("impossibile creare " + folder.string());
    ::chmod(folder.c_str(), 0700);
    FolderLock lock(folder);
    remove_dead_temps(file);
    for (int attempt = 0; attempt < 5; ++attempt) {
        KeyRead now = read_key(file);
        if (now.state == KeyState::valid) return now.key;
        if (now.state == KeyState::broken) {
            // The values it protected cannot be opened anyway; kept aside
            // rather than deleted, so that nothing is lost for good.
            const fs::path aside = broken_name(file);
            if (::rename(file.c_str(), aside.c_str()) != 0 && errno != ENOENT)
                throw std::runtime_error("impossibile spostare la chiave danneggiata " +
                                         file.string());
        }
        if (auto key = publish_new_key(file)) return *key;
    }
    throw std::runtime_error("impossibile scrivere " + file.string());
}

}  // namespace

fs::path default_key_file() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    if (xdg && *xdg) {
        base = xdg;
    } else if (auto home = user_home()) {
        base = *home / ".config";
    } else {
        return {};
    }
    return base / "Varnolt" / "Rorora Rovorez" / "credentials.key";
}

CredentialVault::CredentialVault(fs::path key_file) : key_file_(std::move(key_file)) {}

bool CredentialVault::is_protected(std::string_view stored) {
    return stored.substr(0, PROTECTED_PREFIX.size()) == PROTECTED_PREFIX;
}

std::string CredentialVault::protect(std::string_view plain) const {
    if (plain.empty()) return {};
    if (key_file_.empty()) throw std::runtime_error(NO_HOME_TEXT);
    ensure_sodium();
    KeyRead read = read_key(key_file_);
    Key k = read.state == KeyState::valid ? read.key : create_key(key_file_);
    sodium_memzero(read.key.data(), read.key.size());
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                   plain.size());
    randombytes_buf(box.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                          box.data(), k.data());
    sodium_memzero(k.data(), k.size());
    std::string b64(sodium_base64_ENCODED_LEN(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(b64.data(), b64.size(), box.data(), box.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    b64.resize(std::strlen(b64.c_str()));
    return std::string(PROTECTED_PREFIX) + b64;
}

Unprotected CredentialVault::unprotect_checked(std::string_view stored) const {
    auto failed = [](UnprotectError why) { return Unprotected{{}, why}; };
    if (!is_protected(stored)) return {std::string(stored)};
    if (sodium_init() < 0) return failed(UnprotectError::no_crypto);
    std::string_view b64 = stored.substr(PROTECTED_PREFIX.size());
    std::vector<unsigned char> box(b64.size());
    std::size_t len = 0;
    if (sodium_base642bin(box.data(), box.size(), b64.data(), b64.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return failed(UnprotectError::damaged);
    if (len < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return failed(UnprotectError::damaged);
    if (key_file_.empty()) return failed(UnprotectError::no_key);
    std::optional<Key> key;
    KeyState state = KeyState::broken;
    try {
        KeyRead read = read_key(key_file_);
        state = read.state;
        if (read.state == KeyState::valid) key = read.key;
        sodium_memzero(read.key.data(), read.key.size());
    } catch (const std::runtime_error&) {
        return failed(UnprotectError::key_unusable);
    }
    if (!key)
        return failed(state == KeyState::missing ? UnprotectError::no_key
                                                 : UnprotectError::key_unusable);
    std::string plain(len - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                        box.data() + crypto_secretbox_NONCEBYTES,
                                        len - crypto_secretbox_NONCEBYTES, box.data(), key->data());
    sodium_memzero(key->data(), key->size());
    if (rc != 0) {
        sodium_memzero(plain.data(), plain.size());
        return failed(UnprotectError::wrong_key);
    }
    return {std::move(plain)};
}

std::string CredentialVault::unprotect(std::string_view stored) const {
    return unprotect_checked(stored).text;
}

std::string protect(std::string_view plain) { return CredentialVault().protect(plain); }
std::string unprotect(std::string_view stored) { return CredentialVault().unprotect(stored); }

}  // namespace rr
