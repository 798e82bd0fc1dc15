// The column names of the platforms' own exports, in the languages their
// users choose: one table of data, read by the column guess and by the
// guess of the platform from the file's shape.
#pragma once

#include <span>
#include <string_view>

#include "files/csv_plan.h"

namespace rr {

struct CsvExportHeader {
    CsvField field;
    const char* platform;   // "Airbnb", "Booking.com"
    const char* language;   // "it", "en", "de", "fr", "es"
    std::string_view name;  // lower case, as trimmed
};

// Every known name of the exports; a name may stand in several rows.
std::span<const CsvExportHeader> csv_export_headers();

}  // namespace rr
