#include "model/expense_records.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/names.h"
#include "base/numbers.h"
#include "base/text.h"
#include "model/form_guards.h"
#include "model/settings.h"
#include "store/bin.h"
#include "store/store.h"

namespace rr {

namespace {

Notice warning(const char* title, std::string text) {
    return {Notice::Kind::warning, title, std::move(text)};
}

Notice information(std::string text) {
    return {Notice::Kind::information, EXPENSES_TITLE, std::move(text)};
}

Notice error(std::string text) { return {Notice::Kind::error, EXPENSES_TITLE, std::move(text)}; }

Value id_value(std::optional<std::int64_t> id) {
    return id ? Value(static_cast<long long>(*id)) : Value();
}

// "2025-03-07" as 07/03/2025.
std::string dmy(const std::string& iso) {
    auto d = parse_date(iso);
    if (!d) return iso;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d->day, d->month, d->year);
    return buf;
}

std::string lines_dmy(const std::vector<std::string>& dates) {
    std::string out;
    for (const std::string& d : dates) {
        if (!out.empty()) out += '\n';
        out += dmy(d);
    }
    return out;
}

void insert_expense(Store& s, const ExpenseEntry& e, const std::string& date) {
    s.run(
        "INSERT INTO expenses (property_id, date, category, description, amount, charged_to) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {id_value(e.property_id), date, e.category, e.description, e.amount, e.charged_to});
}

// The same apartment (both general, or the same id) and the same texts and
// amount: the test for an occurrence that is there already.
constexpr const char* SAME_EXPENSE =
    "property_id IS ? AND category = ? AND description = ? AND amount = ? AND charged_to = ?";

Params same_params(const ExpenseEntry& e) {
    return {id_value(e.property_id), e.category, e.description, e.amount, e.charged_to};
}

ExpenseSaveOutcome add_expenses(Store& s, const ExpenseEntry& e) {
    std::int64_t before = 0;
    try {
        s.transaction([&] {
            before = whole(s.one("SELECT coalesce(max(id), 0) FROM expenses")->at(0));
            for (const std::string& d : e.dates) insert_expense(s, e, d);
        });
    } catch (const std::exception& ex) {
        return {
            false, false,
            error(std::string("Non è stato possibile salvare le spese ripetute.\n\n") + ex.what())};
    }

    // Only the rows of this entry count: an identical expense stored earlier
    // must not hide a row that was not written.
    std::string sql = std::string("SELECT count(*) FROM expenses WHERE id > ? AND ") +
                      SAME_EXPENSE + " AND date IN (";
    Params params{Value(static_cast<long long>(before))};
    for (const Value& v : same_params(e)) params.push_back(v);
    for (std::size_t i = 0; i < e.dates.size(); ++i) {
        sql += i ? ", ?" : "?";
        params.emplace_back(e.dates[i]);
    }
    sql += ")";
    const std::int64_t count = whole(s.one(sql, params)->at(0));
    const auto requested = static_cast<std::int64_t>(e.dates.size());
    if (count < requested)
        return {false, true,
                error("Salvataggio incompleto: create " + std::to_string(count) + " spese su " +
                      std::to_string(requested) + " richieste.")};
    if (requested > 1)
        return {true, true,
                information("Create correttamente " + std::to_string(count) +
                            " spese nei mesi selezionati.\n\n" + lines_dmy(e.dates))};
    return {true, true, information("Spesa aggiunta correttamente.")};
}

ExpenseSaveOutcome edit_expense(Store& s, std::int64_t id, const ExpenseEntry& e) {
    bool gone = false;
    std::vector<std::string> created;
    int skipped = 0;
    s.transaction([&] {
        auto stored = s.one("SELECT date FROM expenses WHERE id = ?", {static_cast<long long>(id)});
        if (!stored) {
            gone = true;
            return;
        }
        // The edited expense stays in its own month when that month is chosen.
        const std::string month = stored->get("date").text().substr(0, 7);
        std::string target = e.dates.front();
        if (!month.empty()) {
            auto own = std::find_if(e.dates.begin(), e.dates.end(),
                                    [&](const std::string& d) { return d.substr(0, 7) == month; });
            if (own != e.dates.end()) target = *own;
        }
        s.run(
            "UPDATE expenses SET property_id = ?, date = ?, category = ?, description = ?, "
            "amount = ?, charged_to = ? WHERE id = ?",
            {id_value(e.property_id), target, e.category, e.description, e.amount, e.charged_to,
             static_cast<long long>(id)});
        for (const std::string& d : e.dates) {
            if (d == target) continue;
            Params params{static_cast<long long>(id), d};
            for (const Value& v : same_params(e)) params.push_back(v);
            if (s.one(std::string("SELECT 1 FROM expenses WHERE id <> ? AND date = ? AND ") +
                          SAME_EXPENSE + " LIMIT 1",
                      params)) {
                ++skipped;
                continue;
            }
            insert_expense(s, e, d);
            created.push_back(d);
        }
    });
    if (gone)
        return {false, true, warning(EDIT_EXPENSE_TITLE, "La spesa selezionata non esiste più.")};

    std::string text = "Spesa modificata correttamente.";
    if (!created.empty()) {
        text += "\n\nCreate anche " + std::to_string(created.size()) + " nuove occorrenze:\n" +
                lines_dmy(created);
        if (skipped)
            text += "\n\n" + std::to_string(skipped) +
                    " occorrenze già esistenti non sono state duplicate.";
    } else if (skipped) {
        text += "\n\n" + std::to_string(skipped) +
                " occorrenze selezionate esistevano già e non sono state duplicate.";
    }
    return {true, true, information(std::move(text))};
}

}  // namespace

ExpenseFormTexts default_expense_form(const Date& today) {
    ExpenseFormTexts f;
    f.date = iso_date(today);
    return f;
}

bool charged_to_pm(std::string_view charged_to) { return ascii_lower(charged_to) == "pm"; }

const char* charged_label(std::string_view charged_to) {
    return charged_to_pm(charged_to) ? PM_LABEL : OWNER_LABEL;
}

std::string month_key(int year, int month) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d", year, month);
    return buf;
}

