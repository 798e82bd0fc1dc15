// The guest register's tables: the guests of each booking (their identities
// kept sealed with the program's key), the Alloggiati Web code tables, and
// the erasing of identities the law no longer lets us keep.
#pragma once

#include <string>
#include <string_view>

#include "base/dates.h"

namespace rr {

class Store;

// Creates the tables and columns of the register. Part of the start-up
// migration, before the bin's step.
void migrate_guests(Store& s);

// The code tables of the portal, each with its own table.
enum class AlloggiatiTable { places, document_types, guest_types };
const char* alloggiati_table_name(AlloggiatiTable t);   // "alloggiati_places"...
const char* alloggiati_table_label(AlloggiatiTable t);  // "Luoghi", "Tipi_Documento"...

inline constexpr int GUEST_RETENTION_MONTHS_DEFAULT = 12;
inline constexpr int GUEST_RETENTION_MONTHS_MAX = 120;
int guest_retention_months(Store& s);
// Kept within 1 and GUEST_RETENTION_MONTHS_MAX.
void save_guest_retention_months(Store& s, int months);

// When two bookings become one (a synchronised copy merged into the booking
// entered by hand): the guests of from go to into, unless into has its own.
void move_guests(Store& s, std::int64_t from, std::int64_t into);

// The day that many whole months before day (the month's last day when day
// is later than it).
Date months_before(const Date& day, int months);

// Erases the identities and documents of the guests whose booking's stay
// ended more than guest_settings.guest_retention_months before day, also of
// the bookings in
// the bin; drops guests whose booking is gone. The rows and the bookings'
// counts stay. Writes only when there is something to erase; gives the
// number of guests erased.
int erase_expired_identities(Store& s, const Date& day);

}  // namespace rr
