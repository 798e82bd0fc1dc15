// The "Immobili" tab: the apartment form, its four buttons and the list.
#pragma once

#include <QWidget>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/property_records.h"

class QLineEdit;
class QPushButton;
class QTableView;

namespace rr {

class TabContext;
class PropertyTableModel;

class PropertiesTab : public QWidget {
    Q_OBJECT

  public:
    PropertiesTab(TabContext& ctx, QWidget* parent);

    // The form's fields by column name.
    QLineEdit* field(const std::string& key) const { return fields.at(key); }
    PropertyFields form() const;
    void set_form(const PropertyFields& f);
    // Ids of the selected lines, in list order.
    std::vector<std::int64_t> selected_ids() const;

    std::map<std::string, QLineEdit*> fields;
    QPushButton* add_button = nullptr;
    QPushButton* edit_button = nullptr;
    QPushButton* delete_button = nullptr;
    QPushButton* clear_button = nullptr;
    QTableView* table = nullptr;
    PropertyTableModel* model = nullptr;

  public slots:
    void add_prop();
    void edit_prop();
    void del_prop();
    void clear_property_form();
    void load_selected_property();

  private:
    void show(const Notice& n);
    void failed(const std::exception& e);

    TabContext& ctx_;
};

}  // namespace rr
