// The exported documents without any drawing: for each PDF kind its page,
// file name, title, cards, tables and total line, built from the snapshot
// and from the rows a tab shows. The PDF writer lays these blocks out and
// the CSV exports write the same rows, so every output shows the same cents.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "model/dashboard_rows.h"
#include "model/snapshot.h"
#include "model/totals.h"

namespace rr {

// Rows of display texts, as a table view holds them.
using TextTable = std::vector<std::vector<std::string>>;

inline constexpr const char* PDF_EXPORT_TITLE = "Esportazione PDF";
inline constexpr const char* OWNER_STATEMENT_TITLE = "Rendiconto proprietario";
inline constexpr const char* OWNER_NEEDS_APARTMENT =
    "Seleziona un singolo appartamento nella scheda Property Manager o Contratti proprietari.";

inline constexpr const char* OWNER_WHICH_APARTMENT =
    "Per quale appartamento vuoi il rendiconto proprietario?";

// The seven kinds, in button order.
const std::vector<std::string>& pdf_kinds();
bool is_pdf_kind(std::string_view kind);

enum class PageOrientation { portrait, landscape };
PageOrientation pdf_orientation(std::string_view kind);
// "prenotazioni.pdf"...; "report.pdf" for any other kind.
std::string pdf_file_name(std::string_view kind);

// "PDF creato correttamente:\n{path}".
std::string pdf_done_text(const std::string& path);
// The text of the error box of a file that cannot be written.
std::string cannot_write_text(const std::string& path, const std::string& reason);

// body: plain text; letterhead: the sender's lines at the top, small.
enum class ParagraphStyle { title, subtitle, section, body, letterhead };

struct DocParagraph {
    ParagraphStyle style;
    std::string text;
};
// A strip of (label, value) cards.
struct DocCards {
    std::vector<std::pair<std::string, std::string>> items;
};
struct DocTable {
    std::vector<std::string> header;
    std::vector<double> widths_mm;  // one per column
    TextTable rows;
    std::vector<bool> right{};   // per column, aligned right (missing: left)
    bool bold_last = false;      // the last row is a total
    bool keep_together = false;  // starts a new page rather than break, when it fits one
};
struct DocSpacer {
    double height;  // points
};
using DocBlock = std::variant<DocParagraph, DocCards, DocTable, DocSpacer>;

struct ReportDoc {
    std::string kind;
    PageOrientation orientation = PageOrientation::portrait;
    std::vector<DocBlock> blocks;
    // Options of a document sent out: the band's title (empty: the
    // program's name) and a fixed footer in place of the time of drawing, so
    // that it reads the same whenever printed.
    std::string band_title;
    std::optional<std::string> footer;

    // The first table block, or null.
    const DocTable* first_table() const;
};

// "{prop} — mese {month}, anno {year}".
std::string period_subtitle(const PeriodFilter& f);

// The dashboard: prop is its apartment choice, month and year those of
// dashboard_period_filters, label dashboard_period_label, summary the rows
// of its summary table as shown.
ReportDoc dashboard_doc(const Snapshot& snap, const std::string& prop, const std::string& month,
                        const std::string& year, const std::string& label,
                        const TextTable& summary);

// The bookings of the list's filter, recomputed in filtered_bookings order,
// and their "Totale" line (none without bookings).
ReportDoc bookings_doc(const Snapshot& snap, const PeriodFilter& f);

// The six texts of an expense list row without the record number.
std::vector<std::string> expense_pdf_texts(const ExpenseRec& e);
// The rows the expense list shows for an apartment choice: all its
// expenses, newest first.
TextTable expense_list_rows(const Snapshot& snap, const std::string& prop);
// The sum of the "Importo" texts (last column) read back as numbers.
double expense_rows_total(const TextTable& rows);
ReportDoc expenses_doc(const std::string& prop, const TextTable& rows);

// The manager's table as shown (twelve columns), then its "Totale" line when
// given (bold, last) and there are rows.
ReportDoc pm_doc(const PeriodFilter& f, const TextTable& rows,
                 const std::vector<std::string>& total = {});

// The report: cards from totals of f, table of the rows as shown.
ReportDoc report_doc(const Snapshot& snap, const PeriodFilter& f, const TextTable& rows);

// The city tax of the bookings of f.
ReportDoc city_tax_doc(const Snapshot& snap, const PeriodFilter& f);
double city_tax_total(const std::vector<const BookingRec*>& rows);

// The apartment of the owner's statement: the asking tab's choice, or the
// other tab's (the contracts tab's for the manager's, and back) when that is
// every apartment or empty; none when the name so taken is no apartment.
// The apartments an owner's statement can be made for, in name order.
std::vector<std::string> owner_statement_choices(const Snapshot& snap);
std::optional<std::string> owner_apartment(const Snapshot& snap, const std::string& choice,
                                           const std::string& fallback);
// The owner a statement names: the contract's, else the apartment's, else
// "Non indicato".
std::string statement_owner(const Snapshot& snap, std::optional<std::int64_t> pid);
// The statement of apartment prop (an existing name) for month and year.
ReportDoc owner_doc(const Snapshot& snap, const std::string& prop, const std::string& month,
                    const std::string& year);

// What a tab hands over to export: its own choices as they stand now and
// the rows it shows, so that the export reads no widget of any tab.
struct ExportRequest {
    std::string kind;                // one of pdf_kinds(), or a summary CSV's kind
    PeriodFilter filter;             // the asking tab's apartment choice, month and year
    TextTable rows;                  // dashboard, expenses, pm, report: the rows as shown
    std::vector<std::string> total;  // pm: the "Totale" line under the rows (PDF only)
    std::string label;               // dashboard: dashboard_period_label
    std::string fallback_property;   // owner: see owner_apartment
};

// The document of a request; none for an owner's statement without a
// single existing apartment (the caller warns with OWNER_NEEDS_APARTMENT).
std::optional<ReportDoc> export_doc(const Snapshot& snap, const ExportRequest& r);

}  // namespace rr
