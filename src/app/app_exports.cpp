#include <QMainWindow>

#include "app/app.h"
#include "ui/exports/exports.h"
#include "ui/tabs/contracts_tab.h"
#include "ui/tabs/pm_tab.h"
#include "ui/widgets/widgets.h"

namespace rr {

void App::export_pdf_report(const ExportRequest& r) { rr::export_pdf_report(*this, root, r); }

void App::export_report(const std::string& kind, const TextTable& rows) {
    rr::export_report(root, kind, rows);
}

void App::export_city_tax_report(const PeriodFilter& f) {
    rr::export_city_tax_report(*this, root, f);
}

OwnerChoices App::owner_choices() {
    OwnerChoices c;
    if (auto* pm = tab<PmTab>()) c.pm = pm->filter();
    if (auto* contracts = tab<ContractsTab>()) c.contract = u(contracts->contract_prop());
    return c;
}

}  // namespace rr
