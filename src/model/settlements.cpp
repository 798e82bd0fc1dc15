#include "model/settlements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "base/cents.h"
#include "base/json_out.h"
#include "base/numbers.h"
#include "base/text.h"
#include "model/rent_collection.h"
#include "model/settlement_store.h"
#include "store/schema.h"
#include "store/store.h"

namespace rr {

namespace {

// The members in the order of the totals' keys and the stored columns.
constexpr double PeriodTotals::*const MEMBERS[SETTLEMENT_FIGURES] = {
    &PeriodTotals::gross,
    &PeriodTotals::city_tax,
    &PeriodTotals::platform,
    &PeriodTotals::cedolare,
    &PeriodTotals::extra,
    &PeriodTotals::cleaning,
    &PeriodTotals::pm_booking_fixed,
    &PeriodTotals::pm_monthly_fixed,
    &PeriodTotals::pm_percentage_gross,
    &PeriodTotals::pm_percentage_reduction,
    &PeriodTotals::pm_percentage,
    &PeriodTotals::pm,
    &PeriodTotals::pm_clean_gross,
    &PeriodTotals::pm_clean,
    &PeriodTotals::pm_final,
    &PeriodTotals::net,
    &PeriodTotals::owner_expenses,
    &PeriodTotals::pm_expenses,
    &PeriodTotals::expenses,
    &PeriodTotals::final,
};

// "+500,00 €", "-16,00 €", "0,00 €".
std::string signed_euro(double v) {
    if (cents_sign(v) == 0) return euro(0.0);
    return v > 0 ? "+" + euro(v) : euro(v);
}

std::string two(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// A stored day as the owner reads it; a text that is no day, as it is.
std::string shown_date(const std::string& stored) {
    const auto d = parse_date(stored);
    return d ? dmy(*d) : stored;
}

std::optional<Date> closing_date(const SettlementRec& r) {
    return parse_date(std::string_view(r.closed_at).substr(0, 10));
}

std::string text_or_empty(const std::optional<Row>& r, const char* col) {
    return r ? trim(r->get(col).text()) : std::string();
}

const std::string& property_label(const Snapshot& snap, const SettlementRec& r) {
    const std::string* name = snap.property_name(r.property_id);
    return name ? *name : r.property_name;
}

std::string state_text(const SettlementRec* r) {
    if (!r) return "Aperta";
    if (r->paid_on) return "Pagata il " + dmy(*r->paid_on);
    const auto closed = closing_date(*r);
    return "Chiusa il " + (closed ? dmy(*closed) : r->closed_at);
}

// The one settlement of the month, read inside the caller's transaction.
std::optional<Row> stored_head(Store& s, std::int64_t pid, int year, int month) {
    return s.one(
        "SELECT id, closed_at, paid_on FROM owner_settlements WHERE property_id = ? AND "
        "year = ? AND month = ?",
        {static_cast<long long>(pid), year, month});
}

std::string name_of(Store& s, std::int64_t pid) {
    auto r = s.one("SELECT name FROM properties WHERE id = ?", {static_cast<long long>(pid)});
    return r ? r->at(0).text() : std::to_string(pid);
}

nlohmann::ordered_json manager_json(const ManagerProfile& m) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["name"] = m.name;
    j["address"] = m.address;
    j["tax_id"] = m.tax_id;
    j["email"] = m.email;
    j["phone"] = m.phone;
    return j;
}

}  // namespace

PeriodTotals settlement_totals(const SettlementRec& r) {
    PeriodTotals t;
    for (std::size_t i = 0; i < SETTLEMENT_FIGURES; ++i) t.*MEMBERS[i] = r.figures[i];
    return t;
}

std::array<double, SETTLEMENT_FIGURES> figure_array(const PeriodTotals& t) {
    std::array<double, SETTLEMENT_FIGURES> out{};
    for (std::size_t i = 0; i < SETTLEMENT_FIGURES; ++i) out[i] = t.*MEMBERS[i];
    return out;
}

PeriodTotals current_totals(const Snapshot& snap, std::int64_t pid, int year, int month) {
    // What resolve() makes of the statement's filter for this apartment.
    return totals(snap, ResolvedPeriod(pid, year, month, year));
}

int payment_day_of(const Row& contract) {
    const auto d = reads_whole(contract.get("payment_day"));
    if (!d || *d < 1) return 10;
    return static_cast<int>(std::min<std::int64_t>(*d, 31));
}

Date settlement_due(int year, int month, int payment_day) {
    Date d{month == 12 ? year + 1 : year, month == 12 ? 1 : month + 1, 1};
    d.day = std::clamp(payment_day, 1, days_in_month(d.year, d.month));
    return d;
}

std::string dmy(const Date& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.day, d.month, d.year);
    return buf;
}

