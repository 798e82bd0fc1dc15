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

}  // namespace
}  // namespace rr
