#include <QMainWindow>

#include "app/app.h"
#include "ui/exports/exports.h"

namespace rr {

void App::export_pdf_report(const std::string& kind) { rr::export_pdf_report(*this, root, kind); }

void App::export_report(const std::string& kind) { rr::export_report(*this, root, kind); }

void App::export_city_tax_report() { rr::export_city_tax_report(*this, root); }

}  // namespace rr
