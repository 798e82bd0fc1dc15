// The "Report" tab: the period bar, the period's totals as labelled lines for
// one apartment or all, and the export buttons.
#pragma once

#include "model/totals.h"
#include "ui/frame/tab.h"
#include "ui/models/text_table_model.h"

class QComboBox;
class QPushButton;
class QTableView;

namespace rr {

class PeriodBar;

class ReportTab : public Tab {
    Q_OBJECT

  public:
    ReportTab(TabContext& ctx, QWidget* parent);

    PeriodFilter filter() const;
    // The rows shown now, drawn first if a refresh passed while hidden.
    const TextRows& rows();

    PeriodBar* bar = nullptr;
    QComboBox* rcombo = nullptr;
    QTableView* rtree = nullptr;
    TextTableModel* model = nullptr;
    QPushButton* csv_button = nullptr;
    QPushButton* city_tax_csv_button = nullptr;
    QPushButton* pdf_button = nullptr;
    QPushButton* city_tax_pdf_button = nullptr;

  public slots:
    // Draws again from the current data (the snapshot in hand while nothing
    // was written).
    void refresh_report();

  protected:
    void draw(const std::shared_ptr<const Snapshot>& snap) override;
    void release() override { model->release(); }
};

}  // namespace rr
