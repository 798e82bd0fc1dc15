#include "ui/tabs/pm_tab.h"

#include <utility>

#include "model/pm_rows.h"
#include "ui/frame/tab_context.h"
#include "ui/widgets/period_bar.h"

namespace rr {

namespace {

std::vector<TableColumn> columns() {
    const auto& cols = pm_columns();
    return {cols.begin(), cols.end()};
}

}  // namespace

PmTab::PmTab(TabContext& context, QWidget* parent)
    : PeriodTableTab(context, QStringLiteral("Property Manager"), QStringLiteral("pm"),
                     QStringLiteral("pmtree"), columns(), parent) {
    pmcombo = apartment();
    remember(QStringLiteral("pm/property"), bar->prop);
    remember(QStringLiteral("pm/month"), bar->month);
    remember(QStringLiteral("pm/year"), bar->year);
    pmtree = table();
    csv_button = add_button(QStringLiteral("Esporta CSV Property Manager"), QStringLiteral("pmCsv"),
                            [this] { ctx().export_report("pm", rows()); });
    pdf_button =
        add_button(QStringLiteral("Esporta PDF Property Manager"), QStringLiteral("pmPdf"), [this] {
            ExportRequest r;
            r.kind = "pm";
            r.filter = filter();
            r.rows = rows();
            r.total = total();
            ctx().export_pdf_report(r);
        });
    owner_button = add_button(QStringLiteral("Rendiconto proprietario PDF"),
                              QStringLiteral("pmOwnerPdf"), [this] {
                                  // This bar's apartment, or the contracts tab's when it shows
                                  // every one.
                                  ExportRequest r;
                                  r.kind = "owner";
                                  r.filter = filter();
                                  r.fallback_property = ctx().owner_choices().contract;
                                  ctx().export_pdf_report(r);
                              });
}

TextRows PmTab::rows_for(const Snapshot& snap, const PeriodFilter& f) {
    PmTable t = pm_table(snap, f);
    total_.assign(t.total.begin(), t.total.end());
    others_ = std::move(t.others);
    TextRows out;
    out.reserve(t.rows.size());
    for (const auto& r : t.rows) out.emplace_back(r.begin(), r.end());
    return out;
}

std::vector<std::string> PmTab::total_for() {
    return model->rows().empty() ? std::vector<std::string>{} : total_;
}

const std::vector<std::string>& PmTab::total() {
    ensure_drawn();
    return total_;
}

}  // namespace rr
