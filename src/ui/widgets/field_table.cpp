#include "ui/widgets/field_table.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "ui/widgets/widgets.h"

namespace rr {

FieldMap add_field_table(QGridLayout* grid, QWidget* box, std::span<const FieldSpec> specs,
                         const FieldTableLook& look) {
    FieldMap fields;
    int i = 0;
    for (const FieldSpec& fs : specs) {
        const QString text = QString::fromUtf8(fs.label);
        QLabel* label = look.label ? look.label(text, box) : new QLabel(text, box);
        auto* edit = new QLineEdit(box);
        if (look.named) edit->setObjectName(QString::fromUtf8(fs.key));
        fields[fs.key] = edit;
        const int row = (i / look.columns) * 2, col = i % look.columns;
        grid->addWidget(label, row, col, look.label_align);
        if (fs.span > 1 && look.wide_grows) {
            edit->setMinimumWidth(char_width(edit, fs.chars));
            grid->addWidget(edit, row + 1, col, 1, fs.span);
        } else {
            edit->setFixedWidth(char_width(edit, fs.chars) + 12);
            grid->addWidget(edit, row + 1, col, 1, fs.span, Qt::AlignLeft);
        }
        if (row > 0 && look.label_row_height > 0)
            grid->setRowMinimumHeight(row, look.label_row_height);
        ++i;
    }
    return fields;
}

std::string field_text(const QLineEdit* e) { return u(e->text()); }

void set_field_text(QLineEdit* e, const std::string& text) { set_field(e, q(text)); }

}  // namespace rr
