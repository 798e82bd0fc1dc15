// The field table of a record form (apartments, contracts): each field's
// label above its entry, a few fields a row, the entries kept by column name
// so that the form's values go in and out by key.
#pragma once

#include <QString>
#include <Qt>
#include <functional>
#include <map>
#include <span>
#include <string>

class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace rr {

struct FieldSpec {
    const char* key;    // the column name
    const char* label;  // shown above the entry
    int chars;          // the entry's width in average characters
    int span = 1;       // grid columns; a wider field fills them
};

struct FieldTableLook {
    int columns = 2;  // fields a row
    // Makes a label (a plain QLabel when empty).
    std::function<QLabel*(const QString&, QWidget*)> label;
    Qt::Alignment label_align = {};
    // A wide field is at least its width and grows with its columns
    // (false: exactly its width, aligned left).
    bool wide_grows = false;
    // The height of each label row but the first (0: as the label needs).
    int label_row_height = 0;
    // Each entry named by its key (for the window's lookups).
    bool named = false;
};

using FieldMap = std::map<std::string, QLineEdit*>;

// Lays specs out in grid from row 0, field i at row (i / columns) * 2 and
// column i % columns; the entries are children of box.
FieldMap add_field_table(QGridLayout* grid, QWidget* box, std::span<const FieldSpec> specs,
                         const FieldTableLook& look);

std::string field_text(const QLineEdit* e);
void set_field_text(QLineEdit* e, const std::string& text);

// The form's values out of the entries, and back in, for a record's fields
// type (keys() in form order and operator[] by key).
template <class Fields>
Fields read_fields(const FieldMap& fields) {
    Fields f;
    for (const std::string& k : Fields::keys()) f[k] = field_text(fields.at(k));
    return f;
}
template <class Fields>
void write_fields(const FieldMap& fields, const Fields& f) {
    for (const std::string& k : Fields::keys()) set_field_text(fields.at(k), f[k]);
}

}  // namespace rr
