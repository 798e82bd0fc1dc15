// Pictures of the dashboard with its eleven cards and the chart's three
// series, of the property-manager and report tabs with the nights, at the
// window's usual and minimum sizes, and of the dashboard's and the PM's PDF,
// for a person to look at: written only when RR_SCREENSHOT_DIR names a folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QTabWidget>
#include <string>
#include <vector>

#include "app/app.h"
#include "base/dates.h"
#include "base/names.h"
#include "model/dashboard_rows.h"
#include "model/pm_rows.h"
#include "model/report_docs.h"
#include "model/snapshot.h"
#include "reports/pdf/pdf_report.h"
#include "store/store.h"
#include "support/fixed_clock.h"
#include "support/temp_dir.h"
#include "ui/tabs/dashboard_tab.h"

namespace rr {
namespace {

// Forty apartments with 70-character names and ids above 1,000; stays of
// this year and last year with seven-digit amounts, some across a month end.
void fill(Store& s) {
    const int year = today().year;
    std::vector<Params> props, own, books;
    for (int i = 0; i < 40; ++i) {
        const int id = 1001 + i;
        props.push_back({id, "Appartamento Panoramico con Terrazza Vista Mare e Giardino Privato " +
                                 std::to_string(id)});
        own.push_back({id, 15, 20, 21, 2.5});
    }
    int n = 0;
    for (int y : {year - 1, year})
        for (int m = 1; m <= 12; ++m)
            for (int k = 0; k < 40; ++k) {
                const int id = 1001 + (k * 7 + m) % 40;
                const int day = 1 + (k * 5 + m) % 26;
                const Date in{y, m, day};
                const Date out = add_days(in, 3 + k % 6);
                books.push_back({100001 + n++, id, k % 2 ? "Airbnb" : "Booking.com",
                                 "Ospite " + std::to_string(k), iso_date(in), iso_date(out),
                                 (y == year ? 1234567.89 : 987654.32) + 1111.0 * k, 2, 2});
            }
    s.run_many("INSERT INTO properties (id, name) VALUES (?, ?)", props);
    s.run_many(
        "INSERT INTO property_settings (property_id, platform, pm, cedolare, city_tax_pppn)"
        " VALUES (?, ?, ?, ?, ?)",
        own);
    s.run_many(
        "INSERT INTO bookings (id, property_id, platform, guest, checkin, checkout, gross,"
        " guests, adults_taxable) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        books);
}

TEST(Screenshots, DashboardOccupancyCardsAndLastYearsSeries) {
    const test::FixedClock fixed_clock;
    const QByteArray out = qgetenv("RR_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "RR_SCREENSHOT_DIR not set";
    test::TempDir dir;
    Store s(dir / "rr.db");
    fill(s);
    QMainWindow window;
    auto* app = new App(s, &window);
    auto* dash = app->tab<DashboardTab>();
    window.show();
    for (QSize size : {QSize(1380, 860), QSize(1150, 720)})
        for (QWidget* tab : {app->tdash, app->tpm, app->trep}) {
            window.resize(size);
            app->nb->setCurrentWidget(tab);
            if (tab == app->tdash) {
                dash->dperiod_cb->setCurrentText(QString::fromUtf8(PERIOD_YEAR));
                emit dash->dperiod_cb->activated(dash->dperiod_cb->currentIndex());
            }
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
            const QString name = QString("%1/occupancy_tab%2_%3x%4.png")
                                     .arg(QString::fromUtf8(out))
                                     .arg(app->nb->indexOf(tab))
                                     .arg(size.width())
                                     .arg(size.height());
            EXPECT_TRUE(window.grab().save(name)) << name.toStdString();
            EXPECT_EQ(window.size(), size);
        }
    EXPECT_EQ(dash->occupancy_values().size(), 4);

    const Snapshot snap = Snapshot::load(s);
    const std::string year = std::to_string(today().year);
    const DashboardView v = dashboard_view(snap, ALL, {PERIOD_YEAR, "1", year});
    TextTable summary;
    for (const auto& r : v.summary) summary.emplace_back(r.begin(), r.end());
    write_pdf(dashboard_doc(snap, ALL, v.period.month, v.period.year, v.label, summary),
              QString::fromUtf8(out) + "/occupancy_dashboard.pdf");
    TextTable pm;
    const PeriodFilter f{ALL, ALL_MONTHS, year};
    for (const auto& r : pm_rows(snap, f)) pm.emplace_back(r.begin(), r.end());
    write_pdf(pm_doc(f, pm), QString::fromUtf8(out) + "/occupancy_pm.pdf");
}

}  // namespace
}  // namespace rr