std::string month_year_name(int year, int month) {
    static const char* const names[] = {"gennaio",   "febbraio", "marzo",    "aprile",
                                        "maggio",    "giugno",   "luglio",   "agosto",
                                        "settembre", "ottobre",  "novembre", "dicembre"};
    const std::string m = month >= 1 && month <= 12 ? names[month - 1] : std::to_string(month);
    return m + " " + std::to_string(year);
}

std::string mm_yyyy(int year, int month) { return two(month) + "/" + std::to_string(year); }

const SettlementRec* find_settlement(const Snapshot& snap, std::int64_t pid, int year, int month) {
    auto it = std::lower_bound(snap.settlements.begin(), snap.settlements.end(),
                               std::tuple(pid, year, month), [](const SettlementRec& r, auto k) {
                                   return std::tuple(r.property_id, r.year, r.month) < k;
                               });
    if (it == snap.settlements.end() || it->property_id != pid || it->year != year ||
        it->month != month)
        return nullptr;
    return &*it;
}

const std::vector<std::string>& settlement_headers() {
    static const std::vector<std::string> h = {"Immobile",          "Proprietario", "Netto attuale",
                                               "Netto chiuso",      "Differenza",   "Stato",
                                               "Scadenza pagamento"};
    return h;
}

std::vector<SettlementRow> settlement_rows(const Snapshot& snap, int year, int month) {
    std::vector<SettlementRow> out;
    ShortLetOwners short_let(snap);
    for (const Row& p : snap.properties) {
        const std::int64_t pid = whole(p.get("id"));
        auto c = snap.contracts.find(pid);
        const SettlementRec* s = find_settlement(snap, pid, year, month);
        // A month closed stays listed when its contract has gone since.
        if (c == snap.contracts.end() && !s) continue;
        SettlementRow r;
        r.property_id = pid;
        const std::string* shown = snap.prop_map.shown(pid);
        r.property = shown ? *shown : p.get("name").text();
        r.current = current_totals(snap, pid, year, month).final;
        r.owner = s ? s->owner : statement_owner(snap, pid);
        if (s) {
            r.closed = settlement_totals(*s).final;
            r.difference = r.current - *r.closed;
            r.differs = !same_cents(r.current, *r.closed);
            r.state = s->paid_on ? SettlementState::paid : SettlementState::closed;
            r.paid_on = s->paid_on;
        }
        r.status = state_text(s);
        r.due = settlement_due(year, month, s ? s->payment_day : payment_day_of(c->second));
        // Without a settlement the apartment has a contract (else skipped above).
        r.fiscal_code = s ? s->fiscal_code : trim(c->second.get("fiscal_code").text());
        r.warning = short_let.warning(year, r.owner, r.fiscal_code);
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<std::string> settlement_row_texts(const SettlementRow& r) {
    return {r.property,
            r.owner,
            euro(r.current),
            r.closed ? euro(*r.closed) : std::string("-"),
            r.closed ? euro(r.differs ? r.difference : 0.0) : std::string("-"),
            r.status,
            dmy(r.due)};
}

std::vector<std::string> settlement_row_warnings(const std::vector<SettlementRow>& rows) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const SettlementRow& r : rows)
        if (r.warning && seen.insert(owner_key(r.owner, r.fiscal_code)).second)
            out.push_back(r.owner + ": " + *r.warning);
    return out;
}

std::string already_closed_text(const std::string& prop, int year, int month) {
    return "La liquidazione di " + prop + " per " + mm_yyyy(year, month) + " è già chiusa.";
}

std::string not_closed_text(const std::string& prop, int year, int month) {
    return "La liquidazione di " + prop + " per " + mm_yyyy(year, month) + " non è chiusa.";
}

std::string already_paid_text(const std::string& prop, int year, int month, const Date& paid) {
    return "La liquidazione di " + prop + " per " + mm_yyyy(year, month) +
           " è già stata pagata il " + dmy(paid) + ".";
}

std::string reopen_paid_text(const std::string& prop, int year, int month, const Date& paid) {
    return already_paid_text(prop, year, month, paid) +
           " Una liquidazione pagata non può essere riaperta.";
}

std::string pay_before_close_text(const Date& closed) {
    return "La data di pagamento non può precedere la chiusura della liquidazione (" + dmy(closed) +
           ").";
}

