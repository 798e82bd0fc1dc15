#include "reports/csv/certification_csv.h"

#include "base/numbers.h"
#include "reports/csv/csv_export.h"

namespace rr {

namespace {

// "1234,50": the amount as shown, without the currency sign.
std::string comma_amount(double v) {
    std::string s = euro(v);
    const std::string sign = " \u20ac";
    if (s.size() >= sign.size() && s.compare(s.size() - sign.size(), sign.size(), sign) == 0)
        s.resize(s.size() - sign.size());
    if (s == "-0,00") s = "0,00";
    return s;
}

}  // namespace

const std::vector<std::string>& certification_csv_header() {
    static const std::vector<std::string> h = {"Proprietario",
                                               "Codice fiscale",
                                               "Immobili",
                                               "Canoni",
                                               "Ritenute",
                                               "Canoni incassati dal portale",
                                               "Ritenuta operata dal portale"};
    return h;
}

std::string certification_csv(const Withholding& w) {
    TextTable rows;
    for (const WithholdingOwner& o : w.owners) {
        std::string apartments;
        for (const std::string& a : o.apartments)
            apartments += (apartments.empty() ? "" : ", ") + a;
        // The portals certify their own withholding: apart, never in "Ritenute".
        rows.push_back({o.owner, o.fiscal_code, apartments, comma_amount(o.rents),
                        comma_amount(o.withheld), comma_amount(o.portal_rents),
                        comma_amount(o.portal_withheld)});
    }
    return csv_document(certification_csv_header(), rows,
                        {true, true, true, false, false, false, false});
}

std::string certification_file_name(int year) {
    return "certificazione_cedolare_" + std::to_string(year) + ".csv";
}

std::string certification_button_text(int year) {
    return "Esporta dati certificazione " + std::to_string(year);
}

}  // namespace rr
