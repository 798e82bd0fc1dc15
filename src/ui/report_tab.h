// The "Report" tab: the period bar, the period's totals as labelled lines for
// one apartment or all, and the export buttons.
#pragma once

#include <QWidget>

#include "model/totals.h"
#include "ui/text_table_model.h"

class QComboBox;
class QPushButton;
class QShowEvent;
class QTableView;

namespace rr {

class TabContext;
class PeriodBar;

class ReportTab : public QWidget {
    Q_OBJECT

  public:
    ReportTab(TabContext& ctx, QWidget* parent);

    PeriodFilter filter() const;
    // The rows now shown (drawn first if a refresh passed while hidden).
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
    void refresh_report();
    // A refresh while hidden: redraw when shown, or at once when visible.
    void mark_stale();

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    TabContext& ctx_;
    bool stale_ = false;
};

}  // namespace rr
