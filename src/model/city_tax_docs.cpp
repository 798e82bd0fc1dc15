#include "model/city_tax_docs.h"

#include <algorithm>
#include <cstdio>

#include "base/numbers.h"
#include "base/text.h"

namespace rr {

namespace {

std::string day_text(const Date& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.day, d.month, d.year);
    return buf;
}

std::string day_text(const std::string& iso) {
    auto d = parse_date(iso);
    return d ? day_text(*d) : iso;
}

std::string count(std::int64_t n) { return std::to_string(n); }

std::string file_safe(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 ||
            std::string_view("<>:\"/\\|?* ").find(static_cast<char>(c)) != std::string_view::npos)
            out += '_';
        else
            out += static_cast<char>(c);
    }
    return out.empty() ? std::string("_") : out;
}

ReportDoc start(const std::string& kind, const std::string& title, const std::string& subtitle) {
    ReportDoc d;
    d.kind = kind;
    d.orientation = PageOrientation::landscape;
    d.blocks.push_back(DocParagraph{ParagraphStyle::title, title});
    if (!subtitle.empty()) d.blocks.push_back(DocParagraph{ParagraphStyle::subtitle, subtitle});
    return d;
}

std::vector<std::string> headings(const std::vector<TableColumn>& cols) {
    std::vector<std::string> h;
    for (const TableColumn& c : cols) h.emplace_back(c.heading);
    return h;
}

std::vector<bool> rights(const std::vector<TableColumn>& cols) {
    std::vector<bool> r;
    for (const TableColumn& c : cols) r.push_back(c.right);
    return r;
}

const char* quarter_months(int q) {
    static const char* names[] = {"gennaio – marzo", "aprile – giugno", "luglio – settembre",
                                  "ottobre – dicembre"};
    return q >= 1 && q <= 4 ? names[q - 1] : "";
}

}  // namespace

const std::vector<TableColumn>& city_tax_period_columns() {
    static const std::vector<TableColumn> cols = {
        {"Periodo", 150, false},
        {"Dal", 90, false},
        {"Al", 90, false},
        {"Presenze paganti", 120, true},
        {"Presenze esenti", 110, true},
        {"Presenze portale", 120, true},
        {"Imposta dovuta", 110, true},
        {"Riscossa gestore", 120, true},
        {"Riscossa portale", 120, true},
        {"Versato", 100, true},
        {"Saldo da versare", 120, true},
        {"Scadenza", 90, false},
        {"Stato", 120, false},
    };
    return cols;
}

std::string period_state(const PeriodReturn& p, const Date& today) {
    const double balance = cents(p.balance());
    if (balance < 0) return "Versato in eccesso";
    if (balance == 0) return cents(p.tax_manager) == 0 ? "Nulla da versare" : "Saldato";
    return p.overdue(today) ? "Scaduto" : "Da versare";
}

TextTable city_tax_period_rows(const CityTaxReturn& r, const Date& today) {
    TextTable rows;
    for (const PeriodReturn& p : r.periods)
        rows.push_back({period_title(r.terms.kind, r.year, p.period), day_text(p.from),
                        day_text(p.to), count(p.paying_presences), count(p.exempt_presences),
                        count(p.portal_presences), euro(p.tax_due()), euro(p.tax_manager),
                        euro(p.tax_portal), euro(p.paid), euro(cents(p.balance())),
                        day_text(p.due_on), period_state(p, today)});
    return rows;
}

std::vector<std::string> city_tax_period_total(const CityTaxReturn& r) {
    std::int64_t paying = 0, exempt = 0, portal = 0;
    double manager = 0, by_portal = 0, paid = 0;
    for (const PeriodReturn& p : r.periods) {
        paying += p.paying_presences;
        exempt += p.exempt_presences;
        portal += p.portal_presences;
        manager += p.tax_manager;
        by_portal += p.tax_portal;
        paid += p.paid;
    }
    return {"Totale anno " + std::to_string(r.year),
            "",
            "",
            count(paying),
            count(exempt),
            count(portal),
            euro(cents(manager + by_portal)),
            euro(cents(manager)),
            euro(cents(by_portal)),
            euro(cents(paid)),
            euro(cents(manager - paid)),
            "",
            ""};
}

const std::vector<TableColumn>& city_tax_payment_columns() {
    static const std::vector<TableColumn> cols = {
        {"Data", 100, false},
        {"Periodo", 170, false},
        {"Importo", 110, true},
        {"Riferimento", 260, false},
    };
    return cols;
}

TextTable city_tax_payment_rows(const CityTaxReturn& r) {
    std::vector<const CityTaxPayment*> all;
    for (const PeriodReturn& p : r.periods)
        for (const CityTaxPayment& pay : p.payments) all.push_back(&pay);
    std::stable_sort(all.begin(), all.end(), [](const CityTaxPayment* a, const CityTaxPayment* b) {
        return a->paid_on != b->paid_on ? a->paid_on < b->paid_on : a->id < b->id;
    });
    TextTable rows;
    for (const CityTaxPayment* p : all)
        rows.push_back({day_text(p->paid_on),
                        period_title(r.terms.kind, r.year, payment_period(*p, r.terms.kind)),
                        euro(p->amount), p->reference});
    return rows;
}

std::string city_tax_return_file_stem(const CityTaxReturn& r) {
    return "imposta_soggiorno_" + file_safe(r.property) + "_" + std::to_string(r.year);
}

std::string city_tax_declaration_file_stem(int year) {
    return "dichiarazione_imposta_soggiorno_" + std::to_string(year);
}

