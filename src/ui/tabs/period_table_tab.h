// The body that the "Property Manager" and "Report" tabs share: the period
// bar, one table of texts drawn for the bar's period, and a row of buttons
// under it. A tab names its bar and table, gives its columns and rows, and
// adds its buttons.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/dashboard_rows.h"
#include "model/totals.h"
#include "ui/frame/tab.h"
#include "ui/models/text_table_model.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace rr {

class FlowLayout;

class PeriodBar;

class PeriodTableTab : public Tab {
    Q_OBJECT

  public:
    // Apartment, month and year as the bar shows them now.
    PeriodFilter filter() const;
    // The rows shown now, drawn first if a refresh passed while hidden.
    const TextRows& rows();

    PeriodBar* bar = nullptr;
    TextTableModel* model = nullptr;

  protected:
    // prefix names the bar's selectors ("pm": pmcombo...), table_name the view.
    PeriodTableTab(TabContext& ctx, const QString& title, const QString& prefix,
                   const QString& table_name, std::vector<TableColumn> columns, QWidget* parent);

    // The rows of the period, as the table shows them.
    virtual TextRows rows_for(const Snapshot& snap, const PeriodFilter& f) = 0;
    // The bold line under those rows, after rows_for; none when empty.
    virtual std::vector<std::string> total_for() { return {}; }
    // A line under the table, after rows_for; hidden when empty.
    virtual std::string note_for() { return {}; }
    // A button of the row under the table; click runs under the tab's title.
    QPushButton* add_button(const QString& text, const QString& name,
                            const std::function<void()>& click);

    QComboBox* apartment() const;
    QTableView* table() const { return table_; }

    void draw(const std::shared_ptr<const Snapshot>& snap) override;
    void release() override { model->release(); }

  private:
    QTableView* table_ = nullptr;
    FlowLayout* buttons_ = nullptr;
    QLabel* note_ = nullptr;
};

}  // namespace rr
