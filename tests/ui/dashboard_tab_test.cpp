#include "ui/tabs/dashboard_tab.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <stdexcept>

#ifdef RR_HAVE_CHARTS
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#endif

#include "base/dates.h"
#include "base/names.h"
#include "tab_fixture.h"
#include "ui/models/text_table_model.h"

namespace rr {
namespace {

// The fixture's year, in which the tab opens.
const std::string YEAR = std::to_string(test::FixedClock::YEAR);

class DashboardTabTest : public test::TabFixture {
  protected:
    DashboardTab tab{ctx, nullptr};

    void book(std::int64_t pid, const std::string& checkin, double gross) {
        store.run(
            "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross, "
            "extra, guests, adults_taxable) VALUES (?, 'Diretto', 'x', ?, '', ?, 0, 1, 1)",
            {Value(static_cast<long long>(pid)), checkin, gross});
    }
    void own_settings(std::int64_t pid, const std::string& mode, double monthly) {
        store.run(
            "INSERT INTO property_settings (property_id, platform, pm, cedolare, cleaning, "
            "pm_mode, pm_basis, pm_fixed_monthly) VALUES (?, 0, 10, 0, 0, ?, 'minus_platform', ?)",
            {Value(static_cast<long long>(pid)), mode, monthly});
    }
    void choose_period(const char* kind, const QString& month, const QString& year) {
        tab.dperiod_cb->setCurrentText(QString::fromUtf8(kind));
        tab.dmonth_cb->setCurrentText(month);
        tab.dyear->setText(year);
        tab.refresh_button->click();
    }
    QStringList card_values() const {
        QStringList out;
        for (auto* l : tab.cards->findChildren<QLabel*>(QStringLiteral("cardValue")))
            out << l->text();
        return out;
    }
    QStringList card_titles() const {
        QStringList out;
        for (auto* l : tab.cards->findChildren<QLabel*>(QStringLiteral("cardTitle")))
            out << l->text();
        return out;
    }
    static QString cell(const QTableView* v, int r, int c) {
        return v->model()->index(r, c).data().toString();
    }
    QString summary_value(int r) const { return cell(tab.rep, r, 1); }
    QStringList month_periods() const {
        QStringList out;
        for (int r = 0; r < tab.dmonthly->model()->rowCount(); ++r) out << cell(tab.dmonthly, r, 0);
        return out;
    }
};

TEST_F(DashboardTabTest, StartsOnAllTimeWithTodayInTheFields) {
    EXPECT_EQ(tab.dcombo->currentText(), QString::fromUtf8(ALL));
    EXPECT_EQ(tab.dperiod_cb->currentText(), QStringLiteral("Totale generale"));
    EXPECT_EQ(tab.dperiod_cb->count(), 3);
    EXPECT_EQ(tab.dmonth_cb->count(), 12);
    EXPECT_EQ(tab.dmonth_cb->currentText(), QString::number(today().month));
    EXPECT_EQ(tab.dyear->text(), QString::fromStdString(YEAR));
    EXPECT_TRUE(card_values().isEmpty());
}

TEST_F(DashboardTabTest, NewDatabaseShowsZeroCardsThirteenLinesNoMonths) {
    tab.refresh_dash();
    EXPECT_EQ(card_titles(),
              (QStringList{"Incasso lordo", "Tassa soggiorno", "PM + pulizie", "Spese proprietario",
                           "Spese PM", "Totale spese", "Guadagno netto proprietario"}));
    EXPECT_EQ(card_values(), QStringList(7, QStringLiteral("0,00 €")));
    // The thirteen lines, then the four of the nights.
    ASSERT_EQ(tab.rep->model()->rowCount(), 17);
    EXPECT_EQ(cell(tab.rep, 0, 0), QStringLiteral("Periodo visualizzato"));
    EXPECT_EQ(summary_value(0), QStringLiteral("Totale generale"));
    for (int r = 1; r < 13; ++r) EXPECT_EQ(summary_value(r), QStringLiteral("0,00 €")) << r;
    EXPECT_EQ(cell(tab.rep, 13, 0), QStringLiteral("Notti vendute"));
    EXPECT_EQ(summary_value(13), QStringLiteral("0"));
    for (int r = 14; r < 17; ++r) EXPECT_EQ(summary_value(r), QStringLiteral("—")) << r;
    EXPECT_EQ(tab.dmonthly->model()->rowCount(), 0);
    EXPECT_TRUE(dialogs::shown().empty());

    // A second redraw replaces the cards rather than adding to them.
    tab.refresh_dash();
    EXPECT_EQ(card_values().size(), 7);
}

TEST_F(DashboardTabTest, UnreadableYearUnderAnnoIsCorrectedInTheField) {
    auto blu = insert_property("Casa Blu");
    book(blu, YEAR + "-01-10", 100);
    book(blu, "2020-01-10", 900);
    choose_period("Anno", QStringLiteral("3"), QStringLiteral("abc"));
    EXPECT_EQ(tab.dyear->text(), QString::fromStdString(YEAR));
    EXPECT_EQ(summary_value(0), QString::fromStdString("Anno " + YEAR));
    EXPECT_EQ(card_values()[0], QStringLiteral("100,00 €"));
    EXPECT_EQ(month_periods(), QStringList{QString::fromStdString("01/" + YEAR)});
}

TEST_F(DashboardTabTest, MonthOfAYearLabelAndTableOfThatYear) {
    auto blu = insert_property("Casa Blu");
    book(blu, "2024-02-10", 100);
    book(blu, "2024-05-10", 40);
    choose_period("Mese", QStringLiteral("2"), QStringLiteral("2024"));
    EXPECT_EQ(summary_value(0), QStringLiteral("Mese 2/2024"));
    EXPECT_EQ(summary_value(1), QStringLiteral("100,00 €"));
    EXPECT_EQ(month_periods(), (QStringList{"02/2024", "05/2024"}));
    EXPECT_EQ(tab.dashboard_period_label(), "Mese 2/2024");
    EXPECT_EQ(tab.dashboard_period_filters(), (std::pair<std::string, std::string>{"2", "2024"}));
}

TEST_F(DashboardTabTest, AllTimeWithAYearInTheFieldShowsThatYearsMonths) {
    auto blu = insert_property("Casa Blu");
    book(blu, "2023-04-01", 100);
    book(blu, "2023-11-01", 20);
    book(blu, "2024-04-01", 200);
    choose_period("Totale generale", QStringLiteral("6"), QStringLiteral("2023"));
    EXPECT_EQ(card_values()[0], QStringLiteral("320,00 €"));
    EXPECT_EQ(summary_value(0), QStringLiteral("Totale generale"));
    EXPECT_EQ(month_periods(), (QStringList{"04/2023", "11/2023"}));
    EXPECT_EQ(cell(tab.dmonthly, 0, 1), QStringLiteral("1"));
    EXPECT_EQ(cell(tab.dmonthly, 0, 2), QStringLiteral("100,00 €"));
    EXPECT_EQ(tab.dyear->text(), QStringLiteral("2023"));
    // The cards say "Totale generale": the table says which year it shows.
    EXPECT_EQ(tab.months_title->text(), QString::fromUtf8("Guadagni divisi per mese — 2023"));
}

TEST_F(DashboardTabTest, MonthWithOnlyAMonthlyFeeHasALineWithNoBookings) {
    auto verde = insert_property("Casa Verde");
    own_settings(verde, "fixed_monthly", 100);
    store.run(
        "INSERT INTO owner_contracts (property_id, owner_name, start_date, end_date) "
        "VALUES (?, 'Rossi', '2024-03-01', '2024-03-31')",
        {Value(static_cast<long long>(verde))});
    choose_period("Anno", QStringLiteral("1"), QStringLiteral("2024"));
    ASSERT_EQ(month_periods(), QStringList{"03/2024"});
    EXPECT_EQ(cell(tab.dmonthly, 0, 1), QStringLiteral("0"));
    EXPECT_EQ(cell(tab.dmonthly, 0, 3), QStringLiteral("100,00 €"));
    EXPECT_EQ(cell(tab.dmonthly, 0, 5), QStringLiteral("-100,00 €"));
}

TEST_F(DashboardTabTest, ApartmentChoiceAndPeriodKindRedraw) {
    auto blu = insert_property("Casa Blu");
    auto verde = insert_property("Casa Verde");
    book(blu, YEAR + "-03-01", 100);
    book(verde, YEAR + "-03-01", 30);
    tab.dcombo->addItem(QStringLiteral("Casa Verde"));
    tab.dcombo->setCurrentText(QStringLiteral("Casa Verde"));
    emit tab.dcombo->activated(tab.dcombo->currentIndex());
    EXPECT_EQ(card_values()[0], QStringLiteral("30,00 €"));
    const int loads = ctx.loads;
    tab.dperiod_cb->setCurrentText(QStringLiteral("Anno"));
    emit tab.dperiod_cb->activated(1);
    EXPECT_EQ(ctx.loads, loads + 1);
    EXPECT_EQ(summary_value(0), QString::fromStdString("Anno " + YEAR));
    // Typing a year alone redraws nothing.
    tab.dyear->setText(QStringLiteral("1999"));
    EXPECT_EQ(ctx.loads, loads + 1);
}

TEST_F(DashboardTabTest, ButtonsHandOverToTheExports) {
    tab.csv_button->click();
    tab.pdf_button->click();
    EXPECT_EQ(ctx.exports, (std::vector<std::string>{"csv:dashboard", "dashboard"}));
}

TEST_F(DashboardTabTest, HiddenTabDrawsWhenItsRowsAreRead) {
    tab.refresh_dash();
    // A refresh while the tab is hidden only marks it.
    tab.refreshed(std::make_shared<const Snapshot>(Snapshot::load(store)));
    EXPECT_TRUE(tab.stale());
    const int loads = ctx.loads;
    EXPECT_EQ(tab.summary_rows().size(), 17u);
    EXPECT_EQ(ctx.loads, loads + 1);
    EXPECT_EQ(tab.summary_rows().size(), 17u);
    EXPECT_EQ(tab.month_rows().size(), 0u);
    EXPECT_EQ(ctx.loads, loads + 1);
}

class FailingContext : public test::FakeContext {
  public:
    using FakeContext::FakeContext;
    void export_report(const std::string&, const TextTable&) override {
        throw std::runtime_error("disco pieno");
    }
};

TEST_F(DashboardTabTest, FailedExportShowsAnErrorBox) {
    FailingContext failing(store);
    DashboardTab t(failing, nullptr);
    t.csv_button->click();
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].kind, QStringLiteral("error"));
    EXPECT_EQ(dialogs::shown()[0].title, QStringLiteral("Dashboard"));
    EXPECT_EQ(dialogs::shown()[0].text, QStringLiteral("disco pieno"));
}

