#include "model/report_docs.h"

#include <algorithm>

#include "base/names.h"
#include "base/numbers.h"
#include "base/text.h"
#include "model/booking_list.h"
#include "model/expense_records.h"
#include "model/occupancy.h"
#include "model/settings.h"

namespace rr {

namespace {

constexpr const char* DASH = " \u2014 ";

struct KindInfo {
    const char* kind;
    PageOrientation orientation;
    const char* file;
};

const std::vector<KindInfo>& kind_table() {
    static const std::vector<KindInfo> kinds = {
        {"dashboard", PageOrientation::portrait, "dashboard_generale.pdf"},
        {"bookings", PageOrientation::landscape, "prenotazioni.pdf"},
        {"expenses", PageOrientation::landscape, "spese.pdf"},
        {"pm", PageOrientation::landscape, "property_manager.pdf"},
        {"report", PageOrientation::portrait, "report_generale.pdf"},
        {"city_tax", PageOrientation::landscape, "tassa_soggiorno.pdf"},
        {"owner", PageOrientation::portrait, "rendiconto_proprietario.pdf"},
    };
    return kinds;
}

const KindInfo* find_kind(std::string_view kind) {
    for (const auto& k : kind_table())
        if (kind == k.kind) return &k;
    return nullptr;
}

ReportDoc start(std::string_view kind, const std::string& title, const std::string& subtitle) {
    ReportDoc d;
    d.kind = std::string(kind);
    d.orientation = pdf_orientation(kind);
    d.blocks.push_back(DocParagraph{ParagraphStyle::title, title});
    if (!subtitle.empty()) d.blocks.push_back(DocParagraph{ParagraphStyle::subtitle, subtitle});
    return d;
}

std::string name_or_empty(const std::string* imm) { return imm ? *imm : std::string(); }

std::string count(std::int64_t n) { return std::to_string(n); }

}  // namespace

const std::vector<std::string>& pdf_kinds() {
    static const std::vector<std::string> kinds = [] {
        std::vector<std::string> out;
        for (const auto& k : kind_table()) out.emplace_back(k.kind);
        return out;
    }();
    return kinds;
}

bool is_pdf_kind(std::string_view kind) { return find_kind(kind) != nullptr; }

PageOrientation pdf_orientation(std::string_view kind) {
    const KindInfo* k = find_kind(kind);
    return k ? k->orientation : PageOrientation::portrait;
}

std::string pdf_file_name(std::string_view kind) {
    const KindInfo* k = find_kind(kind);
    return k ? k->file : "report.pdf";
}

std::string pdf_done_text(const std::string& path) { return "PDF creato correttamente:\n" + path; }

std::string cannot_write_text(const std::string& path, const std::string& reason) {
    return "Impossibile scrivere il file:\n" + path + "\n\n" + reason;
}

const DocTable* ReportDoc::first_table() const {
    for (const auto& b : blocks)
        if (const auto* t = std::get_if<DocTable>(&b)) return t;
    return nullptr;
}

std::string period_subtitle(const PeriodFilter& f) {
    return f.property + DASH + "mese " + f.month + ", anno " + f.year;
}

ReportDoc dashboard_doc(const Snapshot& snap, const std::string& prop, const std::string& month,
                        const std::string& year, const std::string& label,
                        const TextTable& summary) {
    ReportDoc d = start("dashboard", "Dashboard gestionale", "Ambito: " + prop + DASH + label);
    const PeriodTotals t = totals(snap, PeriodFilter{prop, month, year});
    d.blocks.push_back(DocCards{{{"Incasso lordo", euro(t.gross)},
                                 {"Tassa soggiorno", euro(t.city_tax)},
                                 {"Compenso PM", euro(t.pm)},
                                 {"Netto stimato", euro(t.final)}}});
    DocCards nights;
    for (const OccupancyLine& l :
         occupancy_lines(occupancy(snap, PeriodFilter{prop, month, year}).total))
        nights.items.emplace_back(l.title, l.text);
    d.blocks.push_back(DocSpacer{6});
    d.blocks.push_back(std::move(nights));
    d.blocks.push_back(DocSpacer{12});
    d.blocks.push_back(DocTable{{"Voce", "Valore"}, {115, 45}, summary});
    return d;
}

ReportDoc bookings_doc(const Snapshot& snap, const PeriodFilter& f) {
    ReportDoc d = start("bookings", "Elenco prenotazioni", period_subtitle(f));
    DocTable t{{"Appartamento", "Piattaforma", "Ospite", "Check-in", "Check-out", "Lordo", "Tassa",
                "PM", "Netto"},
               {42, 24, 38, 22, 22, 22, 22, 22, 22},
               {}};
    const auto rows = filtered_bookings(snap, f);
    t.rows.reserve(rows.size() + 1);
    for (const BookingRec* b : rows) {
        const BookingFigures& x = b->figures;
        t.rows.push_back({name_or_empty(b->imm), b->platform, b->guest, b->checkin, b->checkout,
                          euro(x.gross), euro(x.city_tax), euro(x.pm), euro(x.net)});
    }
    // A totals line under the rows; a period without bookings has none.
    if (!rows.empty()) {
        const BookingListTotal sum = booking_list_total(rows);
        t.rows.push_back({TOTAL_LABEL, "", "", "", "", euro(sum.gross), euro(sum.city_tax),
                          euro(sum.pm), euro(sum.net)});
        t.bold_last = true;
    }
    d.blocks.push_back(std::move(t));
    return d;
}

std::vector<std::string> expense_pdf_texts(const ExpenseRec& e) {
    std::vector<std::string> out;
    out.reserve(EXPENSE_COLUMNS - 1);
    for (std::size_t c = 1; c < EXPENSE_COLUMNS; ++c) out.push_back(expense_cell_text(e, c));
    return out;
}

TextTable expense_list_rows(const Snapshot& snap, const std::string& prop) {
    TextTable out;
    for (const ExpenseRec* e : filtered_expense_rows(snap, PeriodFilter{prop, ALL_MONTHS, ""}))
        out.push_back(expense_pdf_texts(*e));
    return out;
}

double expense_rows_total(const TextTable& rows) {
    double total = 0;
    for (const auto& r : rows) {
        if (r.empty()) continue;
        std::string text = r.back();
        // The euro sign (three bytes) goes, then the blanks around.
        for (auto at = text.find("\u20ac"); at != std::string::npos; at = text.find("\u20ac"))
            text.erase(at, std::string_view("\u20ac").size());
        total += num(trim(text));
    }
    return total;
}

ReportDoc expenses_doc(const std::string& prop, const TextTable& rows) {
    ReportDoc d = start("expenses", "Registro spese", "Ambito: " + prop);
    d.blocks.push_back(
        DocTable{{"Immobile", "Data", "Categoria", "Descrizione", "A carico di", "Importo"},
                 {38, 23, 30, 90, 38, 28},
                 rows});
    d.blocks.push_back(DocSpacer{10});
    d.blocks.push_back(
        DocParagraph{ParagraphStyle::section, "Totale spese: " + euro(expense_rows_total(rows))});
    return d;
}

ReportDoc pm_doc(const PeriodFilter& f, const TextTable& rows,
                 const std::vector<std::string>& total) {
    ReportDoc d = start("pm", "Rendiconto Property Manager", period_subtitle(f));
    DocTable t{{"Appartamento", "Metodo", "Base", "Lordo", "Piattaforma", "Cedolare", "PM",
                "Pulizie", "Spese PM", "Netto PM", "Notti", "Occupazione"},
               {28, 21, 26, 24, 24, 24, 24, 24, 24, 24, 11, 22},
               rows};
    if (!total.empty() && !rows.empty()) {
        t.rows.push_back(total);
        t.bold_last = true;
    }
    d.blocks.push_back(std::move(t));
    return d;
}

ReportDoc report_doc(const Snapshot& snap, const PeriodFilter& f, const TextTable& rows) {
    ReportDoc d = start("report", "Report economico", period_subtitle(f));
    const PeriodTotals t = totals(snap, f);
    d.blocks.push_back(DocCards{{{"Lordo", euro(t.gross)},
                                 {"PM", euro(t.pm)},
                                 {"Spese proprietario", euro(t.owner_expenses)},
                                 {"Netto proprietario", euro(t.final)}}});
    d.blocks.push_back(DocSpacer{12});
    d.blocks.push_back(DocTable{{"Voce", "Valore"}, {115, 45}, rows});
    return d;
}

double city_tax_total(const std::vector<const BookingRec*>& rows) {
    double total = 0;
    for (const BookingRec* b : rows) total += b->figures.city_tax;
    return total;
}

ReportDoc city_tax_doc(const Snapshot& snap, const PeriodFilter& f) {
    ReportDoc d = start("city_tax", "Rendiconto tassa di soggiorno", period_subtitle(f));
    DocTable t{{"Appartamento", "Ospite", "Check-in", "Check-out", "Notti tass.", "Soggetti",
                "Esenti", "Tariffa", "Tassa"},
               {42, 42, 24, 24, 24, 22, 20, 25, 25},
               {}};
    const auto rows = filtered_bookings(snap, f);
    t.rows.reserve(rows.size());
    for (const BookingRec* b : rows) {
        const BookingFigures& x = b->figures;
        const Settings& st = snap.settings(b->property_id);
        t.rows.push_back({name_or_empty(b->imm), b->guest, b->checkin, b->checkout,
                          count(x.taxable_nights), count(x.taxable_guests), count(x.exempt_guests),
                          euro(st.city_tax_pppn), euro(x.city_tax)});
    }
    d.blocks.push_back(std::move(t));
    d.blocks.push_back(DocSpacer{10});
    d.blocks.push_back(DocParagraph{ParagraphStyle::section,
                                    "Totale tassa di soggiorno: " + euro(city_tax_total(rows))});
    return d;
}

std::vector<std::string> owner_statement_choices(const Snapshot& snap) {
    std::vector<std::string> out;
    for (const Row& r : snap.properties) {
        std::string n = r.get("name").text();
        if (!n.empty() && prop_id(snap.prop_map, n) &&
            std::find(out.begin(), out.end(), n) == out.end())
            out.push_back(std::move(n));
    }
    return out;
}

std::optional<std::string> owner_apartment(const Snapshot& snap, const std::string& choice,
                                           const std::string& fallback) {
    const std::string& name = (choice.empty() || choice == ALL) ? fallback : choice;
    if (name.empty() || !prop_id(snap.prop_map, name)) return std::nullopt;
    return name;
}

std::string statement_owner(const Snapshot& snap, std::optional<std::int64_t> pid) {
    std::string owner;
    if (const auto contract = contract_for_property(snap, pid))
        owner = contract->get("owner_name").text();
    if (owner.empty() && pid)
        for (const Row& r : snap.properties)
            if (r.get("id") == Value(static_cast<long long>(*pid))) owner = r.get("owner").text();
    if (owner.empty()) owner = "Non indicato";
    return owner;
}

ReportDoc owner_doc(const Snapshot& snap, const std::string& prop, const std::string& month,
                    const std::string& year) {
    const auto pid = prop_id(snap.prop_map, prop);
    const auto contract = contract_for_property(snap, pid);
    const Settings& st = snap.settings(pid);
    Row property;
    for (const Row& r : snap.properties)
        if (pid && r.get("id") == Value(static_cast<long long>(*pid))) property = r;
    const PeriodFilter f{prop, month, year};
    const PeriodTotals t = totals(snap, f);
    const auto expenses = filtered_expense_rows(snap, f);

    ReportDoc d = start("owner", "Rendiconto mensile proprietario",
                        prop + DASH + "periodo: mese " + month + ", anno " + year);

    auto stored = [&](const char* column) {
        return contract ? contract->get(column).text() : std::string();
    };
    const std::string owner = statement_owner(snap, pid);
    const std::string period =
        contract ? stored("start_date") + " / " + stored("end_date") : std::string("- / -");
    std::string day = stored("payment_day");
    if (day.empty()) day = "10";

    d.blocks.push_back(DocTable{{"Dati contratto", "Valore"},
                                {55, 105},
                                {{"Proprietario", owner},
                                 {"Immobile", prop},
                                 {"Indirizzo", property.get("address").text()},
                                 {"Periodo contratto", period},
                                 {"Metodo PM", std::string(st.pm_mode.label())},
                                 {"Base percentuale", std::string(st.pm_basis.label())},
                                 {"IBAN proprietario", stored("iban")},
                                 {"Giorno pagamento", day}}});
    d.blocks.push_back(DocSpacer{12});
    d.blocks.push_back(DocCards{{{"Incasso lordo", euro(t.gross)},
                                 {"PM + pulizie", euro(t.pm_clean)},
                                 {"Totale spese", euro(t.expenses)},
                                 {"Netto proprietario", euro(t.final)}}});
    d.blocks.push_back(DocSpacer{12});
    d.blocks.push_back(DocTable{{"Voce", "Importo"},
                                {105, 55},
                                {{"Incasso lordo", euro(t.gross)},
                                 {"Tassa di soggiorno", euro(t.city_tax)},
                                 {"Commissioni piattaforme", euro(t.platform)},
                                 {"Cedolare secca", euro(t.cedolare)},
                                 {"PM percentuale", euro(t.pm_percentage)},
                                 {"PM fisso per prenotazione", euro(t.pm_booking_fixed)},
                                 {"PM fisso mensile", euro(t.pm_monthly_fixed)},
                                 {"Compenso PM complessivo", euro(t.pm)},
                                 {"Pulizie", euro(t.cleaning)},
                                 {"PM + pulizie lordo", euro(t.pm_clean_gross)},
                                 {"Spese a carico proprietario", euro(t.owner_expenses)},
                                 {"Spese a carico PM", euro(t.pm_expenses)},
                                 {"PM + pulizie netto spese PM", euro(t.pm_clean)},
                                 {"Totale spese considerate", euro(t.expenses)},
                                 {"Riduzione percentuale PM", euro(t.pm_percentage_reduction)},
                                 {"Netto finale PM", euro(t.pm_final)},
                                 {"Netto finale proprietario", euro(t.final)}}});
    if (!expenses.empty()) {
        d.blocks.push_back(DocSpacer{12});
        d.blocks.push_back(DocParagraph{ParagraphStyle::section, "Dettaglio spese"});
        DocTable x{{"Data", "Categoria", "Descrizione", "A carico di", "Importo"},
                   {24, 34, 62, 38, 28},
                   {}};
        for (const ExpenseRec* e : expenses)
            x.rows.push_back({e->date, e->category, e->description, charged_label(e->charged_to),
                              euro(e->amount)});
        d.blocks.push_back(std::move(x));
    }
    return d;
}

std::optional<ReportDoc> export_doc(const Snapshot& snap, const ExportRequest& r) {
    const PeriodFilter& f = r.filter;
    if (r.kind == "dashboard")
        return dashboard_doc(snap, f.property, f.month, f.year, r.label, r.rows);
    if (r.kind == "bookings") return bookings_doc(snap, f);
    if (r.kind == "expenses") return expenses_doc(f.property, r.rows);
    if (r.kind == "pm") return pm_doc(f, r.rows, r.total);
    if (r.kind == "report") return report_doc(snap, f, r.rows);
    if (r.kind == "city_tax") return city_tax_doc(snap, f);
    if (r.kind == "owner") {
        const auto prop = owner_apartment(snap, f.property, r.fallback_property);
        if (!prop) return std::nullopt;
        return owner_doc(snap, *prop, f.month, f.year);
    }
    // No button passes another kind: an empty portrait document.
    ReportDoc d;
    d.kind = r.kind;
    d.orientation = pdf_orientation(r.kind);
    return d;
}

}  // namespace rr
