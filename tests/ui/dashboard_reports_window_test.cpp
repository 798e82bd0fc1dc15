// The dashboard, property-manager and report tabs inside the window: which of
// them draw after a write, which wait until they are shown, and that their
// filter changes reuse the snapshot in hand.
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "app_fixture.h"
#include "base/dates.h"
#include "base/names.h"
#include "ui/tabs/bookings_tab.h"
#include "ui/tabs/dashboard_tab.h"
#include "ui/tabs/pm_tab.h"
#include "ui/tabs/report_tab.h"
#include "ui/widgets/period_bar.h"

namespace rr {
namespace {

class ReportTabsWindowTest : public test::AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        insert_property("Casa Blu");
        app->refresh();
        dash = app->tab<DashboardTab>();
        pm = app->tab<PmTab>();
        rep = app->tab<ReportTab>();
        book = app->tab<BookingsTab>();
        ASSERT_TRUE(dash && pm && rep && book);
    }
    void show_on(QWidget* frame) {
        window->show();
        app->nb->setCurrentWidget(frame);
        QApplication::processEvents();
    }
    // A booking saved through the form, as the user saves it.
    void add_booking(const char* gross) {
        book->clear_booking_form();
        book->bcombo->setCurrentText(QStringLiteral("Casa Blu"));
        book->e_guest->setText(QStringLiteral("Neri"));
        book->e_checkin->setText(QString::fromStdString(year + "-03-01"));
        book->e_checkout->setText(QString::fromStdString(year + "-03-04"));
        book->e_gross->setText(QString::fromUtf8(gross));
        book->add_button->click();
    }
    QString first_card() const {
        auto values = dash->cards->findChildren<QLabel*>(QStringLiteral("cardValue"));
        return values.isEmpty() ? QString() : values.front()->text();
    }
    static std::string value_of(const TextRows& rows, const std::string& voce) {
        for (const auto& r : rows)
            if (r.size() > 1 && r[0] == voce) return r[1];
        return "(assente)";
    }

    const std::string year = std::to_string(today().year);
    DashboardTab* dash = nullptr;
    PmTab* pm = nullptr;
    ReportTab* rep = nullptr;
    BookingsTab* book = nullptr;
};

TEST_F(ReportTabsWindowTest, TabsSitInTheirFramesWithTheirTitles) {
    EXPECT_EQ(dash->parentWidget(), app->tdash);
    EXPECT_EQ(pm->parentWidget(), app->tpm);
    EXPECT_EQ(rep->parentWidget(), app->trep);
    EXPECT_EQ(dash->title(), QStringLiteral("Dashboard"));
    EXPECT_EQ(pm->title(), QStringLiteral("Property Manager"));
    EXPECT_EQ(rep->title(), QStringLiteral("Report"));
    // Refresh fills their selectors, hidden or not.
    for (QComboBox* cb : {dash->dcombo, pm->pmcombo, rep->rcombo})
        EXPECT_EQ(choices(cb), (QStringList{QString::fromUtf8(ALL), "Casa Blu"}));
}

TEST_F(ReportTabsWindowTest, AfterABookingTheShownDashboardDrawsTheHiddenTabsWait) {
    show_on(app->tdash);
    ASSERT_TRUE(dash->isVisible());
    ASSERT_FALSE(pm->isVisible());
    EXPECT_EQ(first_card(), QStringLiteral("0,00 €"));
    pm->rows();
    rep->rows();
    const int dash_draws = dash->draws(), pm_draws = pm->draws(), rep_draws = rep->draws();

    add_booking("250,5");
    ASSERT_TRUE(dialogs::shown().empty()) << dialogs::shown().front().text.toStdString();
    EXPECT_EQ(dash->draws(), dash_draws + 1) << "the shown tab draws at once";
    EXPECT_EQ(first_card(), QStringLiteral("250,50 €"));
    EXPECT_EQ(dash->month_rows().size(), 1u);
    EXPECT_EQ(dash->month_rows()[0][0], "03/" + year);
    EXPECT_EQ(pm->draws(), pm_draws) << "hidden tabs do not draw";
    EXPECT_EQ(rep->draws(), rep_draws);
    EXPECT_TRUE(pm->stale());
    EXPECT_TRUE(rep->stale());

    app->nb->setCurrentWidget(app->tpm);
    QApplication::processEvents();
    EXPECT_EQ(pm->draws(), pm_draws + 1);
    EXPECT_FALSE(pm->stale());
    EXPECT_EQ(pm->model->rows().at(0).at(3), "250,50 €");
    EXPECT_TRUE(rep->stale()) << "still hidden";

    app->nb->setCurrentWidget(app->trep);
    QApplication::processEvents();
    EXPECT_EQ(rep->draws(), rep_draws + 1);
    EXPECT_EQ(value_of(rep->model->rows(), "Incasso lordo"), "250,50 €");
    EXPECT_EQ(dash->draws(), dash_draws + 1) << "showing a tab loads nothing new";
    EXPECT_EQ(app->overlapping_loads(), 0);
}

