// The small arrow of the sorted column beside its heading, never over it:
// right-aligned headings (amounts) used to lose their last letter under it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QTableView>

#include "app/app.h"
#include "store/store.h"
#include "support/fixed_clock.h"
#include "support/temp_dir.h"
#include "ui/tabs/bookings_tab.h"
#include "ui/widgets/column_fit.h"

namespace rr {
namespace {

QImage painted(QHeaderView* h) {
    QImage img(h->size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    h->render(&img);
    return img;
}

// The pixel columns of section where a and b differ (when b is null: where
// a holds ink against the section's background).
std::vector<int> columns_of(const QImage& a, const QImage* b, QHeaderView* h, int section) {
    const int x0 = h->sectionViewportPosition(section), w = h->sectionSize(section);
    const QColor bg = a.pixelColor(x0 + 1, 1);
    std::vector<int> out;
    for (int x = x0 + 1; x < x0 + w - 1; ++x)
        for (int y = 1; y < a.height() - 1; ++y) {
            const QColor c = a.pixelColor(x, y);
            const bool mark =
                b ? c != b->pixelColor(x, y) : std::abs(c.lightness() - bg.lightness()) > 60;
            if (mark) {
                out.push_back(x);
                break;
            }
        }
    return out;
}

// A table as the lists have it: amounts right-aligned, widths by ColumnFit.
TEST(SortArrows, TheHeadingEndsBeforeTheArrowAndStaysWhole) {
    QStandardItemModel model(1, 4);
    const QString headings[] = {QStringLiteral("ID"), QStringLiteral("Lordo"),
                                QStringLiteral("Tassa"), QStringLiteral("PM + pulizie")};
    for (int c = 0; c < 4; ++c) {
        model.setHeaderData(c, Qt::Horizontal, headings[c]);
        model.setHeaderData(c, Qt::Horizontal,
                            QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter),
                            Qt::TextAlignmentRole);
        model.setItem(0, c, new QStandardItem(QString::fromUtf8("1.234,56 €")));
    }
    QTableView view;
    view.setModel(&model);
    show_sort_arrows(view.horizontalHeader());
    auto* fit = new ColumnFit(&view, {});
    view.resize(700, 200);
    view.show();
    fit->fit_rows();
    QApplication::processEvents();
    QHeaderView* h = view.horizontalHeader();
    for (int c = 0; c < 4; ++c) {
        h->setSortIndicator(c, c % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
        QApplication::processEvents();
        const QImage both = painted(h);
        model.setHeaderData(c, Qt::Horizontal, QString());
        QApplication::processEvents();
        const QImage arrow_only = painted(h);
        model.setHeaderData(c, Qt::Horizontal, headings[c]);
        const std::vector<int> text = columns_of(both, &arrow_only, h, c);
        const std::vector<int> arrow = columns_of(arrow_only, nullptr, h, c);
        ASSERT_FALSE(text.empty()) << c;
        ASSERT_FALSE(arrow.empty()) << c;
        EXPECT_LT(text.back(), arrow.front()) << headings[c].toStdString();
        // Every letter drawn: the ink as wide as the text.
        EXPECT_GE(text.back() - text.front() + 3, h->fontMetrics().horizontalAdvance(headings[c]))
            << headings[c].toStdString();
    }
}

TEST(SortArrows, TheBookingsListHasTheArrowsInTheirOwnRoom) {
    const test::FixedClock fixed_clock;
    test::TempDir dir;
    test::ScopedEnv env("XDG_CONFIG_HOME", (dir / "config").string());
    Store s(dir / "rr.db");
    QMainWindow window;
    auto* app = new App(s, &window);
    QHeaderView* h = app->tab<BookingsTab>()->list->horizontalHeader();
    EXPECT_TRUE(h->isSortIndicatorShown());
    EXPECT_TRUE(h->property("sortable").toBool());
}

}  // namespace
}  // namespace rr
