#include "app/app.h"

namespace rr {

// The PDF reports come later; the button is wired already.
void App::export_pdf_report(const std::string&) {}
void App::export_report(const std::string&) {}

}  // namespace rr