#ifdef RR_HAVE_CHARTS
TEST_F(DashboardTabTest, ChartShowsTheTablesMonthsInEuro) {
    auto blu = insert_property("Casa Blu");
    book(blu, "2024-03-10", 1500);
    choose_period("Totale generale", QStringLiteral("1"), QStringLiteral("2024"));
    ASSERT_EQ(tab.gross_set->count(), 12);
    EXPECT_EQ(tab.gross_set->label(), QStringLiteral("Lordo"));
    EXPECT_EQ(tab.net_set->label(), QStringLiteral("Guadagno netto"));
    EXPECT_DOUBLE_EQ(tab.gross_set->at(2), 1500);
    // Global settings: 20 % of 1500 less 15 % commission, cedolare 21 %.
    EXPECT_NEAR(tab.net_set->at(2), 1500 - 225 - 315 - 255, 1e-9);
    for (int i : {0, 1, 3, 11}) EXPECT_EQ(tab.gross_set->at(i), 0);
    auto axes = tab.chart->axes(Qt::Vertical);
    ASSERT_EQ(axes.size(), 1);
    auto* y = qobject_cast<QCategoryAxis*>(axes[0]);
    ASSERT_NE(y, nullptr);
    EXPECT_TRUE(y->categoriesLabels().contains(QStringLiteral("0,00 €")));
    EXPECT_TRUE(y->categoriesLabels().contains(QStringLiteral("1500,00 €")));

    // Another year without data: no bars.
    choose_period("Totale generale", QStringLiteral("1"), QStringLiteral("2022"));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(tab.gross_set->at(i), 0);
}

