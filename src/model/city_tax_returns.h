// The city tax as the comune asks for it: each apartment's periods (month,
// quarter, half or year), the return of each period with the payments made
// for it, and the year's declaration worksheet with its four quarters.
// Every figure comes from the stays' own figures (BookingRec::figures), the
// same that the per-booking statement prints, so the sums always agree.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/dates.h"
#include "base/value.h"
#include "model/snapshot.h"

namespace rr {

class Store;

enum class TaxPeriodKind { monthly, quarterly, half_yearly, yearly };

// The kind a new apartment takes, and the days after a period's end by which
// its payment is due when the apartment says nothing else.
inline constexpr TaxPeriodKind DEFAULT_TAX_PERIOD = TaxPeriodKind::quarterly;
inline constexpr int DEFAULT_CITY_TAX_DUE_DAYS = 15;

// Every kind in the order the selector offers them.
const std::vector<TaxPeriodKind>& tax_period_kinds();
// 'monthly' | 'quarterly' | 'half-yearly' | 'yearly', as stored.
const char* tax_period_code(TaxPeriodKind k);
// "Mensile" | "Trimestrale" | "Semestrale" | "Annuale".
const char* tax_period_label(TaxPeriodKind k);
// A stored code (trimmed, any letter case) or a label; nothing otherwise.
std::optional<TaxPeriodKind> read_tax_period(std::string_view text);

// 12, 4, 2 or 1: periods are numbered within the year from 1.
int periods_in_year(TaxPeriodKind k);
// The period of the year that holds the month (1..12).
int period_of_month(TaxPeriodKind k, int month);
Date period_first_day(TaxPeriodKind k, int year, int period);
Date period_last_day(TaxPeriodKind k, int year, int period);
// "Gennaio 2026", "1° trimestre 2026", "2° semestre 2026", "Anno 2026".
std::string period_title(TaxPeriodKind k, int year, int period);

// An apartment's own terms, from its properties row: an unknown or empty
// period reads as the default kind, due days below 0 as 0.
struct CityTaxTerms {
    TaxPeriodKind kind = DEFAULT_TAX_PERIOD;
    int due_days = DEFAULT_CITY_TAX_DUE_DAYS;
};
CityTaxTerms city_tax_terms(const Row& property);

// One stay's part in the returns, from its figures.
struct StayPresences {
    std::int64_t paying = 0;  // taxed nights x taxable guests (nights cap applied)
    // exempt guests x nights, plus the nights past the cap x taxable guests
    std::int64_t exempt = 0;
    double tax = 0;  // the stay's city tax, as every figure shows it
    bool portal = false;
};
StayPresences stay_presences(const BookingRec& b);

// The stays whose tax the returns count: the bookings of the apartment
// checked in within [from, to], cancelled ones and calendar events never
// edited left out, ascending id.
std::vector<const BookingRec*> city_tax_stays(const Snapshot& snap, std::int64_t property_id,
                                              const Date& from, const Date& to);

struct CityTaxPayment {
    std::int64_t id = 0;
    std::int64_t property_id = 0;
    int year = 0;
    TaxPeriodKind kind = DEFAULT_TAX_PERIOD;
    int period = 0;
    std::string paid_on;  // YYYY-MM-DD
    double amount = 0;
    std::string reference;
};

// The payments recorded for an apartment's year (every apartment when none),
// by date then id.
std::vector<CityTaxPayment> city_tax_payments(Store& s, std::optional<std::int64_t> property_id,
                                              int year);

// The period of `kind` a payment counts in: its own, or the one that holds
// its period's first month when the apartment's kind has changed since.
int payment_period(const CityTaxPayment& p, TaxPeriodKind kind);

struct PeriodReturn {
    int period = 0;
    Date from, to, due_on;
    std::int64_t paying_presences = 0;  // of the manager's stays
    std::int64_t exempt_presences = 0;  // of the manager's stays
    std::int64_t portal_presences = 0;  // paying presences of the portal's stays
    double tax_manager = 0;
    double tax_portal = 0;
    std::vector<CityTaxPayment> payments;
    double paid = 0;
    std::vector<const BookingRec*> stays;
    double tax_due() const { return tax_manager + tax_portal; }
    double balance() const { return tax_manager - paid; }
    // Something still to pay and the due day behind `today`.
    bool overdue(const Date& today) const;
};

struct CityTaxReturn {
    std::int64_t property_id = 0;
    std::string property;
    int year = 0;
    CityTaxTerms terms;
    std::vector<PeriodReturn> periods;  // every period of the year, in order
};

// payments: at least the apartment's of that year (others are passed over).
CityTaxReturn city_tax_return(const Snapshot& snap, const std::vector<CityTaxPayment>& payments,
                              std::int64_t property_id, int year);

struct DeclarationQuarter {
    int quarter = 0;
    double tariff = 0;  // the apartment's rate per person and night
    std::int64_t paying_presences = 0;
    std::int64_t exempt_presences = 0;
    std::int64_t reduced_presences = 0;  // no reduced rate is kept
    double tax = 0;
};

struct CityTaxDeclaration {
    std::int64_t property_id = 0;
    std::string property, address, comune, cin;  // cin empty when none
    std::array<DeclarationQuarter, 4> quarters;
    std::vector<CityTaxPayment> payments;
    std::int64_t portal_presences = 0;
    double portal_tax = 0;
    std::vector<std::string> to_check;  // "da verificare"
};

// One worksheet per apartment, in name order, also for an apartment without
// stays (a declaration of zeros is still due).
std::vector<CityTaxDeclaration> city_tax_declaration(const Snapshot& snap,
                                                     const std::vector<CityTaxPayment>& payments,
                                                     int year);

// An amount of money for the JSON outputs: rounded to the cent.
double cents(double v);
nlohmann::ordered_json to_json(const CityTaxReturn& r);
nlohmann::ordered_json to_json(const std::vector<CityTaxDeclaration>& d);

// An amount typed in the Italian ("1.234,56") or the plain ("1234.56") form,
// blanks and a final "€" allowed, at most two decimals; nothing otherwise.
std::optional<double> read_payment_amount(std::string_view text);

struct PaymentEntry {
    std::int64_t property_id = 0;
    int year = 0;
    int period = 0;
    std::string paid_on;  // YYYY-MM-DD
    double amount = 0;
    std::string reference;
};

// Records a payment for a period of the apartment's present kind and gives
// its id. Throws std::invalid_argument (Italian text) for an unknown
// apartment, a period outside its numbering, an unreadable date or an amount
// not above zero.
std::int64_t add_city_tax_payment(Store& s, const PaymentEntry& e);
// Keeps the payment in the bin and deletes it, in one commit; false when it
// is not there.
bool delete_city_tax_payment(Store& s, std::int64_t id);

}  // namespace rr
