// The per-platform defaults of the settings tab: one row per platform, one
// check box column per flag; a new platform added by name. Shows and reads
// the rows; the tab saves them.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "model/platform_defaults.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace rr {

class PlatformDefaultsTable : public QWidget {
    Q_OBJECT

  public:
    // A check box column: its heading and the flag it shows.
    struct Column {
        const char* heading;
        bool PlatformDefault::*flag;
    };
    static const std::vector<Column>& columns();

    explicit PlatformDefaultsTable(QWidget* parent = nullptr);

    void set_defaults(const std::vector<PlatformDefault>& rows);
    std::vector<PlatformDefault> defaults() const;
    // A row for a platform not listed yet, every flag off; false for an
    // empty or listed name (case folded).
    bool add_platform(const std::string& name);

    QTableWidget* table = nullptr;
    QLineEdit* new_platform = nullptr;
    QPushButton* add_button = nullptr;
    QPushButton* save_button = nullptr;

  signals:
    void save_requested();
    // The name typed could not be added.
    void add_refused(const QString& name);
};

}  // namespace rr
