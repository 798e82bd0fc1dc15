// The "Immobili" tab: the apartment form, its four buttons and the list.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/property_records.h"
#include "ui/frame/tab.h"

class QLineEdit;
class QPushButton;
class QTableView;

namespace rr {

class ColumnFit;
class PropertyTableModel;

class PropertiesTab : public Tab {
    Q_OBJECT

  public:
    PropertiesTab(TabContext& ctx, QWidget* parent);

    // The form's fields by column name.
    QLineEdit* field(const std::string& key) const { return fields.at(key); }
    PropertyFields form() const;
    void set_form(const PropertyFields& f);
    // Ids of the selected lines, in list order.
    std::vector<std::int64_t> selected_ids();
    // The table's model, drawn from the current data.
    PropertyTableModel* table_model();

    std::map<std::string, QLineEdit*> fields;
    QPushButton* add_button = nullptr;
    QPushButton* edit_button = nullptr;
    QPushButton* delete_button = nullptr;
    QPushButton* clear_button = nullptr;
    QTableView* table = nullptr;

  public slots:
    void add_prop();
    void edit_prop();
    void del_prop();
    void clear_property_form();
    void load_selected_property();

    bool new_entry() override;
    bool delete_selection() override;

  protected:
    void draw(const std::shared_ptr<const Snapshot>& snap) override;
    void release() override;
    QString first_step() const override;

  private:
    PropertyTableModel* model_ = nullptr;
    ColumnFit* fit_ = nullptr;
};

}  // namespace rr
