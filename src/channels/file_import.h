// Bookings from files: a CSV table exported from any booking system, or an
// iCalendar file of one apartment. Both only add: a booking already imported
// from a file is recognised by source and identifier and left alone. The
// imports read a file as it streams, writing each row as it is read; the
// readers below are the same over bytes in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "channels/config.h"
#include "channels/csv_plan.h"
#include "model/dashboard_rows.h"
#include "sources/source.h"
#include "sources/writes.h"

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

// One row as the import reads it with the plan guessed from the header
// alone (day/month/year, the Italian form).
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

// The plan of a CSV file: encoding (UTF-8 when the whole file is, else
// Windows-1252, unless given), dialect, header, and the guesses from the
// names and the values. A quote that never closes is the plan's error.
// Throws ImportError for a file that cannot be read (missing, a NUL byte,
// not UTF-8 when UTF-8 is asked for, no delimiter).
CsvPlan csv_plan_file(const std::filesystem::path& file,
                      std::optional<TextEncoding> encoding = std::nullopt);

inline constexpr std::size_t CSV_PREVIEW_ROWS = 20;
inline constexpr const char* CSV_NOTHING_WRITTEN = "Non verrà importata nessuna prenotazione.";

struct CsvPreviewRow {
    std::string apartment, id, checkin, checkout, guest, platform;
    double gross = 0;
    bool operator==(const CsvPreviewRow&) const = default;
};
// What the import of the file with the plan would do now, nothing written.
struct CsvPreview {
    std::vector<CsvPreviewRow> rows;  // the first CSV_PREVIEW_ROWS as they will be stored
    std::int64_t stored = 0;          // rows that will be stored
    SkipCounts skipped;
    std::int64_t truncated = 0;
    std::optional<std::string> error;  // nothing will be stored
};
// Throws ImportError for a file that can no longer be read.
CsvPreview csv_preview(Store& s, const std::filesystem::path& file, const CsvPlan& plan);
// "Righe da importare: N", then the skipped rows and the cut fields as the
// import's summary names them; or the error and "Non verrà importata
// nessuna prenotazione.".
std::string csv_preview_text(const CsvPreview& p);

// The plan read again in another encoding, the user's other choices kept
// (the columns when the header is as wide as before).
CsvPlan csv_replan(const std::filesystem::path& file, const CsvPlan& old, TextEncoding encoding);

// The preview's table: its columns, and a row's texts ("1250,00 €").
inline constexpr std::size_t CSV_PREVIEW_COLUMNS = 7;
const std::array<TableColumn, CSV_PREVIEW_COLUMNS>& csv_preview_columns();
std::array<std::string, CSV_PREVIEW_COLUMNS> csv_preview_texts(const CsvPreviewRow& r);
// The choices of a field's column: CSV_NO_COLUMN, then every column of the
// header by its name ("(colonna N)" added to a name that is empty or
// repeated); choice i + 1 is column i.
std::vector<std::string> csv_column_choices(const CsvPlan& plan);

// The CSV import of one file with a plan: the file is read whole first, and
// with a quote that never closes nothing is written. Failures become the
// error box "CSV"; the bookings inserted before a write fails stay.
FileImportResult channel_import_csv(Store& s, const std::filesystem::path& file,
                                    const CsvPlan& plan);
// The same with the guessed plan.
FileImportResult channel_import_csv(Store& s, const std::filesystem::path& file);

// The iCalendar import of one file into the apartment named apartment (the
// dialog's choice). Failures become the error box "iCal", and the bookings
// inserted before a failure stay. With no apartment at all: the warning
// "Crea prima almeno un immobile.".
FileImportResult channel_import_ical(Store& s, const std::filesystem::path& file,
                                     std::string_view apartment);

}  // namespace rr
