// Credentials at rest: encrypted with a per-user key that lives outside the
// database, so a copied data file does not carry usable secrets.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace rr {

inline constexpr std::string_view PROTECTED_PREFIX = "rrsec1:";

// Why a protected value could not be opened. Never carries the value.
enum class UnprotectError {
    none,
    no_crypto,     // the cryptography library did not start
    damaged,       // the stored text is no protected value (not base64, too short)
    no_key,        // no key: no home folder to hold it, or no file there
    key_unusable,  // a file at the key's place that is no key, or cannot be read
    wrong_key,     // another key made it, or the text was altered
};

struct Unprotected {
    std::string text;  // empty unless error is none
    UnprotectError error = UnprotectError::none;
    bool ok() const { return error == UnprotectError::none; }
};

// $XDG_CONFIG_HOME (or .config in the user's home), then
// Varnolt/Rorora Rovorez/credentials.key. Empty when there is no home.
std::filesystem::path default_key_file();

class CredentialVault {
  public:
    explicit CredentialVault(std::filesystem::path key_file = default_key_file());

    // Empty stays empty; anything else becomes PROTECTED_PREFIX + base64.
    // Creates the key (mode 0600, its missing folders 0700) on first use,
    // safely against other processes doing the same at once; an existing key
    // that others can read is narrowed to 0600 before use. A key file that
    // is no valid key (short, empty, a folder) is moved aside as
    // "credentials.key.broken-YYYYMMDDHHMMSS" and a new key made. Throws
    // std::runtime_error when the key cannot be created, read or narrowed.
    std::string protect(std::string_view plain) const;
    // A value without the prefix is a plain legacy value and comes back
    // unchanged; a protected value that cannot be opened gives empty text
    // and says why.
    Unprotected unprotect_checked(std::string_view stored) const;
    // The text alone: empty when the value cannot be opened.
    std::string unprotect(std::string_view stored) const;

    static bool is_protected(std::string_view stored);

  private:
    std::filesystem::path key_file_;
};

std::string protect(std::string_view plain);
std::string unprotect(std::string_view stored);

}  // namespace rr
