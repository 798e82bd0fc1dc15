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
    for (const Row& r : s.all("SELECT " + head_columns() +
                              " FROM owner_settlements ORDER BY property_id, year, month")) {
        SettlementRec& x = out.emplace_back();
        x.id = whole(r.at(0));
        x.property_id = whole(r.at(1));
        x.year = static_cast<int>(whole(r.at(2)));
        x.month = static_cast<int>(whole(r.at(3)));
        x.property_name = r.at(4).text();
        x.property_address = r.at(5).text();
        x.owner = r.at(6).text();
        x.fiscal_code = r.at(7).text();
        x.iban = r.at(8).text();
        x.payment_day = static_cast<int>(whole(r.at(9)));
        x.closed_at = r.at(10).text();
        x.paid_on = r.at(11).is_null() ? std::nullopt : parse_date(r.at(11));
        for (std::size_t i = 0; i < SETTLEMENT_FIGURES; ++i) x.figures[i] = exact(r.at(12 + i));
    }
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
