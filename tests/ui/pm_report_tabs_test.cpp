#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "base/dates.h"
#include "base/names.h"
#include "tab_fixture.h"
#include "ui/tabs/pm_tab.h"
#include "ui/tabs/report_tab.h"
#include "ui/widgets/period_bar.h"

namespace rr {
namespace {

class RecordingContext : public test::FakeContext {
  public:
    using FakeContext::FakeContext;
    void export_city_tax_report(const PeriodFilter&) override { exports.push_back("csv:city_tax"); }
};

class PmReportTabsTest : public test::TabFixture {
  protected:
    RecordingContext rctx{store};
    PmTab pm{rctx, nullptr};
    ReportTab rep{rctx, nullptr};

    void SetUp() override {
        blu = insert_property("Casa Blu");
        verde = insert_property("Casa Verde");
        for (auto* c : {pm.pmcombo, rep.rcombo}) {
            c->addItem(QStringLiteral("Casa Blu"));
            c->addItem(QStringLiteral("Casa Verde"));
        }
        book(blu, "2024-03-05", 100);
        book(verde, "2024-03-05", 300);
        expense(Value(static_cast<long long>(verde)), "2024-03-10", 20, "pm");
        expense(Value(), "2024-03-10", 50, "pm");  // general
    }
    void book(std::int64_t pid, const std::string& checkin, double gross) {
        store.run(
            "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross, "
            "extra, guests, adults_taxable) VALUES (?, 'Diretto', 'x', ?, '', ?, 0, 1, 1)",
            {Value(static_cast<long long>(pid)), checkin, gross});
    }
    void expense(const Value& pid, const std::string& date, double amount, const char* by) {
        store.run(
            "INSERT INTO expenses (property_id, date, category, description, amount, charged_to)"
            " VALUES (?, ?, 'Varie', 'x', ?, ?)",
            {pid, date, amount, by});
    }
    static void choose(PeriodBar* bar, const QString& prop, const QString& month,
                       const QString& year) {
        bar->prop->setCurrentText(prop);
        bar->month->setCurrentText(month);
        bar->year->setText(year);
        bar->refresh_button->click();
    }
    static QString cell(const QTableView* v, int r, int c) {
        return v->model()->index(r, c).data().toString();
    }
    static QString value_of(const QTableView* v, const QString& voce) {
        for (int r = 0; r < v->model()->rowCount(); ++r)
            if (cell(v, r, 0) == voce) return cell(v, r, 1);
        return QStringLiteral("(assente)");
    }