std::string no_contract_text(const std::string& prop) {
    return "Nessun contratto proprietario per " + prop + ": la liquidazione non può essere chiusa.";
}

std::string out_of_range_text(const std::string& prop) {
    return "Importi fuori scala per " + prop +
           ": la liquidazione non torna al centesimo e non può essere chiusa. Controlla gli "
           "importi delle prenotazioni e delle spese del mese.";
}

std::string future_closing_text() {
    return "La data di chiusura non può essere successiva a oggi (" + dmy(today()) + ").";
}

std::string closing_stamp(const std::optional<Date>& on) {
    const std::string now = now_iso();
    if (!on) return now;
    if (*on > today()) throw SettlementError(future_closing_text());
    // The time of day stays: two months closed on one day keep their order.
    return iso_date(*on) + now.substr(std::min<std::size_t>(10, now.size()));
}

std::string month_not_ended_text(int year, int month) {
    return "Il mese " + mm_yyyy(year, month) + " non è ancora finito.";
}

std::string dates_to_correct_text(const std::string& prop, const std::vector<std::int64_t>& ids) {
    std::string list;
    for (std::size_t i = 0; i < ids.size() && i < 10; ++i)
        list += (i ? ", " : "") + std::to_string(ids[i]);
    list += ids.size() > 10 ? ", ..." : ".";
    return "Correggi prima le date di " + std::to_string(ids.size()) +
           (ids.size() == 1 ? " prenotazione di " : " prenotazioni di ") + prop + ": " + list;
}

bool month_closable(int year, int month, const Date& today) {
    const Date last{year, month, days_in_month(year, month)};
    return today >= last;
}

bool month_running(int year, int month, const Date& today) {
    return today.year == year && today.month == month;
}

std::vector<std::int64_t> bookings_with_bad_dates(const Snapshot& snap, std::int64_t pid, int year,
                                                  int month) {
    std::vector<std::int64_t> out;
    for (const BookingRec* b : filtered_bookings(snap, ResolvedPeriod(pid, year, month, year)))
        if (!b->availability_only && !has_nights(*b)) out.push_back(b->id);
    // An unreadable check-in is placed in every month and so is listed; a
    // readable one with a bad check-out only in its own month.
    std::sort(out.begin(), out.end());
    return out;
}

