#include "store/access_tokens.h"

#include <sodium.h>

#include <array>
#include <chrono>
#include <stdexcept>

#include "base/clock.h"
#include "base/numbers.h"
#include "store/store.h"

namespace rr {

namespace {

// A digest of the credentials: what is kept (protected) to tell whether
// the stored token belongs to the credentials of the fields.
std::string fingerprint(std::string_view credentials) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium non disponibile");
    std::array<unsigned char, crypto_generichash_BYTES> out{};
    crypto_generichash(out.data(), out.size(),
                       reinterpret_cast<const unsigned char*>(credentials.data()),
                       credentials.size(), nullptr, 0);
    std::array<char, crypto_generichash_BYTES * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), out.data(), out.size());
    return std::string(hex.data());
}

}  // namespace

std::int64_t unix_now() {
    using namespace std::chrono;
    return duration_cast<seconds>(clock_now().time_since_epoch()).count();
}

std::optional<AccessToken> load_access_token(Store& s, std::string_view provider,
                                             std::string_view credentials, std::int64_t now,
                                             const CredentialVault& vault) {
    auto r = s.one(
        "SELECT access_token, token_expires, token_credential FROM channel_integrations "
        "WHERE provider = ?",
        {std::string(provider)});
    if (!r) return std::nullopt;
    AccessToken t{vault.unprotect(r->get("access_token").text()), whole(r->get("token_expires"))};
    if (t.token.empty()) return std::nullopt;
    if (vault.unprotect(r->get("token_credential").text()) != fingerprint(credentials))
        return std::nullopt;
    if (t.expires != 0 && t.expires - TOKEN_MARGIN_SECONDS <= now) return std::nullopt;
    return t;
}

void save_access_token(Store& s, std::string_view provider, std::string_view credentials,
                       const AccessToken& t, const CredentialVault& vault) {
    s.run(
        "UPDATE channel_integrations SET access_token = ?, token_expires = ?, "
        "token_credential = ? WHERE provider = ?",
        {vault.protect(t.token), static_cast<long long>(t.expires),
         vault.protect(fingerprint(credentials)), std::string(provider)});
}

void forget_access_token(Store& s, std::string_view provider) {
    s.run(
        "UPDATE channel_integrations SET access_token = '', token_expires = 0, "
        "token_credential = '' WHERE provider = ?",
        {std::string(provider)});
}

}  // namespace rr
