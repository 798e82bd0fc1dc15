#include "ui/widgets/month_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <deque>
#include <utility>

#include "base/dates.h"
#include "ui/frame/dialogs.h"

namespace rr {

namespace {

struct TestState {
    bool on = false;
    std::deque<std::function<void(MonthDialog&)>> actions;
};

TestState& test_state() {
    static TestState st;
    return st;
}

}  // namespace

MonthDialog::MonthDialog(const MonthChoice& start, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("monthDialog"));
    setWindowTitle(QStringLiteral("Ripeti spesa nei mesi scelti"));
    setModal(true);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(14, 12, 14, 12);
    lay->setSpacing(10);
    // Not resizable: the dialog keeps the size of its contents.
    lay->setSizeConstraint(QLayout::SetFixedSize);

    auto* year_row = new QHBoxLayout();
    year_row->addWidget(new QLabel(QStringLiteral("Anno:"), this));
    year = new QLineEdit(QString::fromStdString(start.year), this);
    year->setObjectName(QStringLiteral("year"));
    year->setFixedWidth(year->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 8 + 12);
    year_row->addWidget(year);
    year_row->addStretch(1);
    lay->addLayout(year_row);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(6);
    for (int m = 0; m < 12; ++m) {
        auto* box = new QCheckBox(QString::fromUtf8(month_name(m + 1)), this);
        box->setObjectName(QStringLiteral("month_%1").arg(m + 1));
        box->setChecked(start.ticked[static_cast<std::size_t>(m)]);
        months[static_cast<std::size_t>(m)] = box;
        grid->addWidget(box, m / 3, m % 3);
    }
    lay->addLayout(grid);

    auto* buttons = new QHBoxLayout();
    confirm_button = new QPushButton(QStringLiteral("Conferma"), this);
    confirm_button->setObjectName(QStringLiteral("confirm"));
    only_date_button = new QPushButton(QStringLiteral("Solo data inserita"), this);
    only_date_button->setObjectName(QStringLiteral("onlyDate"));
    cancel_button = new QPushButton(QStringLiteral("Annulla"), this);
    cancel_button->setObjectName(QStringLiteral("cancel"));
    for (auto* b : {confirm_button, only_date_button, cancel_button}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    confirm_button->setDefault(true);
    lay->addLayout(buttons);

    connect(confirm_button, &QPushButton::clicked, this, &MonthDialog::confirm);
    connect(only_date_button, &QPushButton::clicked, this,
            [this] { close_with(Outcome::only_date); });
    connect(cancel_button, &QPushButton::clicked, this, [this] { close_with(Outcome::cancelled); });
}

MonthChoice MonthDialog::choice() const {
    MonthChoice c;
    c.year = year->text().toStdString();
    for (std::size_t i = 0; i < 12; ++i) c.ticked[i] = months[i]->isChecked();
    return c;
}

void MonthDialog::confirm() {
    auto keys = confirm_months(choice());
    if (auto* n = std::get_if<Notice>(&keys)) {
        // Over the dialog, which stays open.
        dialogs::warning(this, QString::fromStdString(n->title), QString::fromStdString(n->text));
        return;
    }
    result_.months = std::move(std::get<std::vector<std::string>>(keys));
    close_with(Outcome::confirmed);
}

void MonthDialog::close_with(Outcome outcome) {
    result_.outcome = outcome;
    if (outcome != Outcome::confirmed) result_.months.clear();
    finished_ = true;
    if (outcome == Outcome::cancelled)
        reject();
    else
        accept();
}

MonthDialog::Result MonthDialog::choose(const MonthChoice& start, QWidget* parent) {
    MonthDialog dlg(start, parent ? parent->window() : nullptr);
    TestState& st = test_state();
    if (st.on) {
        if (st.actions.empty()) return {};
        auto action = std::move(st.actions.front());
        st.actions.pop_front();
        action(dlg);
        return dlg.finished() ? dlg.result() : Result{};
    }
    dlg.exec();
    // Closed by the window's close button: as "Annulla".
    return dlg.finished() ? dlg.result() : Result{};
}

void MonthDialog::set_test_mode(bool on) {
    test_state().on = on;
    test_state().actions.clear();
}

void MonthDialog::queue_action(std::function<void(MonthDialog&)> action) {
    test_state().actions.push_back(std::move(action));
}

}  // namespace rr