void close_settlements(Store& s, const std::vector<std::int64_t>& pids, int year, int month,
                       const std::optional<std::string>& now) {
    const std::string stamp = now ? *now : now_iso();
    std::string insert =
        "INSERT INTO owner_settlements (property_id, year, month, property_name, "
        "property_address, owner_name, fiscal_code, iban, payment_day, closed_at, paid_on";
    std::string marks = "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL";
    for (const char* c : SETTLEMENT_FIGURE_COLUMNS) {
        insert += std::string(", ") + c;
        marks += ", ?";
    }
    insert += ", withheld_rents, withheld, portal_rents, portal_withheld, to_transfer) VALUES (" +
              marks + ", ?, ?, ?, ?, ?)";
    s.transaction([&] {
        // Read inside the write transaction: the figures stored are those of
        // the state this transaction commits against.
        const Snapshot snap = Snapshot::load(s);
        const std::string manager = json_text(manager_json(snap.manager), -1);
        std::vector<Params> rows;
        std::vector<std::string> books_texts;
        rows.reserve(pids.size());
        std::set<std::int64_t> seen;
        for (std::int64_t pid : pids) {
            if (!seen.insert(pid).second) continue;
            const std::string* name = snap.property_name(pid);
            if (!name) throw SettlementError("Immobile non trovato: " + std::to_string(pid) + ".");
            const auto contract = contract_for_property(snap, pid);
            if (!contract) throw SettlementError(no_contract_text(*name));
            if (find_settlement(snap, pid, year, month))
                throw SettlementError(already_closed_text(*name, year, month));
            if (!month_closable(year, month, snap.today))
                throw SettlementError(month_not_ended_text(year, month));
            // A month recorded as closed on a past day had ended by then.
            if (const auto on = parse_date(std::string_view(stamp).substr(0, 10));
                on && *on < snap.today && !month_closable(year, month, *on))
                throw SettlementError("Il mese " + mm_yyyy(year, month) + " non era finito il " +
                                      dmy(*on) + ".");
            if (const auto bad = bookings_with_bad_dates(snap, pid, year, month); !bad.empty())
                throw SettlementError(dates_to_correct_text(*name, bad));
            const PeriodTotals t = current_totals(snap, pid, year, month);
            nlohmann::ordered_json books = nlohmann::ordered_json::array();
            // The rent each side collected; who collected it withholds.
            double rents = 0, portal_rents = 0;
            for (const BookingRec* b :
                 filtered_bookings(snap, ResolvedPeriod(pid, year, month, year))) {
                (b->portal_collected ? portal_rents : rents) +=
                    b->figures.gross - b->figures.city_tax;
                nlohmann::ordered_json j = nlohmann::ordered_json::object();
                j["id"] = b->id;
                j["checkin"] = b->checkin;
                j["checkout"] = b->checkout;
                j["guest"] = b->guest;
                j["platform"] = b->platform;
                j["figures"] = to_json(b->figures);
                j["rent_collected_by"] =
                    b->portal_collected ? COLLECTED_BY_PORTAL : COLLECTED_BY_MANAGER;
                books.push_back(std::move(j));
            }
            std::string address, owner = statement_owner(snap, pid);
            for (const Row& p : snap.properties)
                if (whole(p.get("id")) == pid) address = p.get("address").text();
            Params row{static_cast<long long>(pid),
                       year,
                       month,
                       *name,
                       address,
                       owner,
                       text_or_empty(contract, "fiscal_code"),
                       text_or_empty(contract, "iban"),
                       payment_day_of(*contract),
                       stamp};
            SettlementRec cash;
            cash.figures = figure_array(t);
            cash.withheld_rents = rents;
            cash.withheld = withholding_on(rents);
            cash.portal_rents = portal_rents;
            cash.portal_withheld = withholding_on(portal_rents);
            // Only the withholdings stay back from the owner; the rest of the
            // cedolare is the owner's to settle in the tax return.
            cash.to_transfer = t.final + t.cedolare - cash.withheld - cash.portal_withheld;
            // A month whose statement cannot add up to the cent is not closed.
            try {
                settlement_lines(t);
                settlement_cash_lines(cash);
            } catch (const CentsOverflow&) {
                throw SettlementError(out_of_range_text(*name));
            }
            for (double v : cash.figures) row.emplace_back(v);
            row.emplace_back(cash.withheld_rents);
            row.emplace_back(cash.withheld);
            row.emplace_back(cash.portal_rents);
            row.emplace_back(cash.portal_withheld);
            row.emplace_back(cash.to_transfer);
            rows.push_back(std::move(row));
            books_texts.push_back(json_text(books, -1));
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            s.run(insert, rows[i]);
            s.run(
                "INSERT INTO owner_settlement_documents (settlement_id, bookings_json, "
                "manager_json) VALUES (?, ?, ?)",
                {static_cast<long long>(s.last_insert_id()), books_texts[i], manager});
        }
    });
}

void pay_settlements(Store& s, const std::vector<std::int64_t>& pids, int year, int month,
                     const Date& paid) {
    s.transaction([&] {
        for (std::int64_t pid : pids) {
            const auto head = stored_head(s, pid, year, month);
            if (!head) throw SettlementError(not_closed_text(name_of(s, pid), year, month));
            if (auto was = parse_date(head->at(2)))
                throw SettlementError(already_paid_text(name_of(s, pid), year, month, *was));
            const auto closed = parse_date(std::string_view(head->at(1).text()).substr(0, 10));
            if (closed && paid < *closed) throw SettlementError(pay_before_close_text(*closed));
            s.run("UPDATE owner_settlements SET paid_on = ? WHERE id = ?",
                  {iso_date(paid), head->at(0)});
        }
    });
}

void pay_settlement(Store& s, std::int64_t pid, int year, int month, const Date& paid) {
    pay_settlements(s, {pid}, year, month, paid);
}

void reopen_settlements(Store& s, const std::vector<std::int64_t>& pids, int year, int month) {
    s.transaction([&] {
        for (std::int64_t pid : pids) {
            const auto head = stored_head(s, pid, year, month);
            if (!head) throw SettlementError(not_closed_text(name_of(s, pid), year, month));
            if (auto was = parse_date(head->at(2)))
                throw SettlementError(reopen_paid_text(name_of(s, pid), year, month, *was));
            s.run("DELETE FROM owner_settlement_documents WHERE settlement_id = ?", {head->at(0)});
            s.run("DELETE FROM owner_settlements WHERE id = ?", {head->at(0)});
        }
    });
}

void reopen_settlement(Store& s, std::int64_t pid, int year, int month) {
    reopen_settlements(s, {pid}, year, month);
}

