// Every button and field of every tab is reached with Tab in reading order:
// line by line from the top, left to right on a line.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QTabWidget>
#include <algorithm>

#include "app_fixture.h"
#include "ui/frame/tab.h"

namespace rr {
namespace {

bool takes_tab(const QWidget* w, const QWidget* top) {
    return (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(top) && w->isEnabled() &&
           !w->focusProxy();
}

// The focusable widgets of tab in the order Tab reaches them.
std::vector<QWidget*> focus_order(QWidget* tab) {
    std::vector<QWidget*> out;
    QWidget* top = tab->window();
    QWidget* start = tab;
    QWidget* w = start->nextInFocusChain();
    for (int guard = 0; w != start && guard < 5000; ++guard, w = w->nextInFocusChain())
        if (tab->isAncestorOf(w) && takes_tab(w, top)) out.push_back(w);
    return out;
}

QRect place(QWidget* w, QWidget* tab) { return QRect(w->mapTo(tab, QPoint(0, 0)), w->size()); }

// Reading order: on one line (the two overlap by a third of the lower one's
// height) left to right; else downwards, or up to the top of a column to the
// right of the one just read, as in a form of two columns.
bool reads_before(const QRect& a, const QRect& b) {
    const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    if (overlap * 3 >= std::min(a.height(), b.height())) return a.left() < b.left();
    return a.top() < b.top() || b.left() > a.right();
}

QString name_of(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (!w->objectName().isEmpty()) return w->objectName();
    return QString::fromUtf8(w->metaObject()->className());
}

class TabOrder : public test::AppFixture, public ::testing::WithParamInterface<QSize> {};

TEST_P(TabOrder, EveryTabInReadingOrder) {
    window->resize(GetParam());
    window->show();
    for (QWidget* page : app->pages()) {
        app->show_page(page);
        QApplication::processEvents();
        Tab* tab = app->shown_tab();
        ASSERT_NE(tab, nullptr);
        const std::vector<QWidget*> order = focus_order(tab);
        ASSERT_FALSE(order.empty()) << tab->title().toStdString();
        for (QAbstractButton* b : tab->findChildren<QAbstractButton*>()) {
            if (!b->isVisibleTo(window.get()) || !b->isEnabled()) continue;
            EXPECT_NE(std::find(order.begin(), order.end(), b), order.end())
                << tab->title().toStdString() << ": " << b->text().toStdString();
        }
        for (std::size_t i = 1; i < order.size(); ++i) {
            const QRect a = place(order[i - 1], tab), b = place(order[i], tab);
            EXPECT_TRUE(reads_before(a, b))
                << tab->title().toStdString() << ": " << name_of(order[i - 1]).toStdString()
                << " before " << name_of(order[i]).toStdString() << " at " << a.x() << "," << a.y()
                << " " << a.width() << "x" << a.height() << " / " << b.x() << "," << b.y() << " "
                << b.width() << "x" << b.height();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TabOrder, ::testing::Values(QSize(1380, 860), QSize(1150, 720)));

}  // namespace
}  // namespace rr
