#include "model/city_tax_returns.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "base/numbers.h"
#include "base/text.h"
#include "store/bin.h"
#include "store/store.h"

namespace rr {

namespace {

int months_per_period(TaxPeriodKind k) { return 12 / periods_in_year(k); }

long long ll(std::int64_t v) { return static_cast<long long>(v); }

const Row* property_row(const Snapshot& snap, std::int64_t id) {
    for (const Row& r : snap.properties)
        if (reads_whole(r.get("id")) == id) return &r;
    return nullptr;
}

// The money of a sum of stays, kept to the cent so that a period's figures
// add up to the year's exactly as printed.
double money(double v) { return cents(v); }

}  // namespace

const std::vector<TaxPeriodKind>& tax_period_kinds() {
    static const std::vector<TaxPeriodKind> k = {TaxPeriodKind::monthly, TaxPeriodKind::quarterly,
                                                 TaxPeriodKind::half_yearly, TaxPeriodKind::yearly};
    return k;
}

const char* tax_period_code(TaxPeriodKind k) {
    switch (k) {
        case TaxPeriodKind::monthly:
            return "monthly";
        case TaxPeriodKind::quarterly:
            return "quarterly";
        case TaxPeriodKind::half_yearly:
            return "half-yearly";
        case TaxPeriodKind::yearly:
            return "yearly";
    }
    return "quarterly";
}

const char* tax_period_label(TaxPeriodKind k) {
    switch (k) {
        case TaxPeriodKind::monthly:
            return "Mensile";
        case TaxPeriodKind::quarterly:
            return "Trimestrale";
        case TaxPeriodKind::half_yearly:
            return "Semestrale";
        case TaxPeriodKind::yearly:
            return "Annuale";
    }
    return "Trimestrale";
}

std::optional<TaxPeriodKind> read_tax_period(std::string_view text) {
    const std::string t = ascii_lower(trim(std::string(text)));
    for (TaxPeriodKind k : tax_period_kinds())
        if (t == tax_period_code(k) || t == ascii_lower(tax_period_label(k))) return k;
    return std::nullopt;
}

int periods_in_year(TaxPeriodKind k) {
    switch (k) {
        case TaxPeriodKind::monthly:
            return 12;
        case TaxPeriodKind::quarterly:
            return 4;
        case TaxPeriodKind::half_yearly:
            return 2;
        case TaxPeriodKind::yearly:
            return 1;
    }
    return 4;
}

int period_of_month(TaxPeriodKind k, int month) {
    month = std::clamp(month, 1, 12);
    return (month - 1) / months_per_period(k) + 1;
}

Date period_first_day(TaxPeriodKind k, int year, int period) {
    return Date{year, (period - 1) * months_per_period(k) + 1, 1};
}

Date period_last_day(TaxPeriodKind k, int year, int period) {
    const int month = period * months_per_period(k);
    return Date{year, month, days_in_month(year, month)};
}

std::string period_title(TaxPeriodKind k, int year, int period) {
    const std::string y = std::to_string(year);
    switch (k) {
        case TaxPeriodKind::monthly:
            return std::string(month_name(period)) + " " + y;
        case TaxPeriodKind::quarterly:
            return std::to_string(period) + "° trimestre " + y;
        case TaxPeriodKind::half_yearly:
            return std::to_string(period) + "° semestre " + y;
        case TaxPeriodKind::yearly:
            return "Anno " + y;
    }
    return y;
}

CityTaxTerms city_tax_terms(const Row& property) {
    CityTaxTerms t;
    if (auto k = read_tax_period(property.get("city_tax_period").text())) t.kind = *k;
    const Value& days = property.get("city_tax_due_days");
    if (!days.is_null() && !(days.is_text() && trim(days.as_text()).empty()))
        t.due_days = static_cast<int>(std::clamp<std::int64_t>(whole(days), 0, 3660));
    return t;
}

StayPresences stay_presences(const BookingRec& b) {
    const BookingFigures& f = b.figures;
    StayPresences p;
    p.paying = f.taxable_nights * f.taxable_guests;
    p.exempt = f.exempt_guests * f.nights + (f.nights - f.taxable_nights) * f.taxable_guests;
    p.tax = f.city_tax;
    p.portal = b.city_tax_by_portal;
    return p;
}

std::vector<const BookingRec*> city_tax_stays(const Snapshot& snap, std::int64_t property_id,
                                              const Date& from, const Date& to) {
    std::vector<const BookingRec*> out;
    for (int y = from.year; y <= to.year; ++y)
        for (auto pos : snap.booking_index.select(property_id, y, std::nullopt)) {
            const BookingRec& b = snap.bookings[pos];
            if (b.cancelled || b.availability_only || !b.checkin_date) continue;
            if (*b.checkin_date < from || *b.checkin_date > to) continue;
            out.push_back(&b);
        }
    return out;
}

std::vector<CityTaxPayment> city_tax_payments(Store& s, std::optional<std::int64_t> property_id,
                                              int year) {
    std::string sql =
        "SELECT id, property_id, year, period_kind, period, paid_on, amount, reference "
        "FROM city_tax_payments WHERE year = ?";
    Params params{Value(static_cast<long long>(year))};
    if (property_id) {
        sql += " AND property_id = ?";
        params.emplace_back(static_cast<long long>(*property_id));
    }
    std::vector<CityTaxPayment> out;
    for (const Row& r : s.all(sql + " ORDER BY paid_on, id", params)) {
        CityTaxPayment p;
        p.id = whole(r.get("id"));
        p.property_id = whole(r.get("property_id"));
        p.year = static_cast<int>(whole(r.get("year")));
        p.kind = read_tax_period(r.get("period_kind").text()).value_or(DEFAULT_TAX_PERIOD);
        p.period = static_cast<int>(
            std::clamp<std::int64_t>(whole(r.get("period")), 1, periods_in_year(p.kind)));
        p.paid_on = r.get("paid_on").text();
        p.amount = num(r.get("amount"));
        p.reference = r.get("reference").text();
        out.push_back(std::move(p));
    }
    return out;
}

int payment_period(const CityTaxPayment& p, TaxPeriodKind kind) {
    if (p.kind == kind) return p.period;
    return period_of_month(kind, period_first_day(p.kind, p.year, p.period).month);
}

bool PeriodReturn::overdue(const Date& today) const {
    return cents(balance()) > 0 && today > due_on;
}

CityTaxReturn city_tax_return(const Snapshot& snap, const std::vector<CityTaxPayment>& payments,
                              std::int64_t property_id, int year) {
    CityTaxReturn r;
    r.property_id = property_id;
    r.year = year;
    if (const std::string* name = snap.property_name(property_id)) r.property = *name;
    if (const Row* row = property_row(snap, property_id)) r.terms = city_tax_terms(*row);
    const TaxPeriodKind k = r.terms.kind;
    for (int n = 1; n <= periods_in_year(k); ++n) {
        PeriodReturn p;
        p.period = n;
        p.from = period_first_day(k, year, n);
        p.to = period_last_day(k, year, n);
        p.due_on = add_days(p.to, r.terms.due_days);
        p.stays = city_tax_stays(snap, property_id, p.from, p.to);
        double manager = 0, portal = 0;
        for (const BookingRec* b : p.stays) {
            StayPresences s = stay_presences(*b);
            if (s.portal) {
                p.portal_presences += s.paying;
                portal += s.tax;
            } else {
                p.paying_presences += s.paying;
                p.exempt_presences += s.exempt;
                manager += s.tax;
            }
        }
        p.tax_manager = money(manager);
        p.tax_portal = money(portal);
        double paid = 0;
        for (const CityTaxPayment& pay : payments) {
            if (pay.property_id != property_id || pay.year != year) continue;
            if (payment_period(pay, k) != n) continue;
            p.payments.push_back(pay);
            paid += pay.amount;
        }
        p.paid = money(paid);
        r.periods.push_back(std::move(p));
    }
    return r;
}

std::vector<CityTaxDeclaration> city_tax_declaration(const Snapshot& snap,
                                                     const std::vector<CityTaxPayment>& payments,
                                                     int year) {
    std::vector<CityTaxDeclaration> out;
    for (const Row& row : snap.properties) {  // by name
        auto id = reads_whole(row.get("id"));
        if (!id) continue;
        CityTaxDeclaration d;
        d.property_id = *id;
        d.property = row.get("name").text();
        d.address = trim(row.get("address").text());
        d.comune = trim(row.get("city").text());
        d.cin = trim(row.get("cin").text());
        const Settings& st = snap.settings(*id);
        bool any_stay = false;
        double portal_tax = 0;
        for (int q = 1; q <= 4; ++q) {
            DeclarationQuarter& dq = d.quarters[static_cast<std::size_t>(q - 1)];
            dq.quarter = q;
            dq.tariff = st.city_tax_pppn;
            double tax = 0;
            const TaxPeriodKind k = TaxPeriodKind::quarterly;
            for (const BookingRec* b : city_tax_stays(snap, *id, period_first_day(k, year, q),
                                                      period_last_day(k, year, q))) {
                any_stay = true;
                StayPresences s = stay_presences(*b);
                if (b->no_composition)
                    d.to_check.push_back("Prenotazione " + std::to_string(b->id) +
                                         ": ospiti senza adulti, minori o esenti indicati");
                if (s.portal) {
                    d.portal_presences += s.paying;
                    portal_tax += s.tax;
                    continue;
                }
                dq.paying_presences += s.paying;
                dq.exempt_presences += s.exempt;
                tax += s.tax;
            }
            dq.tax = money(tax);
        }
        d.portal_tax = money(portal_tax);
        if (any_stay && st.city_tax_pppn <= 0)
            d.to_check.insert(d.to_check.begin(),
                              "Immobile: soggiorni senza tariffa dell'imposta di soggiorno");
        for (const CityTaxPayment& p : payments)
            if (p.property_id == *id && p.year == year) d.payments.push_back(p);
        std::stable_sort(
            d.payments.begin(), d.payments.end(),
            [](const CityTaxPayment& a, const CityTaxPayment& b) { return a.paid_on < b.paid_on; });
        out.push_back(std::move(d));
    }
    return out;
}

double cents(double v) {
    double r = std::round(v * 100.0) / 100.0;
    return r == 0 ? 0.0 : r;  // no "-0"
}

namespace {

nlohmann::ordered_json payments_json(const std::vector<CityTaxPayment>& list) {
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const CityTaxPayment& p : list)
        a.push_back({{"date", p.paid_on}, {"amount", cents(p.amount)}, {"reference", p.reference}});
    return a;
}

}  // namespace