nlohmann::ordered_json settlement_json(const Snapshot& snap, const SettlementRec& r) {
    const PeriodTotals stored = settlement_totals(r);
    const PeriodTotals now = current_totals(snap, r.property_id, r.year, r.month);
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["property"] = property_label(snap, r);
    j["owner"] = r.owner;
    j["fiscal_code"] = r.fiscal_code;
    j["year"] = r.year;
    j["month"] = r.month;
    j["closed_at"] = r.closed_at;
    j["paid_on"] = r.paid_on ? nlohmann::ordered_json(iso_date(*r.paid_on)) : nullptr;
    j["due_on"] = iso_date(settlement_due(r.year, r.month, r.payment_day));
    j["figures"] = to_json(stored);
    j["current"] = to_json(now);
    j["difference"] = now.final - stored.final;
    j["withheld"] = r.withheld;
    j["portal_withheld"] = r.portal_withheld;
    j["to_transfer"] = r.to_transfer;
    j["warning"] = nullptr;
    return j;
}

nlohmann::ordered_json settlement_json(const Snapshot& snap, const SettlementRec& r,
                                       ShortLetOwners& owners) {
    nlohmann::ordered_json j = settlement_json(snap, r);
    if (auto w = owners.warning(r.year, r.owner, r.fiscal_code)) j["warning"] = *w;
    return j;
}

std::string owner_key(const std::string& owner, const std::string& fiscal_code) {
    const std::string code = trim(fiscal_code);
    return code.empty() ? "name:" + trim(owner) : "cf:" + code;
}

std::optional<std::string> ShortLetOwners::warning(int year, const std::string& owner,
                                                   const std::string& fiscal_code) {
    if (year < SHORT_LET_BUSINESS_FROM) return std::nullopt;
    auto it = years_.find(year);
    if (it == years_.end()) {
        // Each apartment under its owner as its contract names them now; one
        // without a contract is let by nobody the manager settles with.
        std::map<std::int64_t, std::string> key_of;
        for (const Row& p : snap_.properties) {
            const std::int64_t pid = whole(p.get("id"));
            const auto contract = contract_for_property(snap_, pid);
            if (!contract) continue;
            key_of[pid] =
                owner_key(statement_owner(snap_, pid), text_or_empty(contract, "fiscal_code"));
        }
        std::map<std::string, std::set<std::int64_t>>& units = years_[year];
        for (const BookingRec& b : snap_.bookings) {
            if (b.cancelled || b.availability_only || !b.property_id || !b.checkin_date ||
                b.checkin_date->year != year)
                continue;
            auto k = key_of.find(*b.property_id);
            if (k != key_of.end()) units[k->second].insert(*b.property_id);
        }
        it = years_.find(year);
    }
    auto o = it->second.find(owner_key(owner, fiscal_code));
    if (o == it->second.end() || o->second.size() <= SHORT_LET_MAX_UNITS) return std::nullopt;
    return std::string(SHORT_LET_WARNING);
}

std::vector<const SettlementRec*> settlements_in_order(const Snapshot& snap,
                                                       std::optional<int> year) {
    std::vector<const SettlementRec*> out;
    for (const SettlementRec& r : snap.settlements)
        if (!year || r.year == *year) out.push_back(&r);
    std::stable_sort(out.begin(), out.end(), [&](const SettlementRec* a, const SettlementRec* b) {
        return std::tie(property_label(snap, *a), a->year, a->month) <
               std::tie(property_label(snap, *b), b->year, b->month);
    });
    return out;
}

