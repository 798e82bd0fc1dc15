// Bookings from files: a CSV table exported from any booking system, or an
// iCalendar file of one apartment. Both only add: a booking already imported
// from a file is recognised by source and identifier and left alone. The
// imports read a file as it streams, writing each row as it is read; the
// readers below are the same over bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "channels/config.h"
#include "sources/source.h"

namespace rr {

class Store;

inline constexpr const char* CSV_TITLE = "CSV";
inline constexpr const char* ICAL_TITLE = "iCal";
inline constexpr std::size_t CSV_SAMPLE_CHARS = 4096;
inline constexpr const char* ICAL_NO_PROPERTY = "Crea prima almeno un immobile.";
inline constexpr const char* ICAL_DEFAULT_GUEST = "Prenotazione iCal";
// Characters kept of a field of a file; the rest is cut, and counted in the
// import's summary.
inline constexpr std::size_t FILE_FIELD_CHARS = 10000;

// A file that cannot be read as bookings; what() is the reason for the box.
using ImportError = SourceError;

struct CsvDialect {
    char delimiter = ',';
    char quote = '"';
    bool skip_initial_space = false;  // blanks after a delimiter belong to no field
    bool operator==(const CsvDialect&) const = default;
};

// Delimiter (";", "," or tab) and quote character from a sample. Throws
// ImportError when no delimiter can be told.
CsvDialect csv_sniff(std::string_view sample);

struct CsvTable {
    CsvDialect dialect;
    std::vector<std::string> header;             // trimmed and lower-cased
    std::vector<std::vector<std::string>> rows;  // blank lines left out
};

// The whole file: byte-order mark dropped, the dialect sniffed from the first
// 4,096 characters, quoted fields with delimiters and line breaks, each
// field cut at FILE_FIELD_CHARS characters. Throws ImportError for text that
// is not UTF-8, for a NUL character, for an undetectable delimiter and for a
// quote that never closes ("Virgolette non chiuse dalla riga N.").
CsvTable csv_read(std::string_view bytes);

// One row as the import reads it, by the column names.
struct CsvBooking {
    std::string apartment;          // as it stands in the file
    std::optional<std::string> id;  // nothing: the fallback identifier
    std::string checkin, checkout;  // through channel_date
    std::string guest;
    std::string platform = "CSV";
    double gross = 0;
};
CsvBooking csv_booking(const std::vector<std::string>& header, const std::vector<std::string>& row);

struct IcalEvent {
    std::string uid;  // empty: the fallback identifier
    std::string checkin, checkout;
    std::string guest;  // the summary, or "Prenotazione iCal"
};
// "20240307..." to "2024-03-07"; eight characters that are not such a date
// stay as they are.
std::string ical_date(std::string_view value);
// Every event block of the file, in file order; uid and guest cut at
// FILE_FIELD_CHARS characters. Throws ImportError for a NUL character.
std::vector<IcalEvent> ical_read(std::string_view bytes);

struct FileImportResult {
    bool ok = false;
    bool refresh = false;  // the window must run refresh
    std::int64_t count = 0;
    Notice notice;  // "CSV"/"iCal": the count, or the error's reason
};

// "Prenotazioni importate: {count}" / "Eventi importati: {count}".
std::string csv_import_text(std::int64_t count);
std::string ical_import_text(std::int64_t count);

// The CSV import of one file; failures become the error box "CSV", and the
// bookings inserted before a failure stay.
FileImportResult channel_import_csv(Store& s, const std::filesystem::path& file);

// The iCalendar import of one file into the apartment named apartment (the
// dialog's choice). Failures become the error box "iCal", and the bookings
// inserted before a failure stay. With no apartment at all: the warning
// "Crea prima almeno un immobile.".
FileImportResult channel_import_ical(Store& s, const std::filesystem::path& file,
                                     std::string_view apartment);

}  // namespace rr
