// The "Dashboard" tab: apartment and period bar, seven cards of amounts and
// four of nights, the period summary, the month-by-month table of one year
// and its chart.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <string>
#include <utility>

#include "model/dashboard_rows.h"
#include "ui/frame/tab.h"
#include "ui/models/text_table_model.h"
#include "ui/widgets/card_row.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QVBoxLayout;
#ifdef RR_HAVE_CHARTS
class QBarCategoryAxis;
class QBarSet;
class QCategoryAxis;
class QChart;
class QChartView;
#endif

namespace rr {

class OverlapBanner;

class DashboardTab : public Tab {
    Q_OBJECT

  public:
    DashboardTab(TabContext& ctx, QWidget* parent);

    // The period fields as they stand.
    DashboardFields fields() const;
    // The (month, year) of a PeriodFilter; corrects an unreadable month or
    // year in its field first.
    std::pair<std::string, std::string> dashboard_period_filters();
    std::string dashboard_period_label() const;
    // Adds one card to the right of the others.
    void card(const QString& title, const QString& value);
    // The four values of the second row as shown, drawn first if needed.
    QStringList occupancy_values();

    // What is shown now, drawn first if a refresh passed while hidden.
    const TextRows& summary_rows();
    const TextRows& month_rows();
    const DashboardChart& chart_data();

    QComboBox* dcombo = nullptr;
    QComboBox* dperiod_cb = nullptr;
    QComboBox* dmonth_cb = nullptr;
    QLineEdit* dyear = nullptr;
    QPushButton* refresh_button = nullptr;
    QPushButton* csv_button = nullptr;
    QPushButton* pdf_button = nullptr;
    // The seven cards, one value size for the row.
    CardRow* cards = nullptr;
    // Nights sold, occupancy, ADR and RevPAR, under the seven cards; one
    // value size for their row.
    CardRow* occupancy_cards = nullptr;
    // "⚠ N coppie sovrapposte, ..." under the cards, while there is any.
    OverlapBanner* overlap_banner = nullptr;
    QTableView* rep = nullptr;
    TextTableModel* rep_model = nullptr;
    // "Guadagni divisi per mese — 2026": the year the table shows.
    QLabel* months_title = nullptr;
    QTableView* dmonthly = nullptr;
    TextTableModel* dmonthly_model = nullptr;
#ifdef RR_HAVE_CHARTS
    QChartView* chart_view = nullptr;
    QChart* chart = nullptr;
    QBarSet* gross_set = nullptr;
    QBarSet* net_set = nullptr;
    QBarSet* last_year_set = nullptr;
#endif

  public slots:
    // Draws again from the current data (the snapshot in hand while nothing
    // was written).
    void refresh_dash();

  protected:
    void draw(const std::shared_ptr<const Snapshot>& snap) override;
    void release() override;

  private:
    void build_bar();
    void build_halves();
    void build_chart(QWidget* parent, QVBoxLayout* into);
    // compact: title and value on one line, the value in a smaller size.
    void apply_corrections(const DashboardPeriod& p);
    void draw_chart(const DashboardChart& c);

    DashboardChart chart_;
#ifdef RR_HAVE_CHARTS
    QCategoryAxis* y_axis_ = nullptr;
    QBarCategoryAxis* x_axis_ = nullptr;
#endif
};

}  // namespace rr
