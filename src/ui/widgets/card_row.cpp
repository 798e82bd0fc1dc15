#include "ui/widgets/card_row.h"

#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>

#include "ui/frame/style.h"

namespace rr {

namespace {

constexpr int SIDE = 12;

QString label_css(const char* colour) {
    return QStringLiteral("color: %1; background: transparent; border: none;")
        .arg(QString::fromUtf8(colour));
}

}  // namespace

CardRow::CardRow(QWidget* parent) : QWidget(parent), grid_(new QGridLayout(this)) {
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(8);
    grid_->setVerticalSpacing(2);
    // The titles' row is as high as the tallest title: the amounts below
    // stand on one line.
    grid_->setRowStretch(2, 1);
}

void CardRow::add_card(const QString& title, const QString& value) {
    const int c = count();
    auto* box = new QFrame(this);
    box->setObjectName(QString::fromUtf8(style::BOX));
    box->setProperty("card", true);
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    grid_->addWidget(box, 0, c, 3, 1);

    auto* t = new QLabel(title, this);
    t->setObjectName(QStringLiteral("cardTitle"));
    QFont tf(QString::fromUtf8(style::FONT), 10);
    tf.setBold(true);
    t->setFont(tf);
    t->setStyleSheet(label_css(style::SUBTLE));
    t->setWordWrap(true);
    t->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    t->setContentsMargins(SIDE, 8, SIDE, 0);
    t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    grid_->addWidget(t, 0, c);

    auto* v = new QLabel(value, this);
    v->setObjectName(QStringLiteral("cardValue"));
    QFont vf(QString::fromUtf8(style::FONT), points_);
    vf.setBold(true);
    v->setFont(vf);
    v->setStyleSheet(label_css(style::NAVY));
    v->setContentsMargins(SIDE, 0, SIDE, 10);
    v->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    v->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    v->setMinimumWidth(1);
    grid_->addWidget(v, 1, c);
    grid_->setColumnStretch(c, 1);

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

void CardRow::clear() {
    for (QFrame* b : boxes_) delete b;
    for (QLabel* l : titles_) delete l;
    for (QLabel* l : values_) delete l;
    for (int c = 0; c < static_cast<int>(boxes_.size()); ++c) grid_->setColumnStretch(c, 0);
    boxes_.clear();
    titles_.clear();
    values_.clear();
}

void CardRow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    fit();
}

void CardRow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    fit();
}

void CardRow::fit() {
    if (values_.empty()) return;
    // Every card has the same share of the row: the room of one value.
    const int spacing = grid_->horizontalSpacing() * (count() - 1);
    const int room = (width() - spacing) / count() - 2 * SIDE - 2;
    QFont f = values_.front()->font();
    int pt = MOST_POINTS;
    for (; pt > LEAST_POINTS; --pt) {
        f.setPointSize(pt);
        const QFontMetrics fm(f);
        bool fits = true;
        for (const QLabel* v : values_)
            if (fm.horizontalAdvance(v->text()) > room) {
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
