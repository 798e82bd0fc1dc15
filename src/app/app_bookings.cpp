#include <QLayout>

#include "app/app.h"
#include "ui/bookings_tab.h"

namespace rr {

void App::bookings() {
    book_tab = new BookingsTab(*this, tbook);
    tbook->layout()->addWidget(book_tab);
    bfilter_prop_cb = book_tab->filter_prop;
    bcombo = book_tab->bcombo;
}

void App::refresh_bookings() {
    if (book_tab) book_tab->refresh_bookings();
}

// The PDF reports come later; the button is wired already.
void App::export_pdf_report(const std::string&) {}
void App::export_report(const std::string&) {}

}  // namespace rr
