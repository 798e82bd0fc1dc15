// The headless file imports and channel synchronisation: the same operations
// as the Channel Manager tab's buttons, with the stored configuration,
// printing what the information box would show.
#pragma once

#include <iosfwd>
#include <string>

#include "cli/cli.h"
#include "store/protect.h"

namespace rr {

class Store;

// `import csv FILE` and `import ical FILE --property NAME`.
Subcommand import_command();

// `sync channel PROVIDER`: the provider's stored configuration, nothing saved
// first. 0 on success (the counts on out), 1 on failure (the message on
// err), 2 for a provider that is not one of the five.
int run_channel_sync(Store& s, const std::string& provider, std::ostream& out, std::ostream& err,
                     const CredentialVault& vault = CredentialVault());

// `diagnostics channel PROVIDER`: with the provider's stored configuration,
// the first page of its documented property and booking lists as the
// service answers them (address with the credentials masked, HTTP status,
// the answer's shape), printed as a JSON list for a support request. 0 when
// the requests were sent (a refused one is an entry of the list), 1 on a
// failure, 2 for a provider that is not one of the five.
Subcommand diagnostics_command();
int run_channel_diagnostics(Store& s, const std::string& provider, std::ostream& out,
                            std::ostream& err, const CredentialVault& vault = CredentialVault());

}  // namespace rr
