// The list of bookings deleted locally, which the Lodgify
// synchronisation must never bring back.
#pragma once

#include <string>

#include "base/value.h"

namespace rr {

class Store;

inline constexpr const char* IGNORE_REASON_DEFAULT = "Eliminata manualmente";

// Records a deleted booking under its external id (insert or update); a row
// without external id records nothing.
void lodgify_ignore_booking(Store& s, const Row& booking,
                            const std::string& reason = IGNORE_REASON_DEFAULT);

// False for an empty or absent id. A numeric id is looked up by its digits.
bool lodgify_is_ignored(Store& s, const Value& external_id);

}  // namespace rr
