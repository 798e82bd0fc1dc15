#include "ui/windows/bin_window.h"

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
        {"Tipo", 110, false}, {"Descrizione", 620, false}, {"Eliminato il", 150, false}};
    return cols;
}

}  // namespace

BinWindow::BinWindow(TabContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setWindowTitle(QString::fromUtf8(BIN_TITLE));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1000, 520);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(12, 12, 12, 12);
    lay->setSpacing(8);

    explanation = new QLabel(
        QStringLiteral("Prenotazioni, spese, immobili e contratti eliminati negli ultimi %1 "
                       "giorni. Seleziona quelli da ripristinare: tornano con il loro numero e "
                       "tutti i loro dati.")
            .arg(BIN_DAYS),
        this);
    explanation->setFont(QFont(QString::fromUtf8(style::FONT), 10));
    explanation->setWordWrap(true);
    lay->addWidget(explanation);

    model_ = new TextTableModel(columns(), this);
    model_->set_texts_as_tooltips(true);
    table = text_table(this, model_, {0, 2});
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lay->addWidget(table, 1);

    count_line = new QLabel(this);
    count_line->setFont(QFont(QString::fromUtf8(style::FONT), 9, QFont::Bold));
    lay->addWidget(count_line);

    auto* buttons = new QHBoxLayout;
    restore_button = new QPushButton(QString::fromUtf8(BIN_RESTORE_BUTTON), this);
    close_button = new QPushButton(QStringLiteral("Chiudi"), this);
    for (QPushButton* b : {restore_button, close_button}) b->setAutoDefault(false);
    buttons->addWidget(restore_button);
    buttons->addStretch(1);
    buttons->addWidget(close_button);
    lay->addLayout(buttons);

    connect(restore_button, &QPushButton::clicked, this, &BinWindow::restore_selected);
    connect(close_button, &QPushButton::clicked, this, &QDialog::close);

    ctx_.run(this, windowTitle(), [&] { fill(); });
}

void BinWindow::fill() {
    std::vector<BinEntry> rows = bin_entries(ctx_.store());
    TextRows texts;
    texts.reserve(rows.size());
    for (const BinEntry& e : rows)
        texts.push_back({e.kind_text, e.description, shown_time(e.deleted_at)});
    entries_ = std::move(rows);
    model_->set_rows(nullptr, std::move(texts));
    fit_columns(table);
    count_line->setText(QStringLiteral("Elementi nel cestino: %1").arg(entries_.size()));
}

void BinWindow::select_rows(const std::vector<int>& rows) {
    table->clearSelection();
    for (int r : rows)
        table->selectionModel()->select(model_->index(r, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void BinWindow::restore_selected() {
    const QString title = QString::fromUtf8(BIN_TITLE);
    std::set<int> rows;
    for (const QModelIndex& i : table->selectionModel()->selectedRows()) rows.insert(i.row());
    std::vector<BinEntry> chosen;
    for (int r : rows)
        if (r >= 0 && r < static_cast<int>(entries_.size()))
            chosen.push_back(entries_[static_cast<std::size_t>(r)]);
    if (chosen.empty()) {
        ctx_.warning(this, title, QString::fromUtf8(BIN_NONE_SELECTED));
        return;
    }
    if (!ctx_.ask_yes_no(this, title, q(bin_restore_question(chosen.size())))) return;
    BinRestoreOutcome out;
    bool ok = ctx_.run(this, title, [&] { out = bin_restore(ctx_.store(), chosen); });
    // What came back before a failure is back: the list and the tabs show it.
    ctx_.run(this, title, [&] { fill(); });
    if (out.restored > 0) ctx_.refresh();
    if (ok) ctx_.information(this, title, q(bin_restore_text(out)));
}

}  // namespace rr