Withholding withholding(const Snapshot& snap, int year) {
    Withholding w;
    std::map<int, WithholdingMonth> months;
    std::map<std::string, WithholdingOwner> owners;  // by key
    std::map<std::string, std::set<std::string>> apartments;
    ShortLetOwners short_let(snap);
    w.certification_due = due_working_day(Date{year + 1, 3, 16});
    // In apartment-name, year, month order: the sums add in one fixed order.
    for (const SettlementRec* r : settlements_in_order(snap, std::nullopt)) {
        if (!r->paid_on || r->paid_on->year != year) continue;
        const PeriodTotals t = settlement_totals(*r);
        WithholdingMonth& m = months[r->paid_on->month];
        m.year = year;
        m.month = r->paid_on->month;
        m.due = due_working_day(
            Date{m.month == 12 ? year + 1 : year, m.month == 12 ? 1 : m.month + 1, 16});
        ++m.settlements;
        m.withheld += r->withheld;
        m.portal_withheld += r->portal_withheld;

        const std::string code = trim(r->fiscal_code);
        const std::string key = owner_key(r->owner, r->fiscal_code);
        WithholdingOwner& o = owners[key];
        if (o.owner.empty()) o.owner = r->owner;
        if (o.fiscal_code.empty()) o.fiscal_code = code;
        apartments[key].insert(property_label(snap, *r));
        o.rents += r->withheld_rents;
        o.withheld += r->withheld;
        o.portal_rents += r->portal_rents;
        o.portal_withheld += r->portal_withheld;
        o.cedolare += t.cedolare;
        if (!o.warning) o.warning = short_let.warning(year, r->owner, r->fiscal_code);
    }
    for (auto& [k, m] : months) w.months.push_back(m);
    for (auto& [k, o] : owners) {
        o.apartments.assign(apartments[k].begin(), apartments[k].end());
        w.owners.push_back(std::move(o));
    }
    std::stable_sort(w.owners.begin(), w.owners.end(),
                     [](const WithholdingOwner& a, const WithholdingOwner& b) {
                         return std::tie(a.owner, a.fiscal_code) < std::tie(b.owner, b.fiscal_code);
                     });
    return w;
}

nlohmann::ordered_json to_json(const Withholding& w) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["months"] = nlohmann::ordered_json::array();
    for (const WithholdingMonth& m : w.months) {
        nlohmann::ordered_json x = nlohmann::ordered_json::object();
        x["month"] = std::to_string(m.year) + "-" + two(m.month);
        x["due_on"] = iso_date(m.due);
        x["settlements"] = m.settlements;
        x["withheld"] = m.withheld;
        x["portal_withheld"] = m.portal_withheld;
        j["months"].push_back(std::move(x));
    }
    j["owners"] = nlohmann::ordered_json::array();
    for (const WithholdingOwner& o : w.owners) {
        nlohmann::ordered_json x = nlohmann::ordered_json::object();
        x["owner"] = o.owner;
        x["fiscal_code"] = o.fiscal_code;
        x["apartments"] = o.apartments;
        x["rents"] = o.rents;
        x["withheld"] = o.withheld;
        x["portal_rents"] = o.portal_rents;
        x["portal_withheld"] = o.portal_withheld;
        x["cedolare"] = o.cedolare;
        x["warning"] = o.warning ? nlohmann::ordered_json(*o.warning) : nullptr;
        j["owners"].push_back(std::move(x));
    }
    j["certification_due_on"] = iso_date(w.certification_due);
    return j;
}

std::string f24_text(const WithholdingMonth& m) {
    return "F24 \u2014 codice tributo 1919 \u2014 entro il " + dmy(m.due);
}

const std::vector<std::string>& withholding_headers() {
    static const std::vector<std::string> h = {"Mese di pagamento", "Liquidazioni pagate",
                                               "Ritenuta trattenuta", "Versamento",
                                               "Ritenuta operata dal portale"};
    return h;
}

TextTable withholding_rows(const Withholding& w) {
    TextTable rows;
    for (const WithholdingMonth& m : w.months)
        rows.push_back({month_year_name(m.year, m.month), std::to_string(m.settlements),
                        euro(m.withheld), f24_text(m), euro(m.portal_withheld)});
    return rows;
}

std::optional<SettlementDetail> load_settlement_detail(Store& s, std::int64_t pid, int year,
                                                       int month) {
    std::optional<SettlementDetail> out;
    s.read_transaction([&] {
        std::vector<SettlementRec> heads;
        load_settlement_heads(s, heads);
        for (const SettlementRec& h : heads)
            if (h.property_id == pid && h.year == year && h.month == month) out.emplace().head = h;
        if (!out) return;
        auto r = s.one(
            "SELECT bookings_json, manager_json FROM owner_settlement_documents "
            "WHERE settlement_id = ?",
            {static_cast<long long>(out->head.id)});
        if (!r) return;
        const auto books = nlohmann::json::parse(r->at(0).text(), nullptr, false);
        if (books.is_array())
            for (const auto& b : books) {
                if (!b.is_object()) continue;
                SettlementBooking x;
                x.id = b.value("id", std::int64_t{0});
                x.checkin = b.value("checkin", std::string());
                x.checkout = b.value("checkout", std::string());
                x.guest = b.value("guest", std::string());
                x.platform = b.value("platform", std::string());
                if (b.contains("figures") && b["figures"].is_object()) {
                    x.gross = b["figures"].value("gross", 0.0);
                    x.net = b["figures"].value("net", 0.0);
                }
                out->bookings.push_back(std::move(x));
            }
        const auto m = nlohmann::json::parse(r->at(1).text(), nullptr, false);
        if (m.is_object()) {
            out->manager.name = m.value("name", std::string());
            out->manager.address = m.value("address", std::string());
            out->manager.tax_id = m.value("tax_id", std::string());
            out->manager.email = m.value("email", std::string());
            out->manager.phone = m.value("phone", std::string());
        }
    });
    return out;
}

