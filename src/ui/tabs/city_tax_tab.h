// The "Imposta di soggiorno" tab: for one apartment and year, the return of
// each of its periods (presences, tax by who collected it, payments, balance
// and deadline, red when late), the payments made to the comune with their
// entry and deletion, and the exports of the return and of the year's
// declaration worksheet.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "model/city_tax_returns.h"
#include "ui/frame/tab.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace rr {

class TextTableModel;
class PeriodRowsModel;

class CityTaxTab : public Tab {
    Q_OBJECT

  public:
    CityTaxTab(TabContext& ctx, QWidget* parent);

    QComboBox* property_combo = nullptr;
    QLineEdit* year_edit = nullptr;
    QLabel* terms_label = nullptr;
    QPushButton* return_pdf_button = nullptr;
    QPushButton* return_csv_button = nullptr;
    QPushButton* declaration_pdf_button = nullptr;
    QPushButton* declaration_csv_button = nullptr;
    QTableView* periods_table = nullptr;
    QComboBox* pay_period = nullptr;
    QLineEdit* pay_date = nullptr;
    QLineEdit* pay_amount = nullptr;
    QLineEdit* pay_reference = nullptr;
    QPushButton* pay_button = nullptr;
    QPushButton* delete_payment_button = nullptr;
    QTableView* payments_table = nullptr;

    TextTableModel* periods_model();
    TextTableModel* payments_model();
    int year() const { return year_; }
    // The return drawn last; none without an apartment.
    const std::optional<CityTaxReturn>& shown() const { return return_; }

  public slots:
    void record_payment();
    void delete_payment();
    void export_return_pdf();
    void export_return_csv();
    void export_declaration_pdf();
    void export_declaration_csv();

  protected:
    void draw(const std::shared_ptr<const Snapshot>& snap) override;
    void release() override;

  private:
    void warn(const QString& text);
    std::vector<CityTaxDeclaration> declaration(const Snapshot& snap);

    PeriodRowsModel* periods_ = nullptr;
    TextTableModel* payments_ = nullptr;
    std::vector<std::int64_t> payment_ids_;
    std::optional<CityTaxReturn> return_;
    int year_ = 0;
    // The apartment and year the period picker was filled for.
    std::optional<std::pair<std::int64_t, int>> picker_for_;
};

}  // namespace rr
