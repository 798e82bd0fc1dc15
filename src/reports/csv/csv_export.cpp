#include "reports/csv/csv_export.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "base/numbers.h"

namespace rr {

namespace {

constexpr const char* BOM = "\xEF\xBB\xBF";
constexpr const char* CRLF = "\r\n";

void append_line(std::string& out, const std::vector<std::string>& fields,
                 const std::vector<bool>& guarded) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ';';
        const bool guard = i < guarded.size() && guarded[i];
        out += csv_field(guard ? formula_guarded(fields[i]) : fields[i]);
    }
    out += CRLF;
}

}  // namespace

std::string formula_guarded(std::string_view text) {
    if (!text.empty()) {
        switch (text.front()) {
            case '=':
            case '+':
            case '-':
            case '@':
            case '\t':
            case '\r':
                return "'" + std::string(text);
            default:
                break;
        }
    }
    return std::string(text);
}

std::string csv_field(std::string_view text) {
    if (text.find_first_of(";\"\r\n") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string csv_document(const std::vector<std::string>& header, const TextTable& rows,
                         const std::vector<bool>& guarded) {
    std::string out = BOM;
    append_line(out, header, {});
    for (const auto& r : rows) append_line(out, r, guarded);
    return out;
}

std::string csv_amount(double v) {
    if (!std::isfinite(v)) v = 0;
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    std::string s(buf, res.ptr);
    return s == "-0.00" ? "0.00" : s;
}

const std::vector<std::string>& city_tax_csv_header() {
    static const std::vector<std::string> h = {"Appartamento",
                                               "Ospite",
                                               "Check-in",
                                               "Check-out",
                                               "Notti soggiorno",
                                               "Notti tassabili",
                                               "Adulti soggetti",
                                               "Minori soggetti",
                                               "Minori esenti",
                                               "Altri esenti",
                                               "Totale ospiti",
                                               "Ospiti soggetti",
                                               "Tariffa persona/notte",
                                               "Tassa calcolata",
                                               "Et\u00e0 esenzione configurata",
                                               "Massimo notti configurato"};
    return h;
}

CityTaxCsv city_tax_csv(const Snapshot& snap, const PeriodFilter& f) {
    const auto bookings = filtered_bookings(snap, f);
    TextTable rows;
    rows.reserve(bookings.size() + 2);
    for (const BookingRec* b : bookings) {
        const BookingFigures& x = b->figures;
        const Settings& st = snap.settings(b->property_id);
        rows.push_back({b->imm ? *b->imm : std::string(), b->guest, b->checkin, b->checkout,
                        std::to_string(x.nights), std::to_string(x.taxable_nights),
                        std::to_string(x.adults_taxable), std::to_string(x.minors_taxable),
                        std::to_string(x.minors_exempt), std::to_string(x.other_exempt),
                        std::to_string(x.total_guests), std::to_string(x.taxable_guests),
                        csv_amount(st.city_tax_pppn), csv_amount(x.city_tax),
                        std::to_string(st.tax_exempt_age), std::to_string(st.tax_max_nights)});
    }
    CityTaxCsv out;
    out.total = city_tax_total(bookings);
    // The texts typed or synchronised: apartment, guest and the two dates.
    const std::vector<bool> guarded = {true, true, true, true};
    out.text = csv_document(city_tax_csv_header(), rows, guarded);
    out.text += CRLF;
    std::vector<std::string> total(16);
    total[0] = "TOTALE TASSA SOGGIORNO";
    total[13] = csv_amount(out.total);
    append_line(out.text, total, {});
    return out;
}

std::string city_tax_file_name(const std::string& year) {
    return "tassa_soggiorno_" + year + ".csv";
}

std::string city_tax_done_text(double total) {
    return "Report salvato.\nTotale tassa soggiorno: " + euro(total);
}

const std::vector<std::string>& summary_csv_header(std::string_view kind) {
    static const std::vector<std::string> pm = {
        "Appartamento", "Metodo PM", "Base percentuale", "Lordo",    "Piattaforma", "Cedolare",
        "PM",           "Pulizie",   "Spese PM",         "Netto PM", "Notti",       "Occupazione"};
    static const std::vector<std::string> two = {"Voce", "Valore"};
    return kind == "pm" ? pm : two;
}

std::string summary_csv(std::string_view kind, const TextTable& rows) {
    // The apartment and the labels are texts; every other column an amount
    // (or a label of ours) that is written as shown.
    const std::vector<bool> guarded =
        kind == "pm" ? std::vector<bool>{true, true, true} : std::vector<bool>{true};
    return csv_document(summary_csv_header(kind), rows, guarded);
}

}  // namespace rr
