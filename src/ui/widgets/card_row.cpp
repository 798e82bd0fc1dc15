#include "ui/widgets/card_row.h"

#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/frame/style.h"

namespace rr {

namespace {

QString label_css(const char* colour) {
    return QStringLiteral("color: %1; background: transparent; border: none;")
        .arg(QString::fromUtf8(colour));
}

}  // namespace

CardRow::CardRow(QWidget* parent, Shape shape, int most_points)
    : QWidget(parent), shape_(shape), most_(most_points), points_(most_points) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
}

void CardRow::add_card(const QString& title, const QString& value) {
    auto* box = new QFrame(this);
    box->setObjectName(QString::fromUtf8(style::BOX));
    box->setProperty("card", true);
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* t = new QLabel(title, box);
    t->setObjectName(QStringLiteral("cardTitle"));
    QFont tf(QString::fromUtf8(style::FONT), 10);
    tf.setBold(true);
    t->setFont(tf);
    t->setStyleSheet(label_css(style::SUBTLE));

    auto* v = new QLabel(value, box);
    v->setObjectName(QStringLiteral("cardValue"));
    QFont vf(QString::fromUtf8(style::FONT), points_);
    vf.setBold(true);
    v->setFont(vf);
    v->setStyleSheet(label_css(style::NAVY));
    v->setMinimumWidth(1);
    v->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A card added to a row in sight is laid out later, without the row
    // itself changing size: its amount's own width decides.
    v->installEventFilter(this);

    if (shape_ == Shape::inline_) {
        auto* l = new QHBoxLayout(box);
        l->setContentsMargins(12, 5, 12, 5);
        l->setSpacing(8);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->addWidget(t);
        l->addWidget(v, 1);
    } else {
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(12, 8, 12, 10);
        l->setSpacing(2);
        t->setWordWrap(true);
        t->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->addWidget(t);
        l->addWidget(v);
        l->addStretch(1);
    }
    static_cast<QHBoxLayout*>(layout())->addWidget(box, 1);
    boxes_.push_back(box);
    titles_.push_back(t);
    values_.push_back(v);
    fit();
}

void CardRow::set_value(int card, const QString& value) {
    if (card < 0 || card >= count()) return;
    QLabel* v = values_[static_cast<std::size_t>(card)];
    if (v->text() == value) return;
    v->setText(value);
    fit();
}

void CardRow::set_title(int card, const QString& title) {
    if (card < 0 || card >= count()) return;
    QLabel* t = titles_[static_cast<std::size_t>(card)];
    if (t->text() == title) return;
    t->setText(title);
    fit();
}

void CardRow::set_tooltip(int card, const QString& tip) {
    if (card >= 0 && card < count()) boxes_[static_cast<std::size_t>(card)]->setToolTip(tip);
}

void CardRow::clear() {
    for (QFrame* b : boxes_) delete b;
    boxes_.clear();
    titles_.clear();
    values_.clear();
}

void CardRow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    fit();
}

bool CardRow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        const auto* r = static_cast<QResizeEvent*>(event);
        if (r->size().width() != r->oldSize().width()) fit();
    }
    return QWidget::eventFilter(watched, event);
}

void CardRow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    fit();
}

void CardRow::fit() {
    if (values_.empty()) return;
    // The titles of a stacked row as high as the tallest: the amounts under
    // them stand on one line.
    if (shape_ == Shape::stacked) {
        int high = 0;
        for (QLabel* t : titles_) high = std::max(high, t->heightForWidth(std::max(1, t->width())));
        for (QLabel* t : titles_)
            if (high > 0 && t->height() != high) t->setFixedHeight(high);
    }
    QFont f = values_.front()->font();
    int pt = most_;
    for (; pt > LEAST_POINTS; --pt) {
        f.setPointSize(pt);
        const QFontMetrics fm(f);
        bool fits = true;
        for (const QLabel* v : values_)
            if (fm.horizontalAdvance(v->text()) > v->contentsRect().width()) {
                fits = false;
                break;
            }
        if (fits) break;
    }
    points_ = pt;
    f.setPointSize(pt);
    for (QLabel* v : values_)
        if (v->font().pointSize() != pt) v->setFont(f);
}

}  // namespace rr
