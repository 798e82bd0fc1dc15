// The "Contratti proprietari" tab: the apartment selector, the contract form,
// its three buttons and the summary table of every apartment's contract.
#pragma once

#include <QString>
#include <QWidget>
#include <map>
#include <string>

#include "model/contract_records.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace rr {

class TabContext;
class ContractTableModel;

class ContractsTab : public QWidget {
    Q_OBJECT

  public:
    ContractsTab(TabContext& ctx, QWidget* parent);

    // The chosen apartment's name, or empty (the owner's PDF statement reads it).
    QString contract_prop() const;

    // The form's fields by column name.
    QLineEdit* field(const std::string& key) const { return fields.at(key); }
    ContractFields form() const;
    void set_form(const ContractFields& f);

    QComboBox* contract_combo = nullptr;
    std::map<std::string, QLineEdit*> fields;
    QPushButton* save_button = nullptr;
    QPushButton* delete_button = nullptr;
    QPushButton* pdf_button = nullptr;
    QTableView* table = nullptr;
    ContractTableModel* model = nullptr;

  public slots:
    // Sets the selector's choices (apartment names, current choice kept) and
    // redraws the table.
    void refresh_contracts();
    void load_contract();
    void save_contract();
    void delete_contract();

  private:
    void show(const Notice& n);

    TabContext& ctx_;
};

}  // namespace rr
