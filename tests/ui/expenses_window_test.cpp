// The "Spese" tab inside the main window: the refresh after its writes, its
// drawing while hidden and when shown, and the error box of a failed read.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <functional>
#include <memory>

#include "app_fixture.h"
#include "base/names.h"
#include "base/numbers.h"
#include "ui/models/expense_table_model.h"
#include "ui/tabs/bookings_tab.h"
#include "ui/tabs/expenses_tab.h"
#include "ui/tabs/properties_tab.h"
#include "ui/widgets/month_dialog.h"

namespace rr {
namespace {

class ExpensesWindowTest : public test::AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        blu = insert_property("Casa Blu");
        app->refresh();
        tab = app->tab<ExpensesTab>();
        ASSERT_NE(tab, nullptr);
        ASSERT_EQ(tab->parentWidget(), app->texp);
    }
    void TearDown() override {
        other.reset();
        AppFixture::TearDown();
    }

    void show_on(QWidget* frame) {
        window->show();
        app->nb->setCurrentWidget(frame);
        QApplication::processEvents();
    }
    std::int64_t expense(const std::string& date, double amount) {
        store->run(
            "INSERT INTO expenses (property_id, date, category, description, amount, charged_to) "
            "VALUES (?, ?, 'Pulizie', 'Scale', ?, 'owner')",
            {blu, date, amount});
        return store->last_insert_id();
    }
    void fill_expense() {
        tab->ecombo->setCurrentText("Casa Blu");
        tab->e_date->setText("2025-03-05");
        tab->e_amount->setText("12,50");
    }
    int stored_expenses() {
        return static_cast<int>(whole(store->one("SELECT count(*) FROM expenses")->at(0)));
    }
    // Another program on the same file: its changes are seen as such.
    Store& other_program() {
        if (!other) other = std::make_unique<Store>(dir / "rr.db");
        return *other;
    }

    std::int64_t blu = 0;
    ExpensesTab* tab = nullptr;
    std::unique_ptr<Store> other;
};

TEST_F(ExpensesWindowTest, AddingAnExpenseRefreshesTheWindow) {
    show_on(app->texp);
    EXPECT_EQ(choices(tab->ecombo), (QStringList{"Spesa generale", "Casa Blu"}));
    EXPECT_EQ(choices(tab->eviewcombo), (QStringList{"Tutti gli appartamenti", "Casa Blu"}));
    EXPECT_EQ(tab->ecombo->currentText(), "Spesa generale");
    EXPECT_FALSE(tab->stale());
    // Written meanwhile, not yet shown.
    insert_property("Casa Verde");
    PropertiesTab* props = app->tab<PropertiesTab>();
    const auto loads = app->snapshot_loads();
    const int draws = tab->draws();

    fill_expense();
    // The month dialog answers from its queue inside the window too.
    MonthDialog::queue_action([](MonthDialog& d) {
        d.year->setText("2025");
        d.months[1]->setChecked(true);
        d.confirm_button->click();
    });
    tab->months_button->click();
    tab->save_button->click();
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].kind, "information");
    EXPECT_EQ(dialogs::shown()[0].title, "Spese");
    EXPECT_TRUE(dialogs::shown()[0].text.startsWith("Create correttamente 2 spese"));

    // One load for the whole window; the tab on screen drew from it, the
    // hidden ones wait.
    EXPECT_EQ(app->snapshot_loads(), loads + 1);
    EXPECT_EQ(app->overlapping_loads(), 0);
    EXPECT_EQ(tab->draws(), draws + 1);
    EXPECT_FALSE(tab->stale());
    EXPECT_EQ(tab->model->rowCount(), 2);
    EXPECT_TRUE(props->stale());
    EXPECT_EQ(choices(tab->ecombo), (QStringList{"Spesa generale", "Casa Blu", "Casa Verde"}));
    EXPECT_EQ(tab->ecombo->currentText(), "Casa Blu") << "the form keeps its apartment";
    EXPECT_EQ(choices(app->tab<BookingsTab>()->bcombo), (QStringList{"Casa Blu", "Casa Verde"}));
}

TEST_F(ExpensesWindowTest, AHiddenTabIsStaleAfterABookingWriteAndDrawsWhenShown) {
    expense("2025-01-10", 10);
    show_on(app->tbook);
    EXPECT_TRUE(tab->stale()) << "never on screen, never drawn";
    EXPECT_EQ(tab->draws(), 0);
    expense("2025-02-10", 20);

    BookingsTab* book = app->tab<BookingsTab>();
    book->bcombo->setCurrentText("Casa Blu");
    book->e_guest->setText("Rossi");
    book->e_checkin->setText("2025-05-01");
    book->e_checkout->setText("2025-05-03");
    book->add_button->click();
    EXPECT_TRUE(dialogs::shown().empty());
    EXPECT_TRUE(tab->stale());
    EXPECT_EQ(tab->draws(), 0);
    EXPECT_EQ(tab->model->rowCount(), 0) << "holds nothing of the old snapshot";

    const auto loads = app->snapshot_loads();
    app->nb->setCurrentWidget(app->texp);
    QApplication::processEvents();
    EXPECT_FALSE(tab->stale());
    EXPECT_EQ(tab->draws(), 1);
    EXPECT_EQ(app->snapshot_loads(), loads) << "the refresh's snapshot serves";
    ASSERT_EQ(tab->model->rowCount(), 2);
    EXPECT_EQ(tab->model->data(tab->model->index(0, 2)).toString(), "10/02/2025");

    // Away and back with nothing written: no new drawing.
    app->nb->setCurrentWidget(app->tbook);
    app->nb->setCurrentWidget(app->texp);
    QApplication::processEvents();
    EXPECT_EQ(tab->draws(), 1);
}

