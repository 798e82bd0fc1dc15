#include "ui/widgets/filter_bar.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>

#include "ui/frame/style.h"

namespace rr {

void FilterBar::add(QWidget* w) const { layout->insertWidget(layout->count() - 1, w); }

void FilterBar::add_spacing(int px) const { layout->insertSpacing(layout->count() - 1, px); }

FilterBar filter_bar(QWidget* parent, const QString& value, const std::function<void()>& command) {
    FilterBar fb;
    fb.bar = new QWidget(parent);
    fb.bar->setObjectName(QStringLiteral("filterBar"));
    fb.bar->setAttribute(Qt::WA_StyledBackground, true);
    fb.bar->setStyleSheet(
        QStringLiteral("QWidget#filterBar { background: %1; }").arg(QString::fromUtf8(style::BG)));
    fb.layout = new QHBoxLayout(fb.bar);
    fb.layout->setContentsMargins(0, 0, 0, 0);
    fb.layout->setSpacing(6);

    auto* label = new QLabel(QStringLiteral("Appartamento:"), fb.bar);
    label->setObjectName(QStringLiteral("filterLabel"));
    QFont f(QString::fromUtf8(style::FONT), 10);
    f.setBold(true);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("font-family: \"%1\"; font-size: 10pt; font-weight: bold;")
                             .arg(QString::fromUtf8(style::FONT)));
    fb.layout->addWidget(label);

    fb.combo = new QComboBox(fb.bar);
    fb.combo->setEditable(false);
    fb.combo->setFixedWidth(fb.combo->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 30 + 28);
    // One entry, the starting value, until refresh sets the choices and keeps
    // the current one.
    if (!value.isEmpty()) fb.combo->addItem(value);
    fb.layout->addWidget(fb.combo);
    fb.layout->addStretch(1);

    if (command)
        QObject::connect(fb.combo, &QComboBox::activated, fb.bar, [command] { command(); });
    return fb;
}

}  // namespace rr
