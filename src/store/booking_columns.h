// The columns of `bookings` that the reads name, each spelled once. Every
// one is a column of the schema's bookings table (schema_columns()).
#pragma once

#include <string>
#include <vector>

namespace rr::booking_col {

inline constexpr const char* id = "id";
inline constexpr const char* property_id = "property_id";
inline constexpr const char* platform = "platform";
inline constexpr const char* guest = "guest";
inline constexpr const char* checkin = "checkin";
inline constexpr const char* checkout = "checkout";
inline constexpr const char* gross = "gross";
inline constexpr const char* extra = "extra";
inline constexpr const char* adults_taxable = "adults_taxable";
inline constexpr const char* minors_taxable = "minors_taxable";
inline constexpr const char* minors_exempt = "minors_exempt";
inline constexpr const char* other_exempt = "other_exempt";
inline constexpr const char* guests = "guests";
inline constexpr const char* city_tax = "city_tax";
inline constexpr const char* manual_platform = "manual_platform";
inline constexpr const char* manual_pm = "manual_pm";
inline constexpr const char* external_status = "external_status";
inline constexpr const char* external_source = "external_source";
inline constexpr const char* external_id = "external_id";
inline constexpr const char* external_property_id = "external_property_id";
inline constexpr const char* manual_override = "manual_override";
inline constexpr const char* rent_collected_by = "rent_collected_by";
inline constexpr const char* city_tax_collected_by = "city_tax_collected_by";
inline constexpr const char* currency = "currency";

inline constexpr const char* ALL[] = {id,
                                      property_id,
                                      platform,
                                      guest,
                                      checkin,
                                      checkout,
                                      gross,
                                      extra,
                                      adults_taxable,
                                      minors_taxable,
                                      minors_exempt,
                                      other_exempt,
                                      guests,
                                      city_tax,
                                      manual_platform,
                                      manual_pm,
                                      external_status,
                                      external_source,
                                      external_id,
                                      external_property_id,
                                      manual_override,
                                      rent_collected_by,
                                      city_tax_collected_by,
                                      currency};

// "SELECT a, b, ... FROM bookings ORDER BY id": in ascending id, the one
// order of every sum.
inline std::string select(const std::vector<const char*>& columns) {
    std::string sql = "SELECT ";
    for (const char* c : columns) {
        if (sql.size() > 7) sql += ", ";
        sql += c;
    }
    return sql + " FROM bookings ORDER BY id";
}

}  // namespace rr::booking_col