namespace {

// The line that brings the lines, each to the cent, to total to the cent.
// Figures beyond the range of cents throw CentsOverflow.
void add_rounding(std::vector<std::pair<std::string, double>>& lines, double total) {
    std::int64_t sum = 0;
    for (const auto& [label, v] : lines) sum = add_cents(sum, checked_cents(v));
    if (const std::int64_t rest = sub_cents(checked_cents(total), sum); rest != 0)
        lines.emplace_back("Arrotondamenti", static_cast<double>(rest) / 100);
}

}  // namespace

std::vector<std::pair<std::string, double>> settlement_lines(const PeriodTotals& t) {
    // final = gross - city tax - commissions - cedolare - the whole fee -
    // cleaning - extras + the manager's expenses - the owner's expenses.
    std::vector<std::pair<std::string, double>> lines = {
        {"Incasso lordo", t.gross},
        {"Tassa di soggiorno", -t.city_tax},
        {"Commissioni piattaforme", -t.platform},
        {"Cedolare secca stimata", -t.cedolare},
        {"Compenso gestore", -t.pm},
        {"Pulizie", -t.cleaning},
        {"Extra", -t.extra},
        {"Spese sostenute dal gestore restituite", t.pm_expenses},
        {"Spese a carico del proprietario", -t.owner_expenses},
    };
    add_rounding(lines, t.final);
    return lines;
}

std::vector<std::pair<std::string, double>> settlement_cash_lines(const SettlementRec& r) {
    const PeriodTotals t = settlement_totals(r);
    std::vector<std::pair<std::string, double>> lines = {
        {"Netto proprietario", t.final},
        {"Cedolare secca stimata, a carico del proprietario", t.cedolare},
        {"Ritenuta d'acconto " + withholding_rate_text() + " trattenuta dal gestore (F24 1919)",
         -r.withheld},
        {"Ritenuta operata dal portale", -r.portal_withheld},
    };
    add_rounding(lines, r.to_transfer);
    lines.emplace_back("Importo da bonificare", r.to_transfer);
    return lines;
}

std::string cedolare_balance_text(const SettlementRec& r) {
    const double cedolare = settlement_totals(r).cedolare;
    const double already = r.withheld + r.portal_withheld;
    return "Cedolare secca stimata a carico del proprietario: " + euro(cedolare) +
           " — già trattenuti in acconto: " + euro(already) +
           " — differenza da regolare in dichiarazione: " + euro(cedolare - already);
}

namespace {

void add_cash_blocks(ReportDoc& doc, const SettlementRec& h) {
    doc.blocks.push_back(DocParagraph{ParagraphStyle::section, "Dal netto al bonifico"});
    DocTable cash{{"Voce", "Importo"}, {130, 48}, {}, {false, true}, true, true};
    const auto cash_lines = settlement_cash_lines(h);
    for (std::size_t i = 0; i < cash_lines.size(); ++i) {
        const auto& [label, v] = cash_lines[i];
        const bool signed_line = i > 0 && i + 1 < cash_lines.size();
        cash.rows.push_back({label, signed_line ? signed_euro(v) : euro(v)});
    }
    doc.blocks.push_back(std::move(cash));
    doc.blocks.push_back(DocSpacer{4});
    doc.blocks.push_back(DocParagraph{ParagraphStyle::body, cedolare_balance_text(h)});
}

}  // namespace

