// The "Property Manager" tab: the period bar, one row per apartment with the
// manager's fee method and figures, and the export buttons.
#pragma once

#include <string>
#include <vector>

#include "ui/tabs/period_table_tab.h"

namespace rr {

class PmTab : public PeriodTableTab {
    Q_OBJECT

  public:
    PmTab(TabContext& ctx, QWidget* parent);

    // The "Totale" line under the rows shown now (in the PDF, not the CSV).
    const std::vector<std::string>& total();

    QComboBox* pmcombo = nullptr;
    QTableView* pmtree = nullptr;
    QPushButton* csv_button = nullptr;
    QPushButton* pdf_button = nullptr;
    QPushButton* owner_button = nullptr;

  public slots:
    // Draws again from the current data (the snapshot in hand while nothing
    // was written).
    void refresh_pm() { redraw(); }

  protected:
    TextRows rows_for(const Snapshot& snap, const PeriodFilter& f) override;
    // The "Totale" line in the window too, under rows that are there.
    std::vector<std::string> total_for() override;
    // The bookings no apartment's row counts.
    std::string note_for() override { return others_; }

  private:
    std::vector<std::string> total_;
    std::string others_;
};

}  // namespace rr
