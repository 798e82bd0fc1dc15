#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableView>

#include "app/app.h"
#include "base/names.h"
#include "ui/tabs/bookings_tab.h"
#include "ui/tabs/expenses_tab.h"
#include "ui/widgets/widgets.h"

namespace rr {

bool App::show_booking(std::int64_t id) {
    auto* t = tab<BookingsTab>();
    if (!t) return false;
    bring_forward(t);
    return t->show_booking(id);
}

bool App::show_expense(std::int64_t id) {
    auto* t = tab<ExpensesTab>();
    if (!t) return false;
    bring_forward(t);
    // Every apartment's expenses, so the one asked for is listed.
    if (t->eviewcombo->currentText() != QString::fromUtf8(ALL) || !t->search->text().isEmpty()) {
        t->eviewcombo->setCurrentIndex(t->eviewcombo->findText(QString::fromUtf8(ALL)));
        {
            QSignalBlocker quiet(t->search);
            t->search->clear();
        }
        t->refresh_expenses();
    }
    t->ensure_drawn();
    QAbstractItemModel* m = t->et->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        if (m->index(r, 0).data().toLongLong() != id) continue;
        t->et->clearSelection();
        t->et->selectionModel()->select(
            m->index(r, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        t->et->scrollTo(m->index(r, 0));
        t->load_expense_for_edit();
        return true;
    }
    return false;
}

void App::open_new_booking(const std::string& property, const Date& checkin) {
    auto* t = tab<BookingsTab>();
    if (!t) return;
    bring_forward(t);
    t->start_new_booking(property, checkin);
}

}  // namespace rr