nlohmann::ordered_json to_json(const CityTaxReturn& r) {
    nlohmann::ordered_json j;
    j["property"] = r.property;
    j["year"] = r.year;
    j["period_kind"] = tax_period_code(r.terms.kind);
    nlohmann::ordered_json periods = nlohmann::ordered_json::array();
    for (const PeriodReturn& p : r.periods) {
        nlohmann::ordered_json o;
        o["period"] = p.period;
        o["from"] = iso_date(p.from);
        o["to"] = iso_date(p.to);
        o["due_on"] = iso_date(p.due_on);
        o["paying_presences"] = ll(p.paying_presences);
        o["exempt_presences"] = ll(p.exempt_presences);
        o["portal_presences"] = ll(p.portal_presences);
        o["tax_due"] = cents(p.tax_due());
        o["tax_manager"] = cents(p.tax_manager);
        o["tax_portal"] = cents(p.tax_portal);
        o["payments"] = payments_json(p.payments);
        o["paid"] = cents(p.paid);
        o["balance"] = cents(p.balance());
        periods.push_back(std::move(o));
    }
    j["periods"] = std::move(periods);
    return j;
}

nlohmann::ordered_json to_json(const std::vector<CityTaxDeclaration>& list) {
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const CityTaxDeclaration& d : list) {
        nlohmann::ordered_json o;
        o["property"] = d.property;
        o["address"] = d.address;
        o["comune"] = d.comune;
        o["cin"] = d.cin.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(d.cin);
        nlohmann::ordered_json qs = nlohmann::ordered_json::array();
        for (const DeclarationQuarter& q : d.quarters)
            qs.push_back({{"quarter", q.quarter},
                          {"tariff", q.tariff},
                          {"paying_presences", ll(q.paying_presences)},
                          {"exempt_presences", ll(q.exempt_presences)},
                          {"reduced_presences", ll(q.reduced_presences)},
                          {"tax", cents(q.tax)}});
        o["quarters"] = std::move(qs);
        o["payments"] = payments_json(d.payments);
        o["portal_presences"] = ll(d.portal_presences);
        o["portal_tax"] = cents(d.portal_tax);
        o["to_check"] = d.to_check;
        a.push_back(std::move(o));
    }
    return a;
}

