// Bookings from CSV files, a table exported from any booking system (the
// calendar imports are in channels/ical_import.h). It only adds: a booking
// already imported from a file is recognised by source and identifier and
// left alone. The import reads a file as it streams, writing each row as it
// is read; the reader below is the same over bytes in memory.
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
inline constexpr std::size_t CSV_SAMPLE_CHARS = 4096;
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

struct FileImportResult {
    bool ok = false;
    bool refresh = false;  // the window must run refresh
    std::int64_t count = 0;
    Notice notice;  // "CSV"/"iCal": the count, or the error's reason
};

// "Prenotazioni importate: {count}".
std::string csv_import_text(std::int64_t count);

// The CSV import of one file; failures become the error box "CSV", and the
// bookings inserted before a failure stay.
FileImportResult channel_import_csv(Store& s, const std::filesystem::path& file);

}  // namespace rr
