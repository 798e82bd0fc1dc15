// The connection test and the property import in their three steps, so that
// the middle one (network only, no store) can run away from the window:
// first the fields are saved, then Lodgify is asked, then the answer is
// written and logged. lodgify_test and lodgify_fetch_properties run the same
// steps in one call.
#pragma once

#include <exception>
#include <string>

#include "lodgify/properties.h"

namespace rr {

// First step of every operation that talks to Lodgify: saves the fields
// quietly and gives the connection to use. Throws when the store or the
// credential key cannot be written.
LodgifyConnection lodgify_prepare(Store& s, const LodgifyFields& f,
                                  const CredentialVault& vault = CredentialVault());

// Last step of a test that reached Lodgify through path: logs at "OK" and
// gives the box to show.
LodgifyNotice lodgify_test_passed(Store& s, const std::string& path);

// Last step of an import that got its page: stores the records, logs the
// count and gives the box to show (nothing when quiet).
LodgifyNotice lodgify_import_stored(Store& s, const PropertyPage& page, bool quiet = false);

// Any step failed: logs the error at "ERRORE" with the key masked and gives
// the error box with the same text.
LodgifyNotice lodgify_failed(Store& s, const LodgifyFields& f, const std::exception& e);

}  // namespace rr
