// A closed month of one apartment as the snapshot holds it: the copies taken
// at closing, without the booking list (read when a document needs it).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/dates.h"

namespace rr {

// The number of period totals' keys.
inline constexpr std::size_t SETTLEMENT_FIGURES = 20;

struct SettlementRec {
    std::int64_t id = 0;
    std::int64_t property_id = 0;
    int year = 0;
    int month = 0;
    std::string property_name;  // as at closing
    std::string property_address;
    std::string owner;
    std::string fiscal_code;
    std::string iban;
    int payment_day = 10;
    std::string closed_at;                             // local ISO time stamp
    std::optional<Date> paid_on;                       // none while unpaid
    std::array<double, SETTLEMENT_FIGURES> figures{};  // in the totals' key order
    // The money as at closing. A month closed before these were kept reads
    // as it was then: the cedolare withheld on the whole rent, nothing by the
    // portals, the owner's net transferred (kept_cash false).
    double withheld_rents = 0;   // gross less city tax collected by the manager
    double withheld = 0;         // the manager's withholding on them (F24 1919)
    double portal_rents = 0;     // gross less city tax collected by portals
    double portal_withheld = 0;  // the portals' withholding on them
    double to_transfer = 0;      // the manager's cash due to the owner
    bool kept_cash = true;
};

// The manager's letterhead ("Dati gestore").
struct ManagerProfile {
    std::string name;
    std::string address;
    std::string tax_id;  // fiscal code or VAT number
    std::string email;
    std::string phone;
    bool operator==(const ManagerProfile&) const = default;
};

}  // namespace rr
