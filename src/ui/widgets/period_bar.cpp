#include "ui/widgets/period_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/dates.h"
#include "base/names.h"
#include "ui/widgets/widgets.h"

namespace rr {

PeriodBar::PeriodBar(QWidget* parent, const QString& prefix, std::function<void()> refresh)
    : QWidget(parent) {
    setObjectName(prefix + QStringLiteral("bar"));
    auto* bar = new QHBoxLayout(this);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(6);

    bar->addWidget(new QLabel(QStringLiteral("Appartamento:"), this));
    prop = new QComboBox(this);
    prop->setObjectName(prefix + QStringLiteral("combo"));
    prop->setEditable(false);
    prop->setFixedWidth(char_width(prop, 28) + 28);
    // Every apartment until refresh fills in the names; it keeps the choice.
    prop->addItem(QString::fromUtf8(ALL));
    bar->addWidget(prop);
    bar->addSpacing(6);

    bar->addWidget(new QLabel(QStringLiteral("Mese:"), this));
    month = new QComboBox(this);
    month->setObjectName(prefix + QStringLiteral("month"));
    month->setEditable(false);
    month->setFixedWidth(char_width(month, 10) + 28);
    month->addItem(QString::fromUtf8(ALL_MONTHS));
    for (int m = 1; m <= 12; ++m) month->addItem(QString::number(m));
    bar->addWidget(month);
    bar->addSpacing(6);

    bar->addWidget(new QLabel(QStringLiteral("Anno:"), this));
    year = new QLineEdit(this);
    year->setObjectName(prefix + QStringLiteral("year"));
    year->setFixedWidth(char_width(year, 8) + 12);
    year->setText(QString::number(today().year));
    bar->addWidget(year);
    bar->addSpacing(6);

    refresh_button = new QPushButton(QStringLiteral("Aggiorna"), this);
    refresh_button->setObjectName(prefix + QStringLiteral("refresh"));
    bar->addWidget(refresh_button);
    bar->addStretch(1);

    connect(prop, &QComboBox::activated, this, [refresh] { refresh(); });
    connect(month, &QComboBox::activated, this, [refresh] { refresh(); });
    connect(refresh_button, &QPushButton::clicked, this, [refresh] { refresh(); });
}

PeriodFilter PeriodBar::filter() const {
    return PeriodFilter{prop->currentText().toStdString(), month->currentText().toStdString(),
                        year->text().toStdString()};
}

PeriodBar* period_bar(QWidget* parent, const QString& prefix, std::function<void()> refresh) {
    return new PeriodBar(parent, prefix, std::move(refresh));
}

}  // namespace rr