// At the usual and the minimum size every field and button of the form is
// whole and apart from the others; at the usual size the buttons stand
// beside the fields.
TEST_F(ExpensesWindowTest, FormFitsWithoutOverlapAtUsualAndMinimumSize) {
    show_on(app->texp);
    // The longest repetition line.
    MonthDialog::queue_action([](MonthDialog& d) {
        for (QCheckBox* b : d.months) b->setChecked(true);
        d.confirm_button->click();
    });
    tab->months_button->click();
    const QList<QWidget*> parts{tab->ecombo,        tab->e_date,      tab->e_category,
                                tab->e_description, tab->e_amount,    tab->e_charged,
                                tab->save_button,   tab->edit_button, tab->delete_button,
                                tab->months_button, tab->repeat_line, tab->cancel_edit_button,
                                tab->pdf_button,    tab->et};
    for (QSize size : {QSize(1380, 860), QSize(1150, 720)}) {
        window->resize(size);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        const QRect room = tab->rect();
        std::vector<QRect> rects;
        for (QWidget* w : parts) {
            ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
            rects.push_back(QRect(w->mapTo(tab, QPoint(0, 0)), w->size()));
            EXPECT_TRUE(room.contains(rects.back())) << w->objectName().toStdString();
        }
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                EXPECT_FALSE(rects[i].intersects(rects[j]))
                    << parts[int(i)]->objectName().toStdString() << " over "
                    << parts[int(j)]->objectName().toStdString() << " at " << size.width();
        // Twelve months take more than one line here, and every line shows.
        EXPECT_GE(tab->repeat_line->height(), 2 * tab->repeat_line->fontMetrics().lineSpacing())
            << size.width();
        if (size.width() == 1380) {
            // Beside the fields, on their row.
            EXPECT_EQ(rects[6].center().y(), rects[1].center().y());
            EXPECT_GT(rects[6].left(), rects[5].right());
        }
    }
}

// Every way the tab reads the store, failing after the start.
TEST_F(ExpensesWindowTest, AFailedReadShowsAnErrorBoxTitledSpese) {
    struct Case {
        const char* what;
        std::function<void()> before;
        std::function<void()> fire;
        int written;  // expenses it stores
    };
    const Case cases[] = {
        {"filter choice", [] {},
         [&] { emit tab->eviewcombo->activated(tab->eviewcombo->currentIndex()); }, 0},
        {"shown while stale",
         [&] {
             app->nb->setCurrentWidget(app->tbook);
             app->refresh();
         },
         [&] {
             app->nb->setCurrentWidget(app->texp);
             QApplication::processEvents();
         },
         0},
        {"refresh after adding", [&] { fill_expense(); }, [&] { tab->save_button->click(); }, 1},
    };
    for (const Case& c : cases) {
        show_on(app->texp);
        c.before();
        other_program().run("ALTER TABLE bookings RENAME TO bookings_away");
        dialogs::clear_shown();
        const int before = stored_expenses();
        c.fire();
        ASSERT_EQ(dialogs::shown().size(), 1u) << c.what;
        EXPECT_EQ(dialogs::shown()[0].kind, "error") << c.what;
        EXPECT_EQ(dialogs::shown()[0].title, "Spese") << c.what;
        EXPECT_TRUE(dialogs::shown()[0].text.contains("bookings")) << c.what;
        EXPECT_TRUE(tab->stale()) << c.what;
        EXPECT_EQ(tab->model->rowCount(), 0) << c.what;

        // Mended by the other program: the window goes on as before.
        other_program().run("ALTER TABLE bookings_away RENAME TO bookings");
        dialogs::clear_shown();
        tab->refresh_expenses();
        EXPECT_TRUE(dialogs::shown().empty()) << c.what;
        EXPECT_FALSE(tab->stale()) << c.what;
        EXPECT_EQ(tab->model->rowCount(), stored_expenses()) << c.what;
        EXPECT_EQ(stored_expenses(), before + c.written) << c.what << ": the write stands";
    }
    EXPECT_EQ(app->overlapping_loads(), 0);
}

}  // namespace
}  // namespace rr
