// Column widths that fit the view: the spreading rule on its own, and a
// table that narrows and widens.
#include "ui/widgets/column_fit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <numeric>
#include <string>
#include <vector>

namespace rr {
namespace {

constexpr ColumnRole W = ColumnRole::whole;
constexpr ColumnRole T = ColumnRole::text;

int sum(const std::vector<int>& w) { return std::accumulate(w.begin(), w.end(), 0); }

TEST(SpreadColumns, WholeColumnsKeepTheirNeedTextsShareTheRest) {
    struct Case {
        const char* what;
        std::vector<ColumnNeed> cols;
        int room;
        std::vector<int> want;
    };
    const Case cases[] = {
        {"room to spare goes to the texts by their need",
         {{50, 0, W}, {100, 60, T}, {300, 60, T}, {90, 0, W}},
         740,
         {50, 150, 450, 90}},
        {"short of room: the widest comes down first",
         {{50, 0, W}, {100, 60, T}, {300, 60, T}, {90, 0, W}},
         400,
         {50, 100, 160, 90}},
        {"then both to a common width",
         {{50, 0, W}, {100, 60, T}, {300, 60, T}, {90, 0, W}},
         300,
         {50, 80, 80, 90}},
        {"never under the floor: the table scrolls",
         {{50, 0, W}, {100, 60, T}, {300, 60, T}, {90, 0, W}},
         200,
         {50, 60, 60, 90}},
        {"a floor above the need is the need",
         {{50, 0, W}, {30, 60, T}, {300, 60, T}},
         100,
         {50, 30, 60}},
        {"no text columns: the wholes alone", {{50, 0, W}, {90, 0, W}}, 1000, {50, 90}},
        {"the whole columns pass a small room", {{500, 0, W}, {100, 60, T}}, 300, {500, 60}},
        {"odd pixels go to the cut columns",
         {{200, 60, T}, {200, 60, T}, {200, 60, T}},
         301,
         {101, 100, 100}},
    };
    for (const Case& c : cases) {
        const std::vector<int> w = spread_columns(c.cols, c.room);
        EXPECT_EQ(w, c.want) << c.what;
    }
    // Whatever the room, the sum is the room once the floors fit.
    const std::vector<ColumnNeed> cols{{28, 28, W},  {306, 64, T}, {84, 84, W}, {244, 72, T},
                                       {560, 90, T}, {124, 0, W},  {99, 0, W}};
    for (int room : {700, 968, 1000, 1303, 1600}) EXPECT_EQ(sum(spread_columns(cols, room)), room);
}

// An id, a long name and five amounts.
struct Table {
    Table() {
        model.setHorizontalHeaderLabels({"ID", "Nome", "Lordo", "Tassa", "Netto", "PM", "Spese"});
        for (int r = 0; r < 30; ++r) {
            QList<QStandardItem*> row{new QStandardItem(QString::number(52000 + r)),
                                      new QStandardItem(QString(90, QLatin1Char('n')))};
            for (int c = 0; c < 5; ++c)
                row << new QStandardItem(QString::fromUtf8("12345678,90 €"));
            model.appendRow(row);
        }
        view.setModel(&model);
        fit = new ColumnFit(&view, {W, T, W, W, W, W, W});
        view.resize(900, 300);
        view.show();
        fit->fit_rows();
        QApplication::processEvents();
    }
    int text_width(const QString& t) const { return view.fontMetrics().horizontalAdvance(t); }
    QStandardItemModel model;
    QTableView view;
    ColumnFit* fit = nullptr;
};

TEST(ColumnFit, AmountsWholeTheNameCutWithItsWholeTextAndTheFirstColumnStaysWhenScrolling) {
    Table t;
    QHeaderView* h = t.view.horizontalHeader();
    const int amount = t.text_width(QString::fromUtf8("12345678,90 €"));
    for (int c = 2; c < 7; ++c) EXPECT_GT(h->sectionSize(c), amount) << c;
    int total = 0;
    for (int c = 0; c < 7; ++c) total += h->sectionSize(c);
    EXPECT_EQ(total, t.view.viewport()->width()) << "the name takes the room left";
    EXPECT_EQ(t.view.textElideMode(), Qt::ElideMiddle);
    EXPECT_EQ(t.fit->cut_text(t.model.index(0, 1)), QString(90, QLatin1Char('n')));
    EXPECT_EQ(t.fit->cut_text(t.model.index(0, 2)), QString()) << "an amount is never cut";
    EXPECT_FALSE(t.fit->frozen()->isVisible());

    // Narrower than the amounts: the table scrolls, the ids stay in place.
    t.view.resize(420, 300);
    QApplication::processEvents();
    for (int c = 2; c < 7; ++c) EXPECT_GT(h->sectionSize(c), amount) << c;
    EXPECT_EQ(h->sectionSize(1), ColumnFit::TEXT_FLOOR)
        << "the name at its floor";
    ASSERT_GT(t.view.horizontalScrollBar()->maximum(), 0);
    t.view.horizontalScrollBar()->setValue(t.view.horizontalScrollBar()->maximum());
    QApplication::processEvents();
    QTableView* frozen = t.fit->frozen();
    ASSERT_TRUE(frozen->isVisible());
    EXPECT_EQ(frozen->geometry().left(), t.view.frameWidth());
    EXPECT_EQ(frozen->columnWidth(0), h->sectionSize(0));
    for (int c = 1; c < 7; ++c) EXPECT_TRUE(frozen->isColumnHidden(c)) << c;
    EXPECT_EQ(frozen->selectionModel(), t.view.selectionModel());
    t.view.verticalScrollBar()->setValue(5);
    EXPECT_EQ(frozen->verticalScrollBar()->value(), 5);
    int clicked = -1;
    QObject::connect(&t.view, &QTableView::doubleClicked,
                     [&](const QModelIndex& i) { clicked = i.row(); });
    emit frozen->doubleClicked(t.model.index(7, 0));
    EXPECT_EQ(clicked, 7) << "a double click on the kept column is the table's";

    // Wide again: nothing to scroll, no copy of the column.
    t.view.resize(1300, 300);
    QApplication::processEvents();
    EXPECT_EQ(t.view.horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(frozen->isVisible());

    // A width the user chose stays through a new fit.
    h->resizeSection(3, 200);
    t.fit->fit_rows();
    EXPECT_EQ(h->sectionSize(3), 200);
}

}  // namespace
}  // namespace rr
