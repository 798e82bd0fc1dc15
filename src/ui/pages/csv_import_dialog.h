// "Importa CSV": the preview of a CSV file before anything is written. Every
// choice changes the plan; the table and the counts are what the core's
// preview of that plan gives, and "Importa" imports with the same plan.
#pragma once

#include <QDialog>
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/file_import.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace rr {

class Store;
class TextTableModel;

inline constexpr const char* CSV_IMPORT_TITLE = "Importa CSV";
// The apartment choice of a file with no apartment column, before one is made.
inline constexpr const char* CSV_NO_PROPERTY = "(nessuno)";

class CsvImportDialog : public QDialog {
    Q_OBJECT

  public:
    // apartments: every apartment name, in name order.
    CsvImportDialog(QWidget* parent, Store& s, std::filesystem::path file, CsvPlan plan,
                    const std::vector<std::string>& apartments);

    const CsvPlan& plan() const { return plan_; }
    const CsvPreview& preview() const { return preview_; }

    QLabel* file_label = nullptr;
    QComboBox* encoding_cb = nullptr;
    std::array<QComboBox*, CSV_FIELDS> column_cbs{};
    QComboBox* property_cb = nullptr;
    QComboBox* platform_cb = nullptr;  // editable: any platform name
    QComboBox* date_order_cb = nullptr;
    QComboBox* number_form_cb = nullptr;
    QLabel* rows_label = nullptr;
    QTableView* table = nullptr;
    TextTableModel* model = nullptr;
    QLabel* summary = nullptr;
    QPushButton* import_button = nullptr;
    QPushButton* cancel_button = nullptr;

  private:
    // The boxes set from the plan, without running their signals.
    void show_plan();
    // The preview of the plan worked out again and shown.
    void update_preview();
    void column_chosen(CsvField f, int index);
    void encoding_chosen(int index);

    Store& store_;
    std::filesystem::path file_;
    CsvPlan plan_;
    CsvPreview preview_;
    std::optional<std::string> failure_;  // the file could not be read again
    bool filling_ = false;
};

}  // namespace rr