std::optional<std::pair<int, int>> read_month_key(std::string_view key) {
    if (key.size() != 7 || key[4] != '-') return std::nullopt;
    for (std::size_t i : {0, 1, 2, 3, 5, 6})
        if (key[i] < '0' || key[i] > '9') return std::nullopt;
    int year = (key[0] - '0') * 1000 + (key[1] - '0') * 100 + (key[2] - '0') * 10 + (key[3] - '0');
    int month = (key[5] - '0') * 10 + (key[6] - '0');
    if (year < 1 || month < 1 || month > 12) return std::nullopt;
    return std::pair{year, month};
}

std::string repeat_label(const std::vector<std::string>& keys) {
    std::string months;
    for (const std::string& k : keys) {
        if (!months.empty()) months += ", ";
        months += k.size() == 7 ? k.substr(5, 2) + "/" + k.substr(0, 4) : k;
    }
    return "Ripetizione impostata su " + std::to_string(keys.size()) + " mesi: " + months;
}

MonthChoice month_dialog_start(std::string_view date_field,
                               const std::vector<std::string>& repeat_months, const Date& today) {
    const Date base = parse_date(date_field).value_or(today);
    MonthChoice c;
    c.year = std::to_string(base.year);
    for (int m = 1; m <= 12; ++m) {
        const std::string key = month_key(base.year, m);
        c.ticked[static_cast<std::size_t>(m - 1)] =
            repeat_months.empty()
                ? m == base.month
                : std::find(repeat_months.begin(), repeat_months.end(), key) != repeat_months.end();
    }
    return c;
}

