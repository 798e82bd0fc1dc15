// Access tokens obtained from a service's token endpoint (client credentials,
// a refresh token): kept with the provider's row, protected at rest like the
// credentials, with the moment they stop working and a protected fingerprint
// of the credentials that obtained them, so that new credentials never reuse
// an old token.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/protect.h"

namespace rr {

class Store;

struct AccessToken {
    std::string token;
    std::int64_t expires = 0;  // seconds since 1970-01-01 UTC; 0: unknown
    bool operator==(const AccessToken&) const = default;
};

// Seconds since 1970-01-01 UTC now.
std::int64_t unix_now();

// Tokens are renewed this long before they expire.
inline constexpr std::int64_t TOKEN_MARGIN_SECONDS = 300;

// The stored token of provider, when the same credentials obtained it and it
// lives at least TOKEN_MARGIN_SECONDS beyond now. A token of unknown expiry
// is used until the service refuses it.
std::optional<AccessToken> load_access_token(Store& s, std::string_view provider,
                                             std::string_view credentials, std::int64_t now,
                                             const CredentialVault& vault = CredentialVault());
void save_access_token(Store& s, std::string_view provider, std::string_view credentials,
                       const AccessToken& t, const CredentialVault& vault = CredentialVault());
// After a refusal: the next request obtains a new token.
void forget_access_token(Store& s, std::string_view provider);

}  // namespace rr
