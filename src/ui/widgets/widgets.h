// Small helpers every tab uses to build its widgets and pass texts between
// Qt and the core.
#pragma once

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <string>

namespace rr {

inline QString q(const std::string& s) { return QString::fromStdString(s); }
inline std::string u(const QString& s) { return s.toStdString(); }

// Width of n average characters, as the fields are sized in characters.
inline int char_width(const QWidget* w, int n) {
    return w->fontMetrics().horizontalAdvance('0') * n;
}

// An entry field n characters wide.
inline QLineEdit* entry(QWidget* parent, int chars) {
    auto* e = new QLineEdit(parent);
    e->setFixedWidth(char_width(e, chars) + 12);
    return e;
}

// Fills a field of a form, showing the start of a long text: the field
// ends at the cursor otherwise.
inline void set_field(QLineEdit* e, const QString& text) {
    e->setText(text);
    e->setCursorPosition(0);
}

// A read-only drop-down n characters wide.
inline QComboBox* dropdown(QWidget* parent, int chars) {
    auto* c = new QComboBox(parent);
    c->setEditable(false);
    c->setFixedWidth(char_width(c, chars) + 28);
    return c;
}

// A label and its field, kept together on one line of a filter bar.
inline QWidget* labelled(QWidget* parent, const QString& label, QWidget* field) {
    auto* box = new QWidget(parent);
    auto* lay = new QHBoxLayout(box);
    lay->setContentsMargins(0, 0, 6, 0);
    lay->setSpacing(6);
    lay->addWidget(new QLabel(label, box));
    field->setParent(box);
    lay->addWidget(field);
    return box;
}

}  // namespace rr
