// Owner settlements: one apartment's month closed with the statement's
// figures as they were, then paid on a date; the rows of the "Liquidazioni"
// tab, the withheld tax of the year and the document sent to the owner.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/dates.h"
#include "model/report_docs.h"
#include "model/settlement_rec.h"
#include "model/snapshot.h"
#include "model/totals.h"

namespace rr {

class Store;

inline constexpr const char* SETTLEMENTS_TITLE = "Liquidazioni";

// A refused settlement operation; what() is the Italian message.
class SettlementError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The stored figures as period totals, and back.
PeriodTotals settlement_totals(const SettlementRec& r);
std::array<double, SETTLEMENT_FIGURES> figure_array(const PeriodTotals& t);

// The figures of an apartment's month now, as the owner statement has them.
PeriodTotals current_totals(const Snapshot& snap, std::int64_t pid, int year, int month);

// The contract's payment day, 1..31 (10 when missing or unreadable).
int payment_day_of(const Row& contract);
// The payment day in the month after year/month, moved to that month's
// last day when the month is shorter.
Date settlement_due(int year, int month, int payment_day);

std::string dmy(const Date& d);                    // "05/03/2026"
std::string month_year_name(int year, int month);  // "marzo 2026"
std::string mm_yyyy(int year, int month);          // "03/2026"

const SettlementRec* find_settlement(const Snapshot& snap, std::int64_t pid, int year, int month);

enum class SettlementState { open, closed, paid };

// One row of the tab: an apartment with a contract or with the month closed.
struct SettlementRow {
    std::int64_t property_id = 0;
    std::string property;
    std::string owner;
    double current = 0;            // the owner's net now
    std::optional<double> closed;  // the net closed
    double difference = 0;         // current - closed (0 while open)
    bool differs = false;          // not zero in cents
    SettlementState state = SettlementState::open;
    std::optional<Date> paid_on;
    std::string status;  // "Aperta", "Chiusa il dd/mm/yyyy", "Pagata il dd/mm/yyyy"
    Date due;
    std::string fiscal_code;             // as stored at closing, else the contract's
    std::optional<std::string> warning;  // ShortLetOwners' for the owner
};

const std::vector<std::string>& settlement_headers();
std::vector<SettlementRow> settlement_rows(const Snapshot& snap, int year, int month);
std::vector<std::string> settlement_row_texts(const SettlementRow& r);
// One line per owner marked among the rows: "owner: warning".
std::vector<std::string> settlement_row_warnings(const std::vector<SettlementRow>& rows);

// The messages of the refusals.
std::string already_closed_text(const std::string& prop, int year, int month);
std::string not_closed_text(const std::string& prop, int year, int month);
std::string already_paid_text(const std::string& prop, int year, int month, const Date& paid);
std::string reopen_paid_text(const std::string& prop, int year, int month, const Date& paid);
std::string pay_before_close_text(const Date& closed);
std::string no_contract_text(const std::string& prop);
// Figures too large for a statement that adds up to the cent.
std::string out_of_range_text(const std::string& prop);
// "Il mese MM/YYYY non è ancora finito."
std::string month_not_ended_text(int year, int month);
// "Correggi prima le date di N prenotazioni di NAME: id, ..." (the first ten).
std::string dates_to_correct_text(const std::string& prop, const std::vector<std::int64_t>& ids);

// A month can be closed once it has ended, or on its own last day.
bool month_closable(int year, int month, const Date& today);
// Whether the month is still running on today (its last day included).
bool month_running(int year, int month, const Date& today);
// The bookings of pid, not cancelled, whose dates the figures of year/month
// cannot place yet would count in them (an unreadable check-in counts in
// every month), ascending id.
std::vector<std::int64_t> bookings_with_bad_dates(const Snapshot& snap, std::int64_t pid, int year,
                                                  int month);

// The closing time stamp of a month closed on that day: now, on the day
// chosen (today when none). A day after today is refused with SettlementError.
std::string closing_stamp(const std::optional<Date>& on);
std::string future_closing_text();

// Closes the month of every listed apartment in one write transaction, from
// a snapshot read inside it: all or none. now: the closing time stamp
// (default: the local time). A month not yet closable, or an apartment with
// bookings of the month whose dates cannot be read, is refused. Throws
// SettlementError.
void close_settlements(Store& s, const std::vector<std::int64_t>& pids, int year, int month,
                       const std::optional<std::string>& now = std::nullopt);
// All or none, in one transaction; a date before the closing is refused.
void pay_settlements(Store& s, const std::vector<std::int64_t>& pids, int year, int month,
                     const Date& paid);
void pay_settlement(Store& s, std::int64_t pid, int year, int month, const Date& paid);
// Removes closed, unpaid settlements (all or none); a paid one stays.
void reopen_settlements(Store& s, const std::vector<std::int64_t>& pids, int year, int month);
void reopen_settlement(Store& s, std::int64_t pid, int year, int month);

// The item of `settlements`: stored figures, current ones and the
// difference of `final`.
nlohmann::ordered_json settlement_json(const Snapshot& snap, const SettlementRec& r);
class ShortLetOwners;
// With "warning" from owners.
nlohmann::ordered_json settlement_json(const Snapshot& snap, const SettlementRec& r,
                                       ShortLetOwners& owners);
// The stored settlements, in apartment-name, year, month order (year: only
// those of that year).
std::vector<const SettlementRec*> settlements_in_order(const Snapshot& snap,
                                                       std::optional<int> year);

// "Più di due unità in locazione breve: ..." for an owner (fiscal code, else
// name) with more than two apartments with bookings checked in that year,
// from 2026 (L. 199/2025: a business, no cedolare). A warning only.
class ShortLetOwners {
  public:
    explicit ShortLetOwners(const Snapshot& snap) : snap_(snap) {}
    std::optional<std::string> warning(int year, const std::string& owner,
                                       const std::string& fiscal_code);

