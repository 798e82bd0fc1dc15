#include "ui/widgets/search_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "ui/widgets/widgets.h"

namespace rr {

SearchRow search_row(QWidget* parent, const QString& hint) {
    SearchRow r;
    r.row = new QWidget(parent);
    auto* lay = new QHBoxLayout(r.row);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(6);
    auto* label = new QLabel(QString::fromUtf8(SEARCH_LABEL), r.row);
    r.field = new QLineEdit(r.row);
    r.field->setObjectName(QStringLiteral("search"));
    r.field->setPlaceholderText(hint);
    r.field->setClearButtonEnabled(true);
    r.field->setToolTip(QStringLiteral("%1 (Ctrl+F)").arg(hint));
    r.field->setFixedWidth(char_width(r.field, 36) + 12);
    label->setBuddy(r.field);
    lay->addWidget(label);
    lay->addWidget(r.field);
    r.result = new QLabel(r.row);
    r.result->setObjectName(QStringLiteral("searchResult"));
    r.result->hide();
    lay->addWidget(r.result);
    r.row->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return r;
}

void show_search_result(QLabel* result, const std::string& text) {
    if (!result) return;
    result->setText(QString::fromStdString(text));
    result->setVisible(!text.empty());
}

}  // namespace rr
