#include "store/protect.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

namespace rr {

namespace fs = std::filesystem;

namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

void ensure_sodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium non disponibile");
}

// Nothing when the file is missing or short. A key that others may read is
// narrowed to the owner first; when that is impossible it is not used.
std::optional<Key> read_key(const fs::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || ((st.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0)) {
        ::close(fd);
        throw std::runtime_error("la chiave " + file.string() +
                                 " è leggibile da altri e non si può rendere privata");
    }
    Key key{};
    ssize_t n = ::read(fd, key.data(), key.size());
    ::close(fd);
    if (n != static_cast<ssize_t>(key.size())) return std::nullopt;
    return key;
}

Key create_key(const fs::path& file) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) throw std::runtime_error("impossibile creare " + file.parent_path().string());
    ::chmod(file.parent_path().c_str(), 0700);
    Key key{};
    randombytes_buf(key.data(), key.size());
    fs::path tmp = file;
    tmp += ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("impossibile scrivere " + tmp.string());
    bool ok =
        ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // link() refuses to replace a key another process wrote meanwhile.
    if (!ok || ::link(tmp.c_str(), file.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        if (ok && err == EEXIST) {
            if (auto k = read_key(file)) return *k;
        }
        throw std::runtime_error("impossibile scrivere " + file.string());
    }
    ::unlink(tmp.c_str());
    return key;
}

}  // namespace

fs::path default_key_file() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home && *home ? home : ".") / ".config";
    }
    return base / "Varnolt" / "Rorora Rovorez" / "credentials.key";
}

CredentialVault::CredentialVault(fs::path key_file) : key_file_(std::move(key_file)) {}

bool CredentialVault::is_protected(std::string_view stored) {
    return stored.substr(0, PROTECTED_PREFIX.size()) == PROTECTED_PREFIX;
}

std::string CredentialVault::protect(std::string_view plain) const {
    if (plain.empty()) return {};
    ensure_sodium();
    auto key = read_key(key_file_);
    Key k = key ? *key : create_key(key_file_);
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

std::string CredentialVault::unprotect(std::string_view stored) const {
    if (!is_protected(stored)) return std::string(stored);
    if (sodium_init() < 0) return {};
    std::string_view b64 = stored.substr(PROTECTED_PREFIX.size());
    std::vector<unsigned char> box(b64.size());
    std::size_t len = 0;
    if (sodium_base642bin(box.data(), box.size(), b64.data(), b64.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return {};
    if (len < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return {};
    std::optional<Key> key;
    try {
        key = read_key(key_file_);
    } catch (const std::runtime_error&) {
        return {};
    }
    if (!key) return {};
    std::string plain(len - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                        box.data() + crypto_secretbox_NONCEBYTES,
                                        len - crypto_secretbox_NONCEBYTES, box.data(), key->data());
    sodium_memzero(key->data(), key->size());
    if (rc != 0) return {};
    return plain;
}

std::string protect(std::string_view plain) { return CredentialVault().protect(plain); }
std::string unprotect(std::string_view stored) { return CredentialVault().unprotect(stored); }

}  // namespace rr
