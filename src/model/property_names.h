// The names apartments are shown by wherever one is chosen: its own name, or,
// when another apartment has the same name, the name with its city ("Casa Blu
// (Roma)") or, with no city that tells them apart, its id ("Casa Blu (#12)").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/value.h"

namespace rr {

struct PropertyName {
    std::string name;
    std::string city;
    std::int64_t id = 0;
};

// The shown name of each apartment, in the order given; every one differs
// from the others (names are compared as stored, cities trimmed and
// without regard to case or accents).
std::vector<std::string> shown_property_names(const std::vector<PropertyName>& props);

// The same for `properties` rows (columns id, name and, if read, city).
std::vector<std::string> shown_property_names(const std::vector<Row>& rows);

}  // namespace rr