  private:
    const Snapshot& snap_;
    std::map<int, std::map<std::string, std::set<std::int64_t>>> years_;
};
inline constexpr int SHORT_LET_BUSINESS_FROM = 2026;
inline constexpr std::size_t SHORT_LET_MAX_UNITS = 2;
inline constexpr const char* SHORT_LET_WARNING =
    "Più di due unità in locazione breve: cedolare non applicabile (attività d'impresa)";
// How the certification and the warning group owners: "cf:" and the fiscal
// code, else "name:" and the name, trimmed.
std::string owner_key(const std::string& owner, const std::string& fiscal_code);

struct WithholdingMonth {
    int year = 0;
    int month = 0;  // of payment
    Date due;       // the 16th of the next month, moved to a working day
    int settlements = 0;
    double withheld = 0;         // by the manager: the F24's
    double portal_withheld = 0;  // by the portals, never in the F24
};
struct WithholdingOwner {
    std::string owner;
    std::string fiscal_code;
    std::vector<std::string> apartments;  // by name
    double rents = 0;                     // gross less city tax collected by the manager
    double withheld = 0;
    double portal_rents = 0;  // collected by the portals
    double portal_withheld = 0;
    double cedolare = 0;  // the owner's estimated cedolare
    std::optional<std::string> warning;
};
struct Withholding {
    std::vector<WithholdingMonth> months;  // months with payments, in order
    std::vector<WithholdingOwner> owners;  // by owner, then fiscal code
    Date certification_due;                // 16 March of the next year, moved
};
// The settlements paid in year.
Withholding withholding(const Snapshot& snap, int year);
nlohmann::ordered_json to_json(const Withholding& w);
// "F24 — codice tributo 1919 — entro il 16/MM/YYYY".
std::string f24_text(const WithholdingMonth& m);
const std::vector<std::string>& withholding_headers();
TextTable withholding_rows(const Withholding& w);

// One booking of a closed month, as it was.
struct SettlementBooking {
    std::int64_t id = 0;
    std::string checkin, checkout, guest, platform;
    double gross = 0;
    double net = 0;  // the owner's net of the booking
};
struct SettlementDetail {
    SettlementRec head;
    std::vector<SettlementBooking> bookings;
    ManagerProfile manager;  // as at closing
};
std::optional<SettlementDetail> load_settlement_detail(Store& s, std::int64_t pid, int year,
                                                       int month);

// The (label, amount) lines that make up the owner's net, with their signs;
// a rounding line when the cents of the lines do not add up to final's.
std::vector<std::pair<std::string, double>> settlement_lines(const PeriodTotals& t);
// Under the net, the cash: (label, amount) from the net to "Importo da
// bonificare", each withholding with its sign.
std::vector<std::pair<std::string, double>> settlement_cash_lines(const SettlementRec& r);
// "Cedolare secca stimata a carico del proprietario: X — già trattenuti in
// acconto: Y — differenza da regolare in dichiarazione: X − Y".
std::string cedolare_balance_text(const SettlementRec& r);
// The owner's document, drawn from the stored settlement alone; a booking
// whose days do not read is listed under a heading of its own.
inline constexpr const char* UNREADABLE_STAYS_HEADING =
    "Prenotazioni con date da correggere \u2014 contano in ogni mese finch\u00e9 non sono "
    "corrette";
ReportDoc settlement_doc(const SettlementDetail& d);
// "estratto_{apartment id}_{YYYY-MM}.pdf".
std::string settlement_file_name(std::int64_t pid, int year, int month);

}  // namespace rr
