// The "Contratti proprietari" tab: the apartment selector, the contract form,
// its three buttons and the summary table of every apartment's contract.
#pragma once

#include <QString>
#include <map>
#include <memory>
#include <string>

#include "model/contract_records.h"
#include "ui/frame/tab.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace rr {

class ColumnFit;
class ContractTableModel;

class ContractsTab : public Tab {
    Q_OBJECT

  public:
    ContractsTab(TabContext& ctx, QWidget* parent);

    // The chosen apartment's name, or empty (the owner's PDF statement reads it).
    QString contract_prop() const;

    // The form's fields by column name.
    QLineEdit* field(const std::string& key) const { return fields.at(key); }
    ContractFields form() const;
    void set_form(const ContractFields& f);
    // The summary table's model, drawn from the current data.
    ContractTableModel* table_model();

    // The names alone, filled at every refresh; starts empty.
    QComboBox* contract_combo = nullptr;
    std::map<std::string, QLineEdit*> fields;
    QPushButton* save_button = nullptr;
    QPushButton* delete_button = nullptr;
    QPushButton* pdf_button = nullptr;
    QTableView* table = nullptr;

  public slots:
    // Redraws the table. The selector's choices come with the data it is
    // drawn from, the current choice kept.
    void refresh_contracts();
    void load_contract();
    void save_contract();
    void delete_contract();

  protected:
    void draw(const std::shared_ptr<const Snapshot>& snap) override;
    void release() override;

  private:
    ContractTableModel* model_ = nullptr;
    ColumnFit* fit_ = nullptr;
};

}  // namespace rr
