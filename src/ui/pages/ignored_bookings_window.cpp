#include "ui/pages/ignored_bookings_window.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <set>

#include "base/dates.h"
#include "ui/frame/style.h"
#include "ui/frame/tab_context.h"
#include "ui/models/text_table_model.h"
#include "ui/widgets/widgets.h"

namespace rr {

namespace {

const std::vector<TableColumn>& columns() {
    static const std::vector<TableColumn> cols = {
        {"ID Lodgify", 140, false}, {"Immobile", 180, false},   {"Ospite", 180, false},
        {"Check-in", 90, false},    {"Check-out", 90, false},   {"Piattaforma", 90, false},
        {"Lordo", 90, true},        {"Ignorata il", 150, false}};
    return cols;
}

}  // namespace

IgnoredBookingsWindow::IgnoredBookingsWindow(TabContext& ctx, QWidget* parent,
                                             std::function<void()> logged)
    : QDialog(parent), ctx_(ctx), logged_(std::move(logged)) {
    setWindowTitle(QString::fromUtf8(IGNORED_WINDOW_TITLE));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1050, 520);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(12, 12, 12, 12);
    lay->setSpacing(8);

    explanation = new QLabel(
        QStringLiteral("Qui compaiono soltanto le prenotazioni Lodgify eliminate manualmente da "
                       "Rorora Rovorez. Seleziona quelle da ripristinare. Verranno rimosse "
                       "dall'elenco ignorate e reimportate alla prossima sincronizzazione."),
        this);
    explanation->setFont(QFont(QString::fromUtf8(style::FONT), 10));
    explanation->setWordWrap(true);
    explanation->setMaximumWidth(980);
    explanation->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lay->addWidget(explanation);

    model_ = new TextTableModel(columns(), this);
    model_->set_texts_as_tooltips(true);
    // The ids, dates and time whole; the names share the rest.
    table = text_table(this, model_, {0, 3, 4, 7});
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lay->addWidget(table, 1);

    count_line = new QLabel(this);
    count_line->setFont(QFont(QString::fromUtf8(style::FONT), 9, QFont::Bold));
    lay->addWidget(count_line);

    auto* buttons = new QHBoxLayout;
    restore_selected_button = new QPushButton(QStringLiteral("Ripristina selezionate"), this);
    restore_all_button = new QPushButton(QStringLiteral("Ripristina tutte"), this);
    close_button = new QPushButton(QStringLiteral("Chiudi"), this);
    for (QPushButton* b : {restore_selected_button, restore_all_button, close_button})
        b->setAutoDefault(false);
    buttons->addWidget(restore_selected_button);
    buttons->addWidget(restore_all_button);
    buttons->addStretch(1);
    buttons->addWidget(close_button);
    lay->addLayout(buttons);

    connect(restore_selected_button, &QPushButton::clicked, this,
            &IgnoredBookingsWindow::restore_selected);
    connect(restore_all_button, &QPushButton::clicked, this, &IgnoredBookingsWindow::restore_all);
    connect(close_button, &QPushButton::clicked, this, &QDialog::close);

    ctx_.run(this, windowTitle(), [&] { fill(); });
}

void IgnoredBookingsWindow::fill() {
    std::vector<IgnoredRow> rows = lodgify_ignored_rows(ctx_.store());
    TextRows texts;
    texts.reserve(rows.size());
    for (const IgnoredRow& e : rows)
        texts.push_back({e.external_id, e.property, e.guest, e.checkin, e.checkout, e.platform,
                         e.gross, shown_time(e.ignored_at)});
    entries_ = std::move(rows);
    model_->set_rows(nullptr, std::move(texts));
    fit_columns(table);
    count_line->setText(q(lodgify_ignored_count_text(entries_.size())));
}

std::vector<std::string> IgnoredBookingsWindow::selected_ids() const {
    std::set<int> rows;
    for (const QModelIndex& i : table->selectionModel()->selectedRows()) rows.insert(i.row());
    std::vector<std::string> ids;
    for (int r : rows)
        if (r >= 0 && r < static_cast<int>(entries_.size()))
            ids.push_back(entries_[static_cast<std::size_t>(r)].external_id);
    return ids;
}

void IgnoredBookingsWindow::select_ids(const std::vector<std::string>& ids) {
    table->clearSelection();
    const std::set<std::string> wanted(ids.begin(), ids.end());
    for (std::size_t r = 0; r < entries_.size(); ++r)
        if (wanted.count(entries_[r].external_id))
            table->selectionModel()->select(
                model_->index(static_cast<int>(r), 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void IgnoredBookingsWindow::restore_selected() {
    const QString title = QString::fromUtf8(RESTORE_TITLE);
    std::vector<std::string> ids = selected_ids();
    if (ids.empty()) {
        ctx_.warning(this, title, QString::fromUtf8(RESTORE_NONE_SELECTED));
        return;
    }
    if (!ctx_.ask_yes_no(this, title, q(lodgify_restore_question(ids.size())))) return;
    Notice n;
    ctx_.run(this, title, [&] { n = lodgify_restore_selected(ctx_.store(), ids); });
    // Entries deleted before a failure are gone: the table shows what stays.
    ctx_.run(this, title, [&] { fill(); });
    if (logged_) logged_();
    ctx_.show(this, n);
}

void IgnoredBookingsWindow::restore_all() {
    const QString title = QString::fromUtf8(RESTORE_ALL_TITLE);
    std::size_t count = 0;
    // Counted from the store: the table may be older than the list.
    if (!ctx_.run(this, title, [&] { count = lodgify_ignored_rows(ctx_.store()).size(); })) return;
    if (count == 0) return;
    if (!ctx_.ask_yes_no(this, title, q(lodgify_restore_all_question(count)))) return;
    ctx_.run(this, title, [&] { lodgify_restore_all(ctx_.store()); });
    ctx_.run(this, title, [&] { fill(); });
    if (logged_) logged_();
}

}  // namespace rr
