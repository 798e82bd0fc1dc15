#include "ui/tabs/report_tab.h"

#include "model/report_rows.h"
#include "ui/frame/tab_context.h"
#include "ui/widgets/period_bar.h"

namespace rr {

ReportTab::ReportTab(TabContext& context, QWidget* parent)
    : PeriodTableTab(context, QStringLiteral("Report"), QStringLiteral("r"),
                     QStringLiteral("rtree"), {{"Voce", 620, false}, {"Valore", 200, true}},
                     parent) {
    rcombo = apartment();
    remember(QStringLiteral("report/property"), bar->prop);
    remember(QStringLiteral("report/month"), bar->month);
    remember(QStringLiteral("report/year"), bar->year);
    rtree = table();
    const auto pdf = [this](const char* kind) {
        ExportRequest r;
        r.kind = kind;
        r.filter = filter();
        if (r.kind == "report") r.rows = rows();
        ctx().export_pdf_report(r);
    };
    csv_button = add_button(QStringLiteral("Esporta report CSV"), QStringLiteral("reportCsv"),
                            [this] { ctx().export_report("report", rows()); });
    city_tax_csv_button =
        add_button(QStringLiteral("Esporta tassa soggiorno CSV"), QStringLiteral("cityTaxCsv"),
                   [this] { ctx().export_city_tax_report(filter()); });
    pdf_button = add_button(QStringLiteral("Esporta report PDF"), QStringLiteral("reportPdf"),
                            [pdf] { pdf("report"); });
    city_tax_pdf_button = add_button(QStringLiteral("Esporta tassa soggiorno PDF"),
                                     QStringLiteral("cityTaxPdf"), [pdf] { pdf("city_tax"); });
}

TextRows ReportTab::rows_for(const Snapshot& snap, const PeriodFilter& f) {
    const auto rows = report_rows(snap, f);
    TextRows out;
    out.reserve(rows.size());
    for (const auto& r : rows) out.emplace_back(r.begin(), r.end());
    return out;
}

}  // namespace rr