std::optional<double> read_payment_amount(std::string_view text) {
    std::string t = trim(std::string(text));
    const std::string euro_sign = "€";
    if (t.size() >= euro_sign.size() &&
        t.compare(t.size() - euro_sign.size(), euro_sign.size(), euro_sign) == 0)
        t = trim(t.substr(0, t.size() - euro_sign.size()));
    if (t.empty()) return std::nullopt;
    const auto comma = t.find(',');
    std::string plain;
    if (comma != std::string::npos) {
        // Italian: groups of three digits between points, a decimal comma.
        if (t.find(',', comma + 1) != std::string::npos) return std::nullopt;
        std::string whole_part = t.substr(0, comma);
        if (whole_part.find('.') != std::string::npos) {
            std::size_t start = 0;
            std::size_t dot = whole_part.find('.');
            if (dot == 0 || dot > 3) return std::nullopt;
            while (dot != std::string::npos) {
                start = dot + 1;
                dot = whole_part.find('.', start);
                std::size_t len = (dot == std::string::npos ? whole_part.size() : dot) - start;
                if (len != 3) return std::nullopt;
            }
            whole_part.erase(std::remove(whole_part.begin(), whole_part.end(), '.'),
                             whole_part.end());
        }
        plain = whole_part + "." + t.substr(comma + 1);
    } else {
        plain = t;
    }
    // Digits, one optional point, at most two decimals.
    const auto point = plain.find('.');
    if (point != std::string::npos && plain.size() - point - 1 > 2) return std::nullopt;
    std::size_t digits = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (i == point) continue;
        if (plain[i] < '0' || plain[i] > '9') return std::nullopt;
        ++digits;
    }
    if (digits == 0 || (point != std::string::npos && point == 0)) return std::nullopt;
    double v = num(plain);
    if (!(v > 0)) return std::nullopt;
    return v;
}