TEST_F(ReportTabsWindowTest, ReadingAHiddenTabsRowsDrawsItOnce) {
    show_on(app->tprop);
    add_booking("100");
    ASSERT_TRUE(rep->stale());
    const int draws = rep->draws();
    EXPECT_EQ(value_of(rep->rows(), "Incasso lordo"), "100,00 €");
    EXPECT_EQ(value_of(rep->rows(), "Incasso lordo"), "100,00 €");
    EXPECT_EQ(rep->draws(), draws + 1);
    EXPECT_EQ(dash->summary_rows().at(1).at(1), "100,00 €");
}

TEST_F(ReportTabsWindowTest, FilterChangesWithUnchangedDataReuseTheSnapshot) {
    add_booking("100");
    show_on(app->tdash);
    const auto loads = app->snapshot_loads();
    const auto held = app->current();
    dash->dperiod_cb->setCurrentText(QStringLiteral("Anno"));
    emit dash->dperiod_cb->activated(dash->dperiod_cb->currentIndex());
    dash->dmonth_cb->setCurrentText(QStringLiteral("3"));
    emit dash->dmonth_cb->activated(dash->dmonth_cb->currentIndex());
    dash->dcombo->setCurrentText(QStringLiteral("Casa Blu"));
    emit dash->dcombo->activated(dash->dcombo->currentIndex());
    dash->refresh_button->click();
    EXPECT_EQ(dash->summary_rows().at(0).at(1), "Anno " + year);
    for (PeriodBar* bar : {pm->bar, rep->bar}) {
        bar->month->setCurrentText(QStringLiteral("3"));
        emit bar->month->activated(bar->month->currentIndex());
        bar->refresh_button->click();
    }
    EXPECT_EQ(pm->rows().size(), 1u);
    EXPECT_EQ(app->snapshot_loads(), loads);
    EXPECT_EQ(app->current(), held);

    // A write of another program shows at the next choice.
    Store other(dir / "rr.db");
    other.run(
        "INSERT INTO bookings (property_id, guest, checkin, checkout, gross) VALUES (1, 'Altro', "
        "?, ?, 50)",
        {year + "-03-10", year + "-03-12"});
    dash->refresh_button->click();
    EXPECT_EQ(app->snapshot_loads(), loads + 1);
    EXPECT_EQ(dash->summary_rows().at(1).at(1), "150,00 €");
}

TEST_F(ReportTabsWindowTest, BackInTheWindowTheShownReportShowsAnotherProgramsWrite) {
    show_on(app->trep);
    const int dash_draws = dash->draws();
    Store other(dir / "rr.db");
    other.run(
        "INSERT INTO bookings (property_id, guest, checkin, checkout, gross) VALUES (1, 'Altro', "
        "?, ?, 80)",
        {year + "-05-10", year + "-05-12"});
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(window.get(), &activate);
    EXPECT_EQ(value_of(rep->model->rows(), "Incasso lordo"), "80,00 €");
    EXPECT_EQ(dash->draws(), dash_draws);
    EXPECT_TRUE(dash->stale());
}

}  // namespace
}  // namespace rr
