#include "model/settlement_store.h"

#include <string>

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
    return cols;
}

// The stored REAL as it is: a figure must come back to the bit.
double exact(const Value& v) {
    if (v.is_real()) return v.as_real();
    if (v.is_int()) return static_cast<double>(v.as_int());
    return num(v);
}

}  // namespace

static_assert(std::size(SETTLEMENT_FIGURE_COLUMNS) == SETTLEMENT_FIGURES);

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