ReportDoc settlement_doc(const SettlementDetail& d) {
    const SettlementRec& h = d.head;
    const PeriodTotals t = settlement_totals(h);
    ReportDoc doc;
    doc.kind = "settlement";
    doc.orientation = PageOrientation::portrait;
    doc.band_title = d.manager.name;
    const auto closed = closing_date(h);
    const std::string closed_text = closed ? dmy(*closed) : h.closed_at;
    doc.footer = "Estratto della liquidazione chiusa il " + closed_text;

    // The letterhead.
    std::vector<std::string> head;
    if (!d.manager.name.empty()) head.push_back(d.manager.name);
    if (!d.manager.address.empty()) head.push_back(d.manager.address);
    if (!d.manager.tax_id.empty()) head.push_back("C.F./P.IVA " + d.manager.tax_id);
    std::string contact;
    if (!d.manager.email.empty()) contact = d.manager.email;
    if (!d.manager.phone.empty())
        contact += (contact.empty() ? "" : " \u2014 ") + std::string("Tel. ") + d.manager.phone;
    if (!contact.empty()) head.push_back(contact);
    for (const std::string& line : head)
        doc.blocks.push_back(DocParagraph{ParagraphStyle::letterhead, line});
    if (!head.empty()) doc.blocks.push_back(DocSpacer{10});

    doc.blocks.push_back(DocParagraph{ParagraphStyle::title, "Estratto conto proprietario"});
    doc.blocks.push_back(DocParagraph{
        ParagraphStyle::subtitle, h.property_name + " \u2014 " + month_year_name(h.year, h.month)});
    doc.blocks.push_back(
        DocTable{{"Proprietario", h.owner},
                 {45, 133},
                 {{"Codice fiscale", h.fiscal_code.empty() ? "-" : h.fiscal_code},
                  {"Immobile", h.property_name},
                  {"Indirizzo", h.property_address.empty() ? "-" : h.property_address},
                  {"Periodo", month_year_name(h.year, h.month)}},
                 {},
                 false});

    doc.blocks.push_back(DocParagraph{ParagraphStyle::section, "Prenotazioni del mese"});
    DocTable books{
        {"Check-in", "Check-out", "Ospite", "Piattaforma", "Lordo", "Netto proprietario"},
        {22, 22, 56, 30, 24, 24},
        {},
        {false, false, false, false, true, true},
        false};
    // A stay whose days do not read counts in every month (so the figures
    // hold it) but is no stay of this month: it is listed apart.
    DocTable to_fix = books;
    for (const SettlementBooking& b : d.bookings) {
        const auto in = parse_date(b.checkin), out = parse_date(b.checkout);
        DocTable& into = in && out && *out > *in ? books : to_fix;
        into.rows.push_back({shown_date(b.checkin), shown_date(b.checkout), b.guest, b.platform,
                             euro(b.gross), euro(b.net)});
    }
    if (books.rows.empty())
        books.rows.push_back({"-", "-", "Nessuna prenotazione nel mese", "-", "", ""});
    doc.blocks.push_back(std::move(books));
    if (!to_fix.rows.empty()) {
        doc.blocks.push_back(DocParagraph{ParagraphStyle::section, UNREADABLE_STAYS_HEADING});
        doc.blocks.push_back(std::move(to_fix));
    }

    doc.blocks.push_back(DocParagraph{ParagraphStyle::section, "Calcolo del netto"});
    DocTable calc{{"Voce", "Importo"}, {130, 48}, {}, {false, true}, true, true};
    for (const auto& [label, v] : settlement_lines(t)) calc.rows.push_back({label, signed_euro(v)});
    calc.rows.push_back({"Netto proprietario", euro(t.final)});
    doc.blocks.push_back(std::move(calc));

    // The cash: the statement's net is the owner's after the whole estimated
    // cedolare, but only the withholdings stay back from the transfer. A
    // month closed before they were kept prints as it was sent.
    if (h.kept_cash) add_cash_blocks(doc, h);

    doc.blocks.push_back(DocSpacer{12});
    const Date due = settlement_due(h.year, h.month, h.payment_day);
    doc.blocks.push_back(DocParagraph{
        ParagraphStyle::section,
        "Importo da bonificare: " + euro(std::max(0.0, h.to_transfer)) + " entro il " + dmy(due)});
    if (cents_sign(h.to_transfer) < 0)
        doc.blocks.push_back(DocParagraph{
            ParagraphStyle::body, "Saldo a carico del proprietario: " + euro(-h.to_transfer)});
    doc.blocks.push_back(DocParagraph{
        ParagraphStyle::body, "IBAN: " + (h.iban.empty() ? std::string("non indicato") : h.iban)});
    doc.blocks.push_back(
        DocParagraph{ParagraphStyle::body, "Liquidazione chiusa il " + closed_text});
    if (h.paid_on)
        doc.blocks.push_back(DocParagraph{ParagraphStyle::body, "Pagata il " + dmy(*h.paid_on)});
    return doc;
}

std::string settlement_file_name(std::int64_t pid, int year, int month) {
    return "estratto_" + std::to_string(pid) + "_" + std::to_string(year) + "-" + two(month) +
           ".pdf";
}

}  // namespace rr
