// Access tokens of the providers that hand them out (docs/booking-services.md).
// Guesty, Hostaway and Octorate: when the secret field is filled, the key
// and secret fields hold the client id and secret, exchanged for a Bearer
// token at the documented token endpoint. Beds24: a key that the service
// refuses as a token is exchanged as a refresh token. A token is renewed
// when it expires or is refused, and kept protected at rest with its expiry
// (store/access_tokens.h). A pasted token works as before.
#pragma once

#include <string>

#include "channels/config.h"

namespace rr {

class Store;

bool channel_uses_client_credentials(const ChannelConnection& c);
// The address of the provider's token endpoint, or empty.
std::string channel_token_url(const ChannelConnection& c);

// One exchange at the token endpoint: a form POST (Beds24: a GET with the
// refresh token in a header). Throws ChannelError whose text holds neither a
// credential nor the answer's token.
AccessToken channel_obtain_token(const ChannelConnection& c);

// The token to send: a live one in the slot, else one obtained now (force:
// always a new one). Empty when the provider takes the key itself.
std::string channel_bearer(const ChannelConnection& c, bool force);

// The live token in the slot, or empty; obtains nothing.
std::string channel_current_token(const ChannelConnection& c);

// Store side: the stored token of these credentials into the slot before the
// network phase; a token obtained during it kept afterwards.
void channel_load_token(Store& s, const ChannelConnection& c,
                        const CredentialVault& vault = CredentialVault());
void channel_keep_token(Store& s, const ChannelConnection& c,
                        const CredentialVault& vault = CredentialVault());

}  // namespace rr
