// The "Cerca" line above a list: a label and a field that narrows the list
// as the user types (Ctrl+F brings the cursor there).
#pragma once

#include <QString>

class QLineEdit;
class QWidget;

namespace rr {

inline constexpr const char* SEARCH_LABEL = "Cerca:";

struct SearchRow {
    QWidget* row = nullptr;
    QLineEdit* field = nullptr;
};

// hint: what the field searches in, shown while it is empty.
SearchRow search_row(QWidget* parent, const QString& hint);

}  // namespace rr