    std::int64_t blu = 0, verde = 0;
};

TEST_F(PmReportTabsTest, BarsStartOnEveryApartmentEveryMonthThisYear) {
    for (PeriodBar* b : {pm.bar, rep.bar}) {
        EXPECT_EQ(b->prop->currentText(), QString::fromUtf8(ALL));
        EXPECT_EQ(b->month->currentText(), QStringLiteral("Tutti"));
        EXPECT_EQ(b->month->count(), 13);
        EXPECT_EQ(b->year->text(), QString::number(today().year));
    }
    EXPECT_EQ(pm.findChild<QComboBox*>(QStringLiteral("pmcombo")), pm.pmcombo);
    EXPECT_NE(pm.findChild<QLineEdit*>(QStringLiteral("pmyear")), nullptr);
    EXPECT_EQ(rep.findChild<QComboBox*>(QStringLiteral("rcombo")), rep.rcombo);
    EXPECT_NE(rep.findChild<QComboBox*>(QStringLiteral("rmonth")), nullptr);
}

TEST_F(PmReportTabsTest, PmRowsLeaveOutGeneralExpensesTheReportCountsThem) {
    choose(pm.bar, QString::fromUtf8(ALL), QStringLiteral("3"), QStringLiteral("2024"));
    choose(rep.bar, QString::fromUtf8(ALL), QStringLiteral("3"), QStringLiteral("2024"));
    // Two apartments and the totals line under them, which the exports
    // that read the rows leave out.
    ASSERT_EQ(pm.pmtree->model()->rowCount(), 3);
    EXPECT_EQ(pm.rows().size(), 2u);
    EXPECT_EQ(pm.pmtree->model()->columnCount(), 12);
    EXPECT_EQ(cell(pm.pmtree, 2, 0), QStringLiteral("Totale degli appartamenti elencati"));
    EXPECT_EQ(cell(pm.pmtree, 2, 1), QString());
    EXPECT_EQ(cell(pm.pmtree, 2, 8), QStringLiteral("20,00 €"));
    EXPECT_TRUE(pm.pmtree->model()->index(2, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(pm.pmtree->model()->index(1, 0).data(Qt::FontRole).isValid());
    EXPECT_EQ(cell(pm.pmtree, 0, 0), QStringLiteral("Casa Blu"));
    EXPECT_EQ(cell(pm.pmtree, 0, 1), QStringLiteral("Percentuale"));
    EXPECT_EQ(cell(pm.pmtree, 0, 2), QStringLiteral("Lordo meno tassa e commissione piattaforma"));
    EXPECT_EQ(cell(pm.pmtree, 0, 3), QStringLiteral("100,00 €"));
    EXPECT_EQ(cell(pm.pmtree, 0, 8), QStringLiteral("0,00 €"));
    EXPECT_EQ(cell(pm.pmtree, 1, 8), QStringLiteral("20,00 €"));
    EXPECT_EQ(value_of(rep.rtree, QStringLiteral("Spese a carico PM")), QStringLiteral("70,00 €"));
    EXPECT_EQ(value_of(rep.rtree, QStringLiteral("Incasso lordo")), QStringLiteral("400,00 €"));
    EXPECT_EQ(pm.pmtree->model()->headerData(9, Qt::Horizontal).toString(),
              QStringLiteral("Netto PM"));
    EXPECT_EQ(pm.pmtree->model()->headerData(10, Qt::Horizontal).toString(),
              QStringLiteral("Notti"));
    EXPECT_EQ(pm.pmtree->model()->headerData(11, Qt::Horizontal).toString(),
              QStringLiteral("Occupazione"));
    EXPECT_TRUE(dialogs::shown().empty());
}

TEST_F(PmReportTabsTest, EighteenReportRowsForAllTwentyForOne) {
    rep.refresh_report();
    // The eighteen amounts (and the two labels of one apartment), then the
    // four lines of the nights.
    EXPECT_EQ(rep.rtree->model()->rowCount(), 22);
    EXPECT_EQ(value_of(rep.rtree, QStringLiteral("Metodo PM")), QStringLiteral("(assente)"));
    rep.rcombo->setCurrentText(QStringLiteral("Casa Verde"));
    emit rep.rcombo->activated(rep.rcombo->currentIndex());
    ASSERT_EQ(rep.rtree->model()->rowCount(), 24);
    EXPECT_EQ(cell(rep.rtree, 18, 0), QStringLiteral("Metodo PM"));
    EXPECT_EQ(cell(rep.rtree, 18, 1), QStringLiteral("Percentuale"));
    EXPECT_EQ(cell(rep.rtree, 19, 0), QStringLiteral("Base percentuale PM"));
    EXPECT_EQ(rep.rtree->model()->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("Valore"));
}

TEST_F(PmReportTabsTest, ChosenApartmentIsOneRowEvenWithoutBookings) {
    choose(pm.bar, QStringLiteral("Casa Blu"), QStringLiteral("7"), QStringLiteral("2024"));
    ASSERT_EQ(pm.pmtree->model()->rowCount(), 2);  // and its totals line
    EXPECT_EQ(pm.rows().size(), 1u);
    EXPECT_EQ(cell(pm.pmtree, 0, 0), QStringLiteral("Casa Blu"));
    EXPECT_EQ(cell(pm.pmtree, 0, 9), QStringLiteral("0,00 €"));
    EXPECT_EQ(cell(pm.pmtree, 1, 0), QStringLiteral("Totale"));
}

TEST_F(PmReportTabsTest, YearTextTakesEffectOnAggiornaAndAMonthChoice) {
    choose(rep.bar, QString::fromUtf8(ALL), QStringLiteral("Tutti"), QStringLiteral("2024"));
    EXPECT_EQ(value_of(rep.rtree, QStringLiteral("Incasso lordo")), QStringLiteral("400,00 €"));
    const int loads = rctx.loads;
    rep.bar->year->setText(QStringLiteral("2019"));
    EXPECT_EQ(rctx.loads, loads);
    EXPECT_EQ(value_of(rep.rtree, QStringLiteral("Incasso lordo")), QStringLiteral("400,00 €"));
    emit rep.bar->month->activated(0);
    EXPECT_EQ(value_of(rep.rtree, QStringLiteral("Incasso lordo")), QStringLiteral("0,00 €"));
    // Empty year: every date. An unreadable one: this year, the field as typed.
    choose(rep.bar, QString::fromUtf8(ALL), QStringLiteral("Tutti"), QString());
    EXPECT_EQ(value_of(rep.rtree, QStringLiteral("Incasso lordo")), QStringLiteral("400,00 €"));
    choose(rep.bar, QString::fromUtf8(ALL), QStringLiteral("Tutti"), QStringLiteral("20x4"));
    EXPECT_EQ(rep.bar->year->text(), QStringLiteral("20x4"));
    EXPECT_EQ(value_of(rep.rtree, QStringLiteral("Incasso lordo")), QStringLiteral("0,00 €"));
}

TEST_F(PmReportTabsTest, ButtonsHandOverToTheExports) {
    pm.csv_button->click();
    pm.pdf_button->click();
    pm.owner_button->click();
    rep.csv_button->click();
    rep.city_tax_csv_button->click();
    rep.pdf_button->click();
    rep.city_tax_pdf_button->click();
    EXPECT_EQ(rctx.exports, (std::vector<std::string>{"csv:pm", "pm", "owner", "csv:report",
                                                      "csv:city_tax", "report", "city_tax"}));
    EXPECT_EQ(pm.csv_button->text(), QStringLiteral("Esporta CSV Property Manager"));
    EXPECT_EQ(rep.city_tax_pdf_button->text(), QStringLiteral("Esporta tassa soggiorno PDF"));
}

TEST_F(PmReportTabsTest, HiddenTabsDrawWhenTheirRowsAreRead) {
    pm.refresh_pm();
    rep.refresh_report();
    // A refresh while the tabs are hidden only marks them.
    auto snap = std::make_shared<const Snapshot>(Snapshot::load(store));
    pm.refreshed(snap);
    rep.refreshed(snap);
    EXPECT_TRUE(pm.stale());
    EXPECT_TRUE(rep.stale());
    const int loads = rctx.loads;
    EXPECT_EQ(pm.rows().size(), 2u);
    EXPECT_EQ(rep.rows().size(), 22u);
    EXPECT_EQ(pm.rows().size(), 2u);
    EXPECT_EQ(rctx.loads, loads + 2);
}

TEST(PmReportNoApartments, EmptyPmTableAndEighteenZeroRows) {
    test::TempDir dir;
    Store s(dir / "rr.db");
    test::FakeContext ctx(s);
    PmTab pm(ctx, nullptr);
    ReportTab rep(ctx, nullptr);
    pm.refresh_pm();
    rep.refresh_report();
    EXPECT_EQ(pm.pmtree->model()->rowCount(), 0);
    // No apartment, no night to offer: the ratios have no value.
    ASSERT_EQ(rep.rtree->model()->rowCount(), 22);
    for (int r = 0; r < 18; ++r)
        EXPECT_EQ(rep.rtree->model()->index(r, 1).data().toString(), QStringLiteral("0,00 €"));
    EXPECT_EQ(rep.rtree->model()->index(18, 1).data().toString(), QStringLiteral("0"));
    for (int r = 19; r < 22; ++r)
        EXPECT_EQ(rep.rtree->model()->index(r, 1).data().toString(), QStringLiteral("—")) << r;
}

}  // namespace
}  // namespace rr
