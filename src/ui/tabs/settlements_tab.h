// The "Liquidazioni" tab: the month and year, one row per apartment with a
// contract (net now, net closed, difference, status, due date), the buttons
// that close, pay, reopen and print the settlements, and the tax withheld in
// the year by month of payment.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/settlements.h"
#include "ui/frame/tab.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace rr {

class ColumnFit;
class SettlementTableModel;
class TextTableModel;

class SettlementsTab : public Tab {
    Q_OBJECT

  public:
    SettlementsTab(TabContext& ctx, QWidget* parent);

    // The month and year shown; the year as typed is read at each draw.
    void set_period(int year, int month);
    int year() const { return year_; }
    int month() const { return month_; }

    // The rows drawn from the current data.
    SettlementTableModel* table_model();
    TextTableModel* withholding_model();
    // Selects the rows of these apartments (test and keyboard helpers).
    void select(const std::vector<std::string>& names);

    QComboBox* month_combo = nullptr;
    QLineEdit* year_edit = nullptr;
    QTableView* table = nullptr;
    QPushButton* close_button = nullptr;
    QPushButton* pay_button = nullptr;
    QPushButton* reopen_button = nullptr;
    QPushButton* document_button = nullptr;
    QPushButton* export_button = nullptr;
    QLabel* withholding_heading = nullptr;
    QLabel* short_let_warning = nullptr;  // the owners marked, one line each
    QTableView* withholding_table = nullptr;
    QPushButton* certification_button = nullptr;

  public slots:
    void close_selected();
    void pay_selected();
    void reopen_selected();
    void owner_document();
    void export_month();
    void export_certification();

  protected:
    void draw(const std::shared_ptr<const Snapshot>& snap) override;
    void release() override;

  private:
    std::vector<const SettlementRow*> selected() const;
    void warn(const std::string& text);
    // Asks (when question is not empty), then writes the rows' month in one
    // go; a refusal of the rules is a warning, anything else an error box.
    using SettlementWrite =
        std::function<void(Store&, const std::vector<std::int64_t>&, int year, int month)>;
    void write_rows(const std::vector<const SettlementRow*>& rows, const std::string& question,
                    const SettlementWrite& write);
    // Writes the stored settlement's document; false when there is none.
    bool write_document(std::int64_t pid, const QString& path);

    SettlementTableModel* model_ = nullptr;
    ColumnFit* fit_ = nullptr;
    TextTableModel* withholding_ = nullptr;
    int year_ = 0;
    int month_ = 0;
};

}  // namespace rr
