// The "Cerca" line above a list: a label and a field that narrows the list
// as the user types (Ctrl+F brings the cursor there).
#pragma once

#include <QString>
#include <string>

class QLabel;
class QLineEdit;
class QWidget;

namespace rr {

inline constexpr const char* SEARCH_LABEL = "Cerca:";

struct SearchRow {
    QWidget* row = nullptr;
    QLineEdit* field = nullptr;
    QLabel* result = nullptr;  // what the search found; hidden while nothing is typed
};

// Shows text beside the field, or hides the line when text is empty.
void show_search_result(QLabel* result, const std::string& text);

// hint: what the field searches in, shown while it is empty.
SearchRow search_row(QWidget* parent, const QString& hint);

}  // namespace rr
