// A row of cards: one value size for the row, the largest at which the
// widest value fits, and the values on one line whatever their titles.
#include "ui/widgets/card_row.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <algorithm>
#include <vector>

namespace rr {
namespace {

std::vector<QLabel*> labels(CardRow& row, const char* name) {
    std::vector<QLabel*> out;
    for (QLabel* l : row.findChildren<QLabel*>(QString::fromUtf8(name))) out.push_back(l);
    return out;
}

TEST(CardRow, OneSizeTheLargestThatFitsTheWidestValueAndValuesOnOneLine) {
    CardRow row;
    row.add_card(QStringLiteral("Incasso lordo"), QString::fromUtf8("12345678,90 €"));
    row.add_card(QStringLiteral("Tassa soggiorno"), QString::fromUtf8("0,00 €"));
    row.add_card(QStringLiteral("Guadagno netto proprietario con un titolo su due righe"),
                 QString::fromUtf8("98765432,10 €"));
    row.add_card(QStringLiteral("Spese PM"), QString::fromUtf8("1,00 €"));
    for (int width : {1380, 1100, 700, 420}) {
        row.resize(width, 140);
        row.show();
        QApplication::processEvents();
        const auto values = labels(row, "cardValue");
        ASSERT_EQ(values.size(), 4u);
        const int pt = row.value_points();
        EXPECT_GE(pt, CardRow::LEAST_POINTS);
        EXPECT_LE(pt, row.most_points());
        int widest = 0;
        for (QLabel* v : values) {
            EXPECT_EQ(v->font().pointSize(), pt) << width;
            EXPECT_EQ(v->geometry().bottom(), values.front()->geometry().bottom()) << width;
            widest = std::max(widest, v->fontMetrics().horizontalAdvance(v->text()));
        }
        const int room = values.front()->contentsRect().width();
        if (pt > CardRow::LEAST_POINTS) {
            EXPECT_LE(widest, room) << width;
        }
        if (pt < row.most_points()) {
            QFont bigger = values.front()->font();
            bigger.setPointSize(pt + 1);
            EXPECT_GT(QFontMetrics(bigger).horizontalAdvance(QString::fromUtf8("98765432,10 €")),
                      room - 2)
                << "a larger size would have fitted at " << width;
        }
    }
    // A value changed: the row takes the size again.
    row.resize(1380, 140);
    QApplication::processEvents();
    const int before = row.value_points();
    row.set_value(1, QString::fromUtf8("123456789012,00 €"));
    EXPECT_LE(row.value_points(), before);
    row.clear();
    EXPECT_EQ(row.count(), 0);
    EXPECT_TRUE(labels(row, "cardValue").empty());
}

// The window's first paint: the row is in sight and keeps its size while
// its cards are taken away and added again with the data; the amounts take
// the size the row's width allows, not that of a card not yet laid out.
TEST(CardRow, CardsAddedToARowInSightTakeTheSizeOfTheirWidth) {
    CardRow shown;
    shown.resize(1300, 140);
    shown.show();
    QApplication::processEvents();
    const QString values[] = {QString::fromUtf8("12.345,90 €"), QString::fromUtf8("0,00 €"),
                              QString::fromUtf8("8.765,10 €"), QString::fromUtf8("1,00 €")};
    for (const QString& v : values) shown.add_card(QStringLiteral("Incasso"), v);
    QApplication::processEvents();

    CardRow fresh;
    for (const QString& v : values) fresh.add_card(QStringLiteral("Incasso"), v);
    fresh.resize(1300, 140);
    fresh.show();
    QApplication::processEvents();
    EXPECT_EQ(fresh.value_points(), fresh.most_points());
    EXPECT_EQ(shown.value_points(), fresh.value_points());
    for (QLabel* v : labels(shown, "cardValue"))
        EXPECT_EQ(v->font().pointSize(), fresh.value_points());
}

TEST(CardRow, ARowOfTitlesAndValuesOnOneLineSharesItsSizeToo) {
    CardRow row(nullptr, CardRow::Shape::inline_, 15);
    row.add_card(QStringLiteral("Notti vendute"), QStringLiteral("12345"));
    row.add_card(QStringLiteral("ADR"), QString::fromUtf8("1234567,89 €"));
    row.set_tooltip(1, QStringLiteral("per notte"));
    row.resize(520, 40);
    row.show();
    QApplication::processEvents();
    const auto values = labels(row, "cardValue");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_LE(row.value_points(), 15);
    EXPECT_EQ(values[0]->font().pointSize(), values[1]->font().pointSize());
    EXPECT_EQ(values[0]->geometry().center().y(), values[1]->geometry().center().y());
    EXPECT_EQ(values[1]->parentWidget()->toolTip(), QStringLiteral("per notte"));
    row.set_title(0, QStringLiteral("Notti"));
    EXPECT_EQ(labels(row, "cardTitle")[0]->text(), QStringLiteral("Notti"));
}

}  // namespace
}  // namespace rr