std::variant<std::vector<std::string>, Notice> confirm_months(const MonthChoice& c) {
    // Calendar dates have years 1 to 9999 only.
    auto year = reads_whole(c.year);
    if (!year || *year < 1 || *year > 9999)
        return warning(REPEAT_TITLE, "Inserisci un anno valido.");
    std::vector<std::string> keys;
    for (int m = 1; m <= 12; ++m)
        if (c.ticked[static_cast<std::size_t>(m - 1)])
            keys.push_back(month_key(static_cast<int>(*year), m));
    if (keys.empty()) return warning(REPEAT_TITLE, "Seleziona almeno un mese.");
    return keys;
}

std::vector<std::string> expense_dates(std::string_view date_field,
                                       const std::vector<std::string>& repeat_months) {
    auto base = parse_date(date_field);
    if (!base) return {};
    if (repeat_months.empty()) return {iso_date(*base)};
    std::vector<std::string> out;
    for (const std::string& key : repeat_months) {
        auto ym = read_month_key(key);
        if (!ym) continue;
        auto [y, m] = *ym;
        out.push_back(iso_date(Date{y, m, std::min(base->day, days_in_month(y, m))}));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::variant<ExpenseEntry, Notice> read_expense_form(
    const ExpenseFormTexts& f, std::optional<std::int64_t> property_id,
    const std::vector<std::string>& repeat_months) {
    ExpenseEntry e;
    e.property_id = property_id;
    e.charged_to = f.charged == PM_LABEL ? "pm" : "owner";
    if (e.charged_to == "pm" && !property_id)
        return warning(EXPENSES_TITLE,
                       "Per una spesa a carico del Property Manager seleziona l'immobile, così il "
                       "software può applicare la percentuale PM corretta.");
    std::optional<double> amount = typed_amount(f.amount);
    if (!amount) return warning(EXPENSES_TITLE, invalid_amount_text("Importo"));
    e.amount = *amount;
    if (!(e.amount > 0)) return warning(EXPENSES_TITLE, "Inserisci un importo maggiore di zero.");
    e.dates = expense_dates(f.date, repeat_months);
    if (e.dates.empty())
        return warning(EXPENSES_TITLE, "Inserisci una data valida nel formato AAAA-MM-GG.");
    e.category = trim(f.category);
    e.description = trim(f.description);
    return e;
}

ExpenseSaveOutcome save_expense(Store& s, const ExpenseFormTexts& f,
                                std::optional<std::int64_t> property_id,
                                const std::vector<std::string>& repeat_months,
                                std::optional<std::int64_t> edit_id) {
    auto read = read_expense_form(f, property_id, repeat_months);
    if (auto* n = std::get_if<Notice>(&read)) return {false, false, *n};
    const ExpenseEntry& e = std::get<ExpenseEntry>(read);
    return edit_id ? edit_expense(s, *edit_id, e) : add_expenses(s, e);
}

std::vector<MonthTouched> expense_delete_touches(Store& s, std::int64_t id) {
    auto r =
        s.one("SELECT property_id, date FROM expenses WHERE id = ?", {static_cast<long long>(id)});
    if (!r) return {};
    return {{reads_whole(r->at(0)), r->at(1).text()}};
}

std::vector<MonthTouched> expense_save_touches(Store& s, const ExpenseFormTexts& f,
                                               std::optional<std::int64_t> property_id,
                                               const std::vector<std::string>& repeat_months,
                                               std::optional<std::int64_t> edit_id) {
    auto read = read_expense_form(f, property_id, repeat_months);
    const ExpenseEntry* e = std::get_if<ExpenseEntry>(&read);
    if (!e) return {};
    std::vector<MonthTouched> out;
    for (const std::string& d : e->dates) out.push_back({e->property_id, d});
    if (edit_id)
        for (MonthTouched& old : expense_delete_touches(s, *edit_id)) out.push_back(std::move(old));
    return out;
}

std::optional<ExpenseFormTexts> expense_form_texts(Store& s, std::int64_t id) {
    auto r = s.one(
        "SELECT e.*, p.name AS imm FROM expenses e LEFT JOIN properties p ON p.id = "
        "e.property_id WHERE e.id = ?",
        {static_cast<long long>(id)});
    if (!r) return std::nullopt;
    ExpenseFormTexts f;
    const Value& imm = r->get("imm");
    const Value& pid = r->get("property_id");
    auto shown = imm.is_null() ? std::nullopt : shown_property_name(s, whole(pid));
    f.property = imm.is_null() ? GENERAL : shown ? *shown : imm.text();
    f.date = r->get("date").text();
    f.category = r->get("category").text();
    f.description = r->get("description").text();
    f.amount = form_amount(r->get("amount"));
    const Value& charged = r->get("charged_to");
    f.charged = charged_label(charged.is_null() ? "owner" : charged.text());
    return f;
}

void delete_expense(Store& s, std::int64_t id) {
    const Value key(static_cast<long long>(id));
    s.transaction([&] {
        BinKeeper(s, BinKind::expense).keep(key, now_iso());
        s.run("DELETE FROM expenses WHERE id = ?", {key});
    });
}

const std::array<ExpenseColumn, EXPENSE_COLUMNS>& expense_columns() {
    static const std::array<ExpenseColumn, EXPENSE_COLUMNS> cols{{
        {"id", "ID", 45},
        {"imm", "Immobile", 165},
        {"date", "Data", 85},
        {"cat", "Categoria", 130},
        {"desc", "Descrizione", 360},
        {"charged", "A carico di", 135},
        {"amount", "Importo", 105},
    }};
    return cols;
}

std::string expense_cell_text(const ExpenseRec& e, std::size_t column) {
    switch (column) {
        case 0:
            return std::to_string(e.id);
        case 1:
            return e.imm ? std::string(*e.imm) : std::string(GENERAL);
        case 2:
            return e.date;
        case 3:
            return e.category;
        case 4:
            return e.description;
        case 5:
            return e.by_pm ? PM_LABEL : OWNER_LABEL;
        case 6:
            return euro(e.amount);
        default:
            return {};
    }
}

bool expense_text_column(std::size_t col) { return col == 1 || col == 3 || col == 4; }

std::array<std::vector<std::string>, EXPENSE_COLUMNS> expense_widest_texts(
    const std::vector<const ExpenseRec*>& rows, std::size_t per_text_column) {
    std::array<std::vector<std::string>, EXPENSE_COLUMNS> out;
    if (rows.empty() || per_text_column == 0) return out;
    constexpr std::size_t TEXTS[] = {1, 2, 3, 4};  // apartment, date, category, description
    std::vector<std::string> longest[4];
    std::int64_t max_id = 0;
    bool negative_id = false;
    double max_abs = 0, min_value = 0;
    bool owner = false, pm = false;
    const std::string general = GENERAL;
    auto keep = [per_text_column](std::vector<std::string>& top, const std::string& t) {
        if (top.size() == per_text_column && t.size() <= top.back().size()) return;
        auto at = std::find_if(top.begin(), top.end(),
                               [&](const std::string& x) { return x.size() < t.size(); });
        top.insert(at, t);
        if (top.size() > per_text_column) top.pop_back();
    };
    for (const ExpenseRec* r : rows) {
        const ExpenseRec& e = *r;
        max_id = std::max(max_id, e.id < 0 ? -e.id : e.id);
        negative_id = negative_id || e.id < 0;
        max_abs = std::max(max_abs, std::fabs(e.amount));
        min_value = std::min(min_value, e.amount);
        (e.by_pm ? pm : owner) = true;
        keep(longest[0], e.imm ? *e.imm : general);
        keep(longest[1], e.date);
        keep(longest[2], e.category);
        keep(longest[3], e.description);
    }
    out[0].push_back(std::to_string(negative_id ? -max_id : max_id));
    for (std::size_t i = 0; i < 4; ++i) out[TEXTS[i]] = std::move(longest[i]);
    if (owner) out[5].push_back(OWNER_LABEL);
    if (pm) out[5].push_back(PM_LABEL);
    out[6].push_back(euro(min_value < 0 ? -max_abs : max_abs));
    return out;
}

}  // namespace rr
