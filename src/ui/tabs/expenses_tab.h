// The "Spese" tab: the apartment filter, the expense form with its month
// repetition, and the list of expenses, newest first.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/expense_records.h"
#include "model/list_search.h"
#include "model/report_docs.h"
#include "ui/frame/tab.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace rr {

class ColumnFit;
class ExpenseTableModel;

class ExpensesTab : public Tab {
    Q_OBJECT

  public:
    ExpensesTab(TabContext& ctx, QWidget* parent);

    // The form as typed, and filling it (the "Immobile" choice included).
    ExpenseFormTexts form_texts() const;
    void set_form_texts(const ExpenseFormTexts& f);

    // Ids of the selected list rows, in list order.
    std::vector<std::int64_t> selected_ids();
    // The list's model, drawn from the current data.
    ExpenseTableModel* list_model();
    // What the "Esporta PDF" button hands over.
    ExportRequest expenses_export();
    QString exp_repeat_label() const;

    // The expense being edited; none while adding.
    std::optional<std::int64_t> expense_edit_id;
    // Month keys ("2025-02") to repeat the entry in; empty: no repetition.
    std::vector<std::string> exp_repeat_months;

    QComboBox* eviewcombo = nullptr;
    QComboBox* ecombo = nullptr;
    QLineEdit* e_date = nullptr;
    QLineEdit* e_category = nullptr;
    QLineEdit* e_description = nullptr;
    QLineEdit* e_amount = nullptr;
    QComboBox* e_charged = nullptr;
    QPushButton* save_button = nullptr;
    QPushButton* edit_button = nullptr;
    QPushButton* delete_button = nullptr;
    QPushButton* months_button = nullptr;
    QPushButton* cancel_edit_button = nullptr;
    QPushButton* pdf_button = nullptr;
    QLabel* repeat_line = nullptr;
    // "Cerca": narrows the list to the expenses whose apartment, category or
    // description holds the typed text, on top of the apartment filter.
    QLineEdit* search = nullptr;
    QLabel* search_result = nullptr;  // what the search found
    QTableView* et = nullptr;
    ExpenseTableModel* model = nullptr;  // as last drawn; list_model() draws first

  public slots:
    // Rebuilds the list from the filter's choice.
    void refresh_expenses();
    void choose_expense_months();
    void save_expense();
    void load_expense_for_edit();
    void clear_expense_form();
    void del_exp();

    bool focus_search() override;
    bool new_entry() override;
    bool delete_selection() override;

  protected:
    void draw(const std::shared_ptr<const Snapshot>& snap) override;
    void release() override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void build_form();
    void build_list();
    // The buttons beside the fields (wide) or on a line under the form.
    void arrange_buttons(bool wide);
    // The width that the fields and the buttons beside them need.
    int wide_width() const;
    void set_repeat_line(const QString& text);
    void fit_repeat_line();

    ColumnFit* fit_ = nullptr;
    ListSearch search_;
    QGridLayout* grid_ = nullptr;
    QWidget* narrow_row_ = nullptr;
    std::optional<bool> wide_;  // none until first arranged
};

}  // namespace rr