TEST_F(DashboardTabTest, ChartsThirdSeriesIsLastYearsGross) {
    auto blu = insert_property("Casa Blu");
    book(blu, "2023-03-10", 900);
    book(blu, "2023-12-01", 50);
    book(blu, "2024-03-10", 1500);
    choose_period("Anno", QStringLiteral("1"), QStringLiteral("2024"));
    ASSERT_NE(tab.last_year_set, nullptr);
    ASSERT_EQ(tab.last_year_set->count(), 12);
    EXPECT_EQ(tab.last_year_set->label(), QStringLiteral("Lordo anno precedente"));
    EXPECT_DOUBLE_EQ(tab.last_year_set->at(2), 900);
    EXPECT_DOUBLE_EQ(tab.last_year_set->at(11), 50);
    EXPECT_DOUBLE_EQ(tab.gross_set->at(2), 1500);
    EXPECT_EQ(tab.last_year_set->at(0), 0);
    // A year back: 2023 beside 2022, which has nothing.
    choose_period("Anno", QStringLiteral("1"), QStringLiteral("2023"));
    EXPECT_DOUBLE_EQ(tab.gross_set->at(2), 900);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(tab.last_year_set->at(i), 0) << i;
}
#endif

TEST_F(DashboardTabTest, SecondRowShowsNightsOccupancyAdrAndRevparOfThePeriod) {
    auto blu = insert_property("Casa Blu");
    insert_property("Casa Verde");
    store.run("INSERT INTO property_settings (property_id, city_tax_pppn) VALUES (?, 0)",
              {Value(static_cast<long long>(blu))});
    // Three nights at 100, two of them in March 2024.
    store.run(
        "INSERT INTO bookings (property_id, platform, checkin, checkout, gross) VALUES"
        " (?, 'Diretto', '2024-03-30', '2024-04-02', 300)",
        {Value(static_cast<long long>(blu))});
    choose_period("Mese", QStringLiteral("3"), QStringLiteral("2024"));
    auto boxes = tab.occupancy_cards->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(boxes.size(), 4);
    QStringList titles;
    for (auto* b : boxes) titles << b->findChild<QLabel*>(QStringLiteral("cardTitle"))->text();
    EXPECT_EQ(titles, (QStringList{"Notti vendute", "Occupazione", "ADR", "RevPAR"}));
    // 2 of 2 × 31 nights; 200 over 2 sold and over 62 available.
    EXPECT_EQ(tab.occupancy_values(), (QStringList{"2", "3,2 %", "100,00 €", "3,23 €"}));
    for (auto* b : boxes)
        EXPECT_TRUE(b->toolTip().contains(QStringLiteral("mese del check-in")))
            << b->toolTip().toStdString();
    // The seven amounts stay in their own row.
    EXPECT_EQ(card_titles().size(), 7);

    // A month with no night sold: nothing to divide by for the ADR.
    choose_period("Mese", QStringLiteral("5"), QStringLiteral("2024"));
    EXPECT_EQ(tab.occupancy_values(), (QStringList{"0", "0,0 %", "—", "0,00 €"}));
    // All time for one apartment: its years only.
    tab.dcombo->setCurrentText(QStringLiteral("Casa Blu"));
    choose_period("Totale generale", QStringLiteral("1"), QStringLiteral("2024"));
    EXPECT_EQ(tab.occupancy_values().at(0), QStringLiteral("3"));
    EXPECT_EQ(tab.occupancy_values().at(1), QStringLiteral("0,8 %"));  // 3 of 366
}

}  // namespace
}  // namespace rr
