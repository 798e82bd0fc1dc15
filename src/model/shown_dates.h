// Stored days as the window shows them: read ones as gg/mm/aaaa whatever form
// they were stored in, the others as stored, marked, with a word on why.
#pragma once

#include <optional>
#include <string>

#include "base/dates.h"

namespace rr {

// "05/03/2026" for a day that reads, else the stored text as it is.
std::string shown_day(const std::string& stored, const std::optional<Date>& read);

// The tooltip of a stored day that does not read; empty for one that does.
std::string unreadable_day_tip(const std::string& stored, const std::optional<Date>& read);

// The colour an unreadable day is shown in.
inline constexpr const char* UNREADABLE_DAY_COLOUR = "#c62828";

}  // namespace rr
