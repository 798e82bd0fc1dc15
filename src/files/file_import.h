// Bookings from CSV files, a table exported from any booking system (the
// calendar imports are in files/ical_import.h). It only adds: a row is
// known by its booking number, or by its content (csv_content_key), and a
// booking already imported under it is left alone. Two writes touch what is
// there: a booking an earlier version stored under the file's name and a
// count ("csv-NAME-N") takes the key of its row, and a calendar's event
// carrying the row's confirmation code in the same apartment becomes the
// row's booking. The import reads a file as it streams, writing each row as
// it is read; the reader below is the same over bytes in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "files/csv_plan.h"
#include "model/booking_records.h"
#include "model/dashboard_rows.h"
#include "model/notice.h"
#include "sources/source.h"
#include "sources/writes.h"

namespace rr {

class Store;

inline constexpr const char* CSV_TITLE = "CSV";
inline constexpr std::size_t CSV_SAMPLE_CHARS = 4096;
// Characters kept of a field of a file; the rest is cut, and counted in the
// import's summary.
inline constexpr std::size_t FILE_FIELD_CHARS = 10000;

// A file that cannot be read as bookings; what() is the reason for the box.
using ImportError = SourceError;

// A file read a piece at a time (a megabyte), so that an import's memory does
// not grow with the file. Throws ImportError when it cannot be opened or read.
class FileReader {
  public:
    explicit FileReader(const std::filesystem::path& file);
    // The next piece; empty at the end.
    std::string_view next();

  private:
    std::string name_;
    std::ifstream in_;
    std::vector<char> buf_;
};

// The text of an import's failure for its box: a store error as the store's
// texts say it, anything else as it is.
std::string import_failure_text(const std::exception& e);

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

struct FileImportResult {
    bool ok = false;
    bool refresh = false;  // the window must run refresh
    std::int64_t count = 0;
    Notice notice;  // "CSV"/"iCal": the count, or the error's reason
};

// "Prenotazioni importate: {count}".
std::string csv_import_text(std::int64_t count);

// The plan of a CSV file: encoding (UTF-8 when the whole file is, else
// Windows-1252, unless given), dialect, header, and the guesses from the
// names and the values. A quote that never closes is the plan's error.
// Throws ImportError for a file that cannot be read (missing, a NUL byte,
// not UTF-8 when UTF-8 is asked for, no delimiter).
CsvPlan csv_plan_file(const std::filesystem::path& file,
                      std::optional<TextEncoding> encoding = std::nullopt);

inline constexpr std::size_t CSV_PREVIEW_ROWS = 20;
inline constexpr const char* CSV_NOTHING_WRITTEN = "Non verrà importata nessuna prenotazione.";

// The party of a row as the booking form counts it (compose_guests): adults
// taxable; children taxable minors, or exempt below the apartment's exempt
// age where the file lists their ages; infants exempt minors; persons beyond
// those counted as taxable adults, or all of them when the file gives only
// persons. Nothing when the file gives no party column with a value.
std::optional<Composition> csv_party(const CsvBooking& b, std::int64_t exempt_age);

// A row's identity when the file has no identifier column: a digest of the
// apartment, the stay and the guest (letter case, blanks and accents
// aside), or of the amount when the row names no guest; "csv#" and 20 hex
// digits. The same row keeps it however the file is named or sorted.
std::string csv_content_key(std::int64_t property_id, const CsvBooking& b);

// "numero ospiti non presente nel file: 1 per prenotazione"
inline constexpr const char* CSV_NO_PARTY =
    "numero ospiti non presente nel file: 1 per prenotazione";

struct CsvPreviewRow {
    std::string apartment, id, checkin, checkout, guest, platform;
    double gross = 0;
    std::int64_t guests = 1;
    // "nuova", "già importata (KEY)", "saltata: REASON".
    std::string status;
    bool operator==(const CsvPreviewRow&) const = default;
};
// What the import of the file with the plan would do now, nothing written.
struct CsvPreview {
    // The first CSV_PREVIEW_ROWS rows of the file, each with what the import
    // will do with it.
    std::vector<CsvPreviewRow> rows;
    std::int64_t stored = 0;  // rows that will be stored
    SkipCounts skipped;
    std::int64_t without_amount = 0;  // rows to store whose amount cell is empty
    std::int64_t truncated = 0;
    bool party = false;                // the plan reads a party-size column
    std::optional<std::string> error;  // nothing will be stored
};
// Throws ImportError for a file that can no longer be read.
CsvPreview csv_preview(Store& s, const std::filesystem::path& file, const CsvPlan& plan);
// "Righe da importare: N", then the skipped rows and the cut fields as the
// import's summary names them, and CSV_NO_PARTY for a file without party
// columns; or the error and "Non verrà importata nessuna prenotazione.".
std::string csv_preview_text(const CsvPreview& p);

// The plan read again in another encoding, the user's other choices kept
// (the columns when the header is as wide as before).
CsvPlan csv_replan(const std::filesystem::path& file, const CsvPlan& old, TextEncoding encoding);

// The preview's table: its columns, and a row's texts ("1250,00 €").
inline constexpr std::size_t CSV_PREVIEW_COLUMNS = 9;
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

}  // namespace rr
