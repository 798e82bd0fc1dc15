#include "model/contract_records.h"

#include <stdexcept>

#include "base/dates.h"
#include "base/numbers.h"
#include "base/text.h"
#include "store/bin.h"
#include "store/store.h"

namespace rr {

namespace {

using Member = std::string ContractFields::*;

struct FieldMember {
    const char* key;
    Member member;
};

const FieldMember MEMBERS[] = {
    {"owner_name", &ContractFields::owner_name},
    {"fiscal_code", &ContractFields::fiscal_code},
    {"vat_number", &ContractFields::vat_number},
    {"address", &ContractFields::address},
    {"email", &ContractFields::email},
    {"phone", &ContractFields::phone},
    {"iban", &ContractFields::iban},
    {"payment_day", &ContractFields::payment_day},
    {"start_date", &ContractFields::start_date},
    {"end_date", &ContractFields::end_date},
    {"notes", &ContractFields::notes},
};

// Stored values as form texts: nothing shows for empty or 0.
std::string form_text(const Value& v) {
    if (v.is_null()) return {};
    if (v.is_number() && num(v) == 0) return {};
    return v.text();
}

Notice warn(const char* text) { return {Notice::Kind::warning, CONTRACTS_TITLE, text}; }

// A date field that is empty or a readable date.
bool date_ok(const std::string& trimmed) {
    return trimmed.empty() || parse_date(trimmed).has_value();
}

}  // namespace

const std::vector<std::string>& ContractFields::keys() {
    static const std::vector<std::string> k = [] {
        std::vector<std::string> out;
        for (const FieldMember& m : MEMBERS) out.emplace_back(m.key);
        return out;
    }();
    return k;
}

std::string& ContractFields::operator[](std::string_view key) {
    for (const FieldMember& m : MEMBERS)
        if (key == m.key) return this->*m.member;
    throw std::out_of_range("no contract field " + std::string(key));
}

const std::string& ContractFields::operator[](std::string_view key) const {
    return const_cast<ContractFields&>(*this)[key];
}

std::int64_t payment_day_of(std::string_view text) {
    const std::int64_t day = whole(text);
    return day == 0 ? 10 : day;
}

std::optional<ContractFields> load_contract(Store& s, std::optional<std::int64_t> pid) {
    if (!pid) return std::nullopt;
    std::optional<Row> contract, property;
    s.read_transaction([&] {
        contract = s.one("SELECT * FROM owner_contracts WHERE property_id = ?", {*pid});
        property = s.one("SELECT owner FROM properties WHERE id = ?", {*pid});
    });
    ContractFields f;
    if (contract) {
        for (const std::string& k : ContractFields::keys()) f[k] = form_text(contract->get(k));
    } else if (property) {
        f.owner_name = property->get("owner").text();
    }
    return f;
}

ContractOutcome save_contract(Store& s, std::optional<std::int64_t> pid, const ContractFields& f) {
    ContractOutcome out;
    if (!pid) {
        out.notice = warn("Seleziona un appartamento");
        return out;
    }
    ContractFields t;
    for (const std::string& k : ContractFields::keys()) t[k] = trim(f[k]);
    if (!date_ok(t.start_date)) {
        out.notice = warn("Data inizio non valida");
        return out;
    }
    if (!date_ok(t.end_date)) {
        out.notice = warn("Data fine non valida");
        return out;
    }
    s.run(
        "INSERT INTO owner_contracts (property_id, owner_name, fiscal_code, vat_number, address, "
        "email, phone, iban, payment_day, start_date, end_date, notes, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT(property_id) DO UPDATE SET owner_name = excluded.owner_name, "
        "fiscal_code = excluded.fiscal_code, vat_number = excluded.vat_number, "
        "address = excluded.address, email = excluded.email, phone = excluded.phone, "
        "iban = excluded.iban, payment_day = excluded.payment_day, "
        "start_date = excluded.start_date, end_date = excluded.end_date, notes = excluded.notes, "
        "updated_at = excluded.updated_at",
        {*pid, t.owner_name, t.fiscal_code, t.vat_number, t.address, t.email, t.phone, t.iban,
         payment_day_of(f.payment_day), t.start_date, t.end_date, t.notes, now_iso()});
    out.written = true;
    out.notice = {Notice::Kind::information, CONTRACTS_TITLE, "Contratto salvato"};
    return out;
}

void delete_contract(Store& s, std::int64_t pid) {
    const Value key(static_cast<long long>(pid));
    s.transaction([&] {
        BinKeeper(s, BinKind::contract).keep(key, now_iso());
        s.run("DELETE FROM owner_contracts WHERE property_id = ?", {key});
    });
}

const std::vector<ContractColumnSpec>& contract_columns() {
    static const std::vector<ContractColumnSpec> cols = {
        {ContractColumn::property, "Appartamento", 220},
        {ContractColumn::owner, "Proprietario", 220},
        {ContractColumn::period, "Durata contratto", 230},
        {ContractColumn::payment, "Pagamento", 130},
        {ContractColumn::iban, "IBAN", 300},
    };
    return cols;
}

std::string contract_cell(const Row& property, const Row* contract, ContractColumn col) {
    auto stored = [&](const char* column) {
        return contract ? contract->get(column).text() : std::string();
    };
    switch (col) {
        case ContractColumn::property:
            return property.get("name").text();
        case ContractColumn::owner: {
            std::string owner = stored("owner_name");
            return owner.empty() ? property.get("name").text() : owner;
        }
        case ContractColumn::period: {
            auto or_dash = [](std::string d) { return d.empty() ? std::string("-") : d; };
            return or_dash(stored("start_date")) + " / " + or_dash(stored("end_date"));
        }
        case ContractColumn::payment: {
            const Value none;
            const Value& day = contract ? contract->get("payment_day") : none;
            std::string text = day.text();
            if (text.empty() || (day.is_number() && num(day) == 0)) text = "10";
            return "Giorno " + text;
        }
        case ContractColumn::iban:
            return stored("iban");
    }
    return {};
}

}  // namespace rr