std::string city_tax_declaration_title(int year) {
    return "Dichiarazione imposta di soggiorno " + std::to_string(year) + " — prospetto";
}

ReportDoc city_tax_return_doc(const CityTaxReturn& r, const Date& today) {
    ReportDoc d = start("city_tax_return",
                        "Imposta di soggiorno " + std::to_string(r.year) + " — " + r.property,
                        std::string("Periodo ") + ascii_lower(tax_period_label(r.terms.kind)) +
                            ", versamento entro " + std::to_string(r.terms.due_days) +
                            " giorni dalla fine del periodo");
    const auto& cols = city_tax_period_columns();
    DocTable t{headings(cols), {30, 18, 18, 19, 17, 19, 20, 20, 20, 19, 21, 18, 24}, {}};
    t.right = rights(cols);
    t.rows = city_tax_period_rows(r, today);
    t.rows.push_back(city_tax_period_total(r));
    t.bold_last = true;
    d.blocks.push_back(std::move(t));
    d.blocks.push_back(DocSpacer{8});
    d.blocks.push_back(DocParagraph{ParagraphStyle::section, "Versamenti al comune"});
    const auto& pcols = city_tax_payment_columns();
    DocTable pay{headings(pcols), {26, 40, 26, 90}, city_tax_payment_rows(r)};
    pay.right = rights(pcols);
    if (pay.rows.empty()) pay.rows.push_back({"Nessun versamento registrato", "", "", ""});
    d.blocks.push_back(std::move(pay));
    d.blocks.push_back(DocSpacer{8});
    d.blocks.push_back(DocParagraph{
        ParagraphStyle::body,
        "Presenze paganti: notti tassate × ospiti soggetti (con il massimo di notti "
        "dell'appartamento). Presenze esenti: ospiti esenti × notti, più le notti oltre il "
        "massimo × ospiti soggetti. Le presenze e l'imposta riscosse dal portale sono indicate "
        "a parte e non entrano nel saldo del gestore."});
    d.blocks.push_back(DocParagraph{ParagraphStyle::body, CITY_TAX_CHECKIN_RULE});
    return d;
}

ReportDoc city_tax_declaration_doc(const std::vector<CityTaxDeclaration>& list, int year) {
    ReportDoc d = start("city_tax_declaration", city_tax_declaration_title(year),
                        "Prospetto per compilare il modello di dichiarazione (D.M. MEF "
                        "29/4/2022), da presentare entro il 30 giugno " +
                            std::to_string(year + 1) + ": non è il file telematico.");
    d.blocks.push_back(DocParagraph{ParagraphStyle::body, CITY_TAX_CHECKIN_RULE});
    if (list.empty())
        d.blocks.push_back(DocParagraph{ParagraphStyle::body, "Nessun appartamento registrato."});
    for (const CityTaxDeclaration& s : list) {
        d.blocks.push_back(DocSpacer{6});
        d.blocks.push_back(DocParagraph{ParagraphStyle::section, "Struttura: " + s.property});
        const auto or_dash = [](const std::string& t) { return t.empty() ? std::string("—") : t; };
        d.blocks.push_back(DocParagraph{ParagraphStyle::body,
                                        "Indirizzo: " + or_dash(s.address) + "    Comune: " +
                                            or_dash(s.comune) + "    CIN: " + or_dash(s.cin)});
        DocTable q{{"Trimestre", "Mesi", "Tariffa per notte", "Presenze paganti", "Presenze esenti",
                    "Presenze ridotte", "Imposta dovuta"},
                   {24, 40, 30, 30, 30, 30, 32},
                   {}};
        q.right = {false, false, true, true, true, true, true};
        std::int64_t paying = 0, exempt = 0;
        double tax = 0;
        for (const DeclarationQuarter& dq : s.quarters) {
            q.rows.push_back({std::to_string(dq.quarter) + "° trimestre",
                              quarter_months(dq.quarter), euro(dq.tariff),
                              count(dq.paying_presences), count(dq.exempt_presences),
                              count(dq.reduced_presences), euro(dq.tax)});
            paying += dq.paying_presences;
            exempt += dq.exempt_presences;
            tax += dq.tax;
        }
        q.rows.push_back(
            {"Totale anno", "", "", count(paying), count(exempt), "0", euro(cents(tax))});
        q.bold_last = true;
        q.keep_together = true;
        d.blocks.push_back(std::move(q));
        d.blocks.push_back(DocSpacer{4});
        DocTable pay{{"Versamento del", "Importo", "Riferimento"}, {30, 30, 100}, {}};
        pay.right = {false, true, false};
        double paid = 0;
        for (const CityTaxPayment& p : s.payments) {
            pay.rows.push_back({day_text(p.paid_on), euro(p.amount), p.reference});
            paid += p.amount;
        }
        if (s.payments.empty())
            pay.rows.push_back({"Nessun versamento registrato", "", ""});
        else
            pay.rows.push_back({"Totale versato", euro(cents(paid)), ""});
        pay.bold_last = !s.payments.empty();
        pay.keep_together = true;
        d.blocks.push_back(std::move(pay));
        d.blocks.push_back(DocParagraph{
            ParagraphStyle::body,
            "Riscossa dal portale (non versata dal gestore): " + count(s.portal_presences) +
                " presenze paganti, " + euro(s.portal_tax) + "."});
        for (const std::string& c : s.to_check)
            d.blocks.push_back(DocParagraph{ParagraphStyle::body, "Da verificare — " + c});
    }
    return d;
}

}  // namespace rr
