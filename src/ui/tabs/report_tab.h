// The "Report" tab: the period bar, the period's totals as labelled lines for
// one apartment or all, and the export buttons.
#pragma once

#include "ui/tabs/period_table_tab.h"

namespace rr {

class ReportTab : public PeriodTableTab {
    Q_OBJECT

  public:
    ReportTab(TabContext& ctx, QWidget* parent);

    QComboBox* rcombo = nullptr;
    QTableView* rtree = nullptr;
    QPushButton* csv_button = nullptr;
    QPushButton* city_tax_csv_button = nullptr;
    QPushButton* pdf_button = nullptr;
    QPushButton* city_tax_pdf_button = nullptr;

  public slots:
    // Draws again from the current data (the snapshot in hand while nothing
    // was written).
    void refresh_report() { redraw(); }

  protected:
    TextRows rows_for(const Snapshot& snap, const PeriodFilter& f) override;
};

}  // namespace rr
