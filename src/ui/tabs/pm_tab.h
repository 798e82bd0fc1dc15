// The "Property Manager" tab: the period bar, one row per apartment with the
// manager's fee method and figures, and the export buttons.
#pragma once

#include "model/totals.h"
#include "ui/frame/tab.h"
#include "ui/models/text_table_model.h"

class QComboBox;
class QPushButton;
class QTableView;

namespace rr {

class PeriodBar;

class PmTab : public Tab {
    Q_OBJECT

  public:
    PmTab(TabContext& ctx, QWidget* parent);

    PeriodFilter filter() const;
    // The rows shown now, drawn first if a refresh passed while hidden.
    const TextRows& rows();

    PeriodBar* bar = nullptr;
    QComboBox* pmcombo = nullptr;
    QTableView* pmtree = nullptr;
    TextTableModel* model = nullptr;
    QPushButton* csv_button = nullptr;
    QPushButton* pdf_button = nullptr;
    QPushButton* owner_button = nullptr;

  public slots:
    // Draws again from the current data (the snapshot in hand while nothing
    // was written).
    void refresh_pm();

  protected:
    void draw(const std::shared_ptr<const Snapshot>& snap) override;
    void release() override { model->release(); }
};

}  // namespace rr
