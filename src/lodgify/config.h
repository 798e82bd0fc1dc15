// The Lodgify configuration: the stored row and the five fields of the
// Lodgify tab that mirror it, and what the tab shows after each operation.
#pragma once

#include <string>

#include "lodgify/client.h"
#include "model/notice.h"
#include "store/protect.h"
#include "store/schema.h"

namespace rr {

class Store;

inline constexpr const char* LODGIFY_TITLE = "Lodgify";
inline constexpr const char* KEY_UNREADABLE =
    "La chiave API salvata non può essere letta: inseriscila di nuovo.";

// The working copy: what the tab's fields hold, as typed.
struct LodgifyFields {
    std::string key;
    std::string base = LODGIFY_BASE_URL;
    std::string past = "3650";
    std::string future = "730";
    bool auto_sync = false;
    bool operator==(const LodgifyFields&) const = default;
};

LodgifyConnection lodgify_connection(const LodgifyFields& f);

struct ConfigLoad {
    bool loaded = false;  // false: no stored row, the fields kept their values
    // The stored key is protected but cannot be opened (key file missing or
    // another one): the field is empty, the stored value stays until a save.
    bool key_unreadable = false;
    Notice notice;  // the warning to show when key_unreadable
};

// Reads row 1 into the fields. An unreadable key is logged ("ATTENZIONE")
// once per load.
ConfigLoad lodgify_load_config(Store& s, LodgifyFields& f,
                               const CredentialVault& vault = CredentialVault());

// Writes the fields into row 1: key trimmed and protected, base trimmed
// without trailing "/", the day counts read with num (0 gives the default).
// Returns "Configurazione salvata" unless quiet. Throws when the store or
// the credential key cannot be written.
Notice lodgify_save_config(Store& s, const LodgifyFields& f, bool quiet = false,
                           const CredentialVault& vault = CredentialVault());

}  // namespace rr
