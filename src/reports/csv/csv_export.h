// The CSV exports: the city-tax statement of a period and the rows of the
// summary tables, as UTF-8 with a byte-order mark, ";" between fields and
// CR LF line ends, written so that a failed write leaves nothing behind.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"  // WriteError, write_file_atomically
#include "model/report_docs.h"
#include "model/snapshot.h"
#include "model/totals.h"

namespace rr {

inline constexpr const char* CITY_TAX_CSV_TITLE = "Tassa soggiorno";
inline constexpr const char* REPORT_CSV_TITLE = "Export";
inline constexpr const char* REPORT_SAVED_TEXT = "Report salvato";

// A text from outside that a spreadsheet would run as a formula ("=", "+",
// "-", "@", a tab or a carriage return first) gets a leading apostrophe.
std::string formula_guarded(std::string_view text);

// One field: in double quotes (inner quotes doubled) only when it holds ";",
// a double quote or a line break.
std::string csv_field(std::string_view text);

// A whole file: the byte-order mark, the header, then the rows, every line
// ended by CR LF. guarded: per column, whether its texts come from outside
// and pass through formula_guarded (amounts and counts never do).
std::string csv_document(const std::vector<std::string>& header, const TextTable& rows,
                         const std::vector<bool>& guarded);

// "2.50": two decimals, a point, no currency sign.
std::string csv_amount(double v);

struct CityTaxCsv {
    std::string text;  // the whole file
    double total = 0;
};
const std::vector<std::string>& city_tax_csv_header();
CityTaxCsv city_tax_csv(const Snapshot& snap, const PeriodFilter& f);
// "tassa_soggiorno_{year}.csv", the year as typed.
std::string city_tax_file_name(const std::string& year);
// "Report salvato.\nTotale tassa soggiorno: {euro}".
std::string city_tax_done_text(double total);

// The header of a summary table's file: kind "pm", "report", anything else
// the dashboard.
const std::vector<std::string>& summary_csv_header(std::string_view kind);
std::string summary_csv(std::string_view kind, const TextTable& rows);

}  // namespace rr
