// The "Property Manager" tab: the period bar, one row per apartment with the
// manager's fee method and figures, and the export buttons.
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

class PmTab : public QWidget {
    Q_OBJECT

  public:
    PmTab(TabContext& ctx, QWidget* parent);

    PeriodFilter filter() const;
    // The rows now shown (drawn first if a refresh passed while hidden).
    const TextRows& rows();

    PeriodBar* bar = nullptr;
    QComboBox* pmcombo = nullptr;
    QTableView* pmtree = nullptr;
    TextTableModel* model = nullptr;
    QPushButton* csv_button = nullptr;
    QPushButton* pdf_button = nullptr;
    QPushButton* owner_button = nullptr;

  public slots:
    void refresh_pm();
    // A refresh while hidden: redraw when shown, or at once when visible.
    void mark_stale();

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    TabContext& ctx_;
    bool stale_ = false;
};

}  // namespace rr
