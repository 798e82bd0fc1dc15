#include "model/settlement_store.h"

#include <string>
#include <string_view>

#include "base/numbers.h"
#include "base/text.h"
#include "store/schema.h"
#include "store/store.h"

namespace rr {

namespace {

std::string head_columns() {
    std::string cols =
        "id, property_id, year, month, property_name, property_address, owner_name, "
        "fiscal_code, iban, payment_day, closed_at, paid_on";
    for (const char* c : SETTLEMENT_FIGURE_COLUMNS) cols += std::string(", ") + c;
    return cols + ", withheld_rents, withheld, portal_rents, portal_withheld, to_transfer";
}

// The stored REAL as it is: a figure must come back to the bit.
double exact(const Value& v) {
    if (v.is_real()) return v.as_real();
    if (v.is_int()) return static_cast<double>(v.as_int());
    return num(v);
}

// The place of a stored figure by its column name.
constexpr std::size_t figure(std::string_view name) {
    for (std::size_t i = 0; i < SETTLEMENT_FIGURES; ++i)
        if (SETTLEMENT_FIGURE_COLUMNS[i] == name) return i;
    return SETTLEMENT_FIGURES;
}

}  // namespace

static_assert(std::size(SETTLEMENT_FIGURE_COLUMNS) == SETTLEMENT_FIGURES);
static_assert(figure("gross") < SETTLEMENT_FIGURES && figure("city_tax") < SETTLEMENT_FIGURES &&
              figure("cedolare") < SETTLEMENT_FIGURES && figure("final") < SETTLEMENT_FIGURES);

void load_settlement_heads(Store& s, std::vector<SettlementRec>& out) {
    out.clear();
    // Cell by cell, as the bookings: ten years of closed months are read at
    // every refresh.
    s.each("SELECT " + head_columns() + " FROM owner_settlements ORDER BY property_id, year, month",
           {}, [&](const Cursor& c) {
               SettlementRec& x = out.emplace_back();
               x.id = c.integer(0);
               x.property_id = c.integer(1);
               x.year = static_cast<int>(c.integer(2));
               x.month = static_cast<int>(c.integer(3));
               x.property_name = c.text(4);
               x.property_address = c.text(5);
               x.owner = c.text(6);
               x.fiscal_code = c.text(7);
               x.iban = c.text(8);
               x.payment_day = static_cast<int>(c.integer(9));
               x.closed_at = c.text(10);
               x.paid_on = c.is_null(11) ? std::nullopt : parse_date(c.text(11));
               for (std::size_t i = 0; i < SETTLEMENT_FIGURES; ++i)
                   x.figures[i] = exact(c.value(static_cast<int>(12 + i)));
               constexpr int cash = 12 + static_cast<int>(SETTLEMENT_FIGURES);
               x.kept_cash = !c.is_null(cash + 1);
               if (x.kept_cash) {
                   x.withheld_rents = exact(c.value(cash));
                   x.withheld = exact(c.value(cash + 1));
                   x.portal_rents = exact(c.value(cash + 2));
                   x.portal_withheld = exact(c.value(cash + 3));
                   x.to_transfer = exact(c.value(cash + 4));
               } else {
                   // Closed when the whole cedolare was kept back from the
                   // owner and the net was what was sent.
                   x.withheld_rents = x.figures[figure("gross")] - x.figures[figure("city_tax")];
                   x.withheld = x.figures[figure("cedolare")];
                   x.to_transfer = x.figures[figure("final")];
               }
           });
}

ManagerProfile load_manager_profile(Store& s) {
    ManagerProfile m;
    if (auto r = s.one("SELECT name, address, tax_id, email, phone FROM manager_profile "
                       "WHERE id = 1")) {
        m.name = r->at(0).text();
        m.address = r->at(1).text();
        m.tax_id = r->at(2).text();
        m.email = r->at(3).text();
        m.phone = r->at(4).text();
    }
    return m;
}

void save_manager_profile(Store& s, const ManagerProfile& m) {
    s.run(
        "INSERT INTO manager_profile (id, name, address, tax_id, email, phone) "
        "VALUES (1, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET name = excluded.name, "
        "address = excluded.address, tax_id = excluded.tax_id, email = excluded.email, "
        "phone = excluded.phone",
        {trim(m.name), trim(m.address), trim(m.tax_id), trim(m.email), trim(m.phone)});
}

}  // namespace rr