std::int64_t add_city_tax_payment(Store& s, const PaymentEntry& e) {
    auto day = parse_date(e.paid_on);
    if (!day) throw std::invalid_argument("Data del versamento non valida: " + e.paid_on);
    if (!(e.amount > 0) || e.amount > NUM_LIMIT)
        throw std::invalid_argument("Importo del versamento non valido.");
    if (e.year < 1 || e.year > 9999) throw std::invalid_argument("Anno non valido.");
    std::int64_t id = 0;
    s.transaction([&] {
        auto row = s.one("SELECT * FROM properties WHERE id = ?",
                         {Value(static_cast<long long>(e.property_id))});
        if (!row) throw std::invalid_argument("Immobile non trovato.");
        const CityTaxTerms terms = city_tax_terms(*row);
        if (e.period < 1 || e.period > periods_in_year(terms.kind))
            throw std::invalid_argument("Periodo non valido: " + std::to_string(e.period) +
                                        " (da 1 a " + std::to_string(periods_in_year(terms.kind)) +
                                        ")");
        s.run(
            "INSERT INTO city_tax_payments (property_id, year, period_kind, period, paid_on, "
            "amount, reference, created) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {Value(static_cast<long long>(e.property_id)), Value(static_cast<long long>(e.year)),
             tax_period_code(terms.kind), Value(static_cast<long long>(e.period)), iso_date(*day),
             e.amount, trim(e.reference), now_iso()});
        id = s.last_insert_id();
    });
    return id;
}

bool delete_city_tax_payment(Store& s, std::int64_t id) {
    bool done = false;
    s.transaction([&] {
        const Value key(static_cast<long long>(id));
        if (!BinKeeper(s, BinKind::city_tax_payment).keep(key, now_iso())) return;
        s.run("DELETE FROM city_tax_payments WHERE id = ?", {key});
        done = true;
    });
    return done;
}

}  // namespace rr
