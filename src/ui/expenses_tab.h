// The "Spese" tab: the apartment filter, the expense form with its month
// repetition, and the list of expenses, newest first.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/expense_records.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace rr {

class TabContext;
class ExpenseTableModel;

class ExpensesTab : public QWidget {
    Q_OBJECT

  public:
    ExpensesTab(TabContext& ctx, QWidget* parent);

    // The form as typed, and filling it (the "Immobile" choice included).
    ExpenseFormTexts form_texts() const;
    void set_form_texts(const ExpenseFormTexts& f);

    // Ids of the selected list rows, in list order.
    std::vector<std::int64_t> selected_ids() const;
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
    QTableView* et = nullptr;
    ExpenseTableModel* model = nullptr;

  public slots:
    void refresh_expenses();
    void choose_expense_months();
    void save_expense();
    void load_expense_for_edit();
    void clear_expense_form();
    void del_exp();

  private:
    void build_form();
    void build_list();
    void show(const ExpenseNotice& n);

    TabContext& ctx_;
};

}  // namespace rr
