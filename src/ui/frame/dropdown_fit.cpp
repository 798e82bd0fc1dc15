#include "ui/frame/dropdown_fit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>

namespace rr {

namespace {

constexpr const char* BUILT_WIDTH = "rrBuiltWidth";

// Paints the shown name cut in the middle when the field is too short.
class ElidePainter : public QObject {
  public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* cb = qobject_cast<QComboBox*>(watched);
        if (!cb || e->type() != QEvent::Paint || cb->isEditable()) return false;
        QStylePainter p(cb);
        QStyleOptionComboBox opt;
        opt.initFrom(cb);
        opt.editable = false;
        opt.frame = true;
        opt.currentText = cb->currentText();
        opt.currentIcon = cb->itemIcon(cb->currentIndex());
        opt.subControls = QStyle::SC_All;
        if (cb->view() && cb->view()->isVisible()) opt.state |= QStyle::State_On;
        p.drawComplexControl(QStyle::CC_ComboBox, opt);
        const QRect field = cb->style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                                        QStyle::SC_ComboBoxEditField, cb);
        const QString whole = opt.currentText;
        opt.currentText = cb->fontMetrics().elidedText(whole, Qt::ElideMiddle, field.width() - 4);
        p.drawControl(QStyle::CE_ComboBoxLabel, opt);
        cb->setToolTip(opt.currentText != whole ? whole : QString());
        return true;
    }
};

// The same names fill many drop-downs at every load: each measured once per
// font.
// font: the font's key and the screen's resolution.
int text_width(const QString& font, const QFontMetrics& fm, const QString& text) {
    static QHash<QString, int> widths;
    if (widths.size() > 4096) widths.clear();
    const QString key = font + text;
    auto it = widths.constFind(key);
    if (it != widths.constEnd()) return *it;
    const int w = fm.horizontalAdvance(text);
    widths.insert(key, w);
    return w;
}

}  // namespace

bool dropdown_fitted(const QComboBox* cb) { return cb && cb->property(BUILT_WIDTH).isValid(); }

void fit_dropdown(QComboBox* cb, int most_chars) {
    if (!cb) return;
    const QFontMetrics fm = cb->fontMetrics();
    const QString font =
        cb->font().key() + QChar(0x1f) + QString::number(cb->logicalDpiX()) + QChar(0x1f);
    int longest = 0;
    for (int i = 0; i < cb->count(); ++i)
        longest = std::max(longest, text_width(font, fm, cb->itemText(i)));
    longest = std::min(longest, fm.horizontalAdvance(QLatin1Char('0')) * most_chars);
    // The arrow and the frame around the text.
    const int want = longest + 36;
    if (cb->view()) cb->view()->setMinimumWidth(want);
    if (!cb->property(BUILT_WIDTH).isValid()) {
        cb->setProperty(BUILT_WIDTH,
                        cb->minimumWidth() == cb->maximumWidth() ? cb->minimumWidth() : -1);
        cb->installEventFilter(new ElidePainter(cb));
    }
    // Up to the longest name where the layout has room, down to the width
    // it was built with where it has not.
    const int built = cb->property(BUILT_WIDTH).toInt();
    if (built > 0) {
        cb->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        cb->setMinimumWidth(built);
        cb->setMaximumWidth(std::max(built, want));
        cb->setSizePolicy(QSizePolicy::Preferred, cb->sizePolicy().verticalPolicy());
    }
    cb->update();
}

}  // namespace rr
