// The five other channel managers: their stored configuration, the working
// copy that the tab's fields hold, the boxes the operations ask for, and the
// one synchronisation log that all five share.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/notice.h"
#include "net/http.h"
#include "sources/source.h"
#include "store/access_tokens.h"
#include "store/protect.h"

namespace rr {

class Store;

inline constexpr const char* CHANNEL_TITLE = "Channel Manager";
inline constexpr const char* CHANNEL_KEY_UNREADABLE =
    "Le credenziali salvate non possono essere lette: inseriscile di nuovo.";
inline constexpr const char* CHANNEL_CANCELLED = SOURCE_CANCELLED;
inline constexpr std::chrono::seconds CHANNEL_TIMEOUT{40};
inline constexpr std::size_t CHANNEL_ERROR_BODY_CHARS = 700;
inline constexpr std::size_t CHANNEL_LOG_VIEW_ROWS = 80;

// "Smoobu", "Beds24", "Guesty", "Hostaway", "Octorate", in drop-down order.
const std::vector<std::string>& channel_providers();
// The provider's own spelling of a name given in any letter case.
std::optional<std::string> channel_provider_name(std::string_view any_case);

// The working copy: what the tab's fields hold, as typed.
struct ChannelFields {
    std::string provider = "Smoobu";
    std::string key;
    std::string secret;
    std::string account;
    std::string base;
    bool auto_sync = false;
    bool operator==(const ChannelFields&) const = default;
};

// The access token of a connection: obtained at the provider's token
// endpoint or loaded from the store (channels/tokens.h), shared by the copies
// of one connection so that the store phase can keep a new one.
struct ChannelTokenSlot {
    std::mutex mu;
    AccessToken token;
    bool obtained = false;  // by this connection, not yet kept
};

// What a request needs, copied out of the fields, so that the network phase
// shares nothing with the window. Tests shorten the time-out.
struct ChannelConnection {
    std::string provider;
    std::string key;      // trimmed
    std::string secret;   // trimmed
    std::string account;  // trimmed
    std::string base;     // trimmed, without trailing "/"
    std::chrono::milliseconds timeout = CHANNEL_TIMEOUT;
    std::size_t max_body = net::MAX_BODY;
    // Set by the window's "Annulla": stops the request under way.
    const std::atomic<bool>* abort = nullptr;
    std::shared_ptr<ChannelTokenSlot> tokens = std::make_shared<ChannelTokenSlot>();
};

// Trimmed, without every trailing "/".
std::string channel_base(std::string_view base_field);
ChannelConnection channel_connection(const ChannelFields& f);

struct ChannelConfigLoad {
    bool loaded = false;  // false: no stored row, the fields kept their values
    // A stored credential is protected but cannot be opened (key file lost):
    // its field is empty; the stored value stays until the next save.
    bool unreadable = false;
    Notice notice;  // the warning to show when unreadable
};

// Reads f.provider's row into the other fields. An unreadable credential is
// logged ("ATTENZIONE") once per load.
ChannelConfigLoad channel_load_config(Store& s, ChannelFields& f,
                                      const CredentialVault& vault = CredentialVault());

// The stored configuration of a provider, as the start-up run and the
// command line use it.
ChannelFields channel_stored_fields(Store& s, const std::string& provider,
                                    const CredentialVault& vault = CredentialVault());

// Writes the fields into f.provider's row: key, secret and account trimmed
// (key and secret protected), the base trimmed without trailing "/", the
// flag as 0 or 1. Returns "Configurazione {provider} salvata" unless quiet.
// Throws when the store or the credential key cannot be written.
Notice channel_save_config(Store& s, const ChannelFields& f, bool quiet = false,
                           const CredentialVault& vault = CredentialVault());

// One entry for the provider, with the local time; the message is cut to
// its first 2,000 characters.
void channel_log(Store& s, const std::string& provider, const std::string& level,
                 const std::string& message);

// The provider's newest entries first.
std::vector<SourceLogEntry> channel_log_entries(Store& s, const std::string& provider,
                                                std::size_t limit = CHANNEL_LOG_VIEW_ROWS);
// "[{created_at}] {level}: {message}".
std::string channel_log_line(const SourceLogEntry& e);

// Every non-empty credential of the connection replaced by "***": servers
// may echo a request back in their error answers.
std::string channel_redact(std::string text, const ChannelConnection& c);

}  // namespace rr
