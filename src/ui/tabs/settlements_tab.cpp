#include "ui/tabs/settlements_tab.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "base/numbers.h"
#include "model/rent_collection.h"
#include "model/settlement_store.h"
#include "reports/csv/certification_csv.h"
#include "reports/csv/csv_export.h"
#include "reports/pdf/pdf_report.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/style.h"
#include "ui/frame/tab_context.h"
#include "ui/models/settlement_table_model.h"
#include "ui/models/text_table_model.h"
#include "ui/widgets/column_fit.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/widgets.h"

namespace rr {

namespace {

constexpr const char* DOCUMENT_TITLE = "Estratto per il proprietario";
constexpr const char* EXPORT_TITLE = "Esporta estratti del mese";

const std::vector<TableColumn>& withholding_columns() {
    static const std::vector<TableColumn> cols = {
        {"Mese di pagamento", 170, false},           {"Liquidazioni pagate", 150, true},
        {"Ritenuta trattenuta", 160, true},          {"Versamento", 380, false},
        {"Ritenuta operata dal portale", 200, true},
    };
    return cols;
}

QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(style::HEADING);
    return l;
}

}  // namespace

SettlementsTab::SettlementsTab(TabContext& ctx, QWidget* parent)
    : Tab(ctx, QString::fromUtf8(SETTLEMENTS_TITLE), parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 8);
    outer->setSpacing(6);

    // The month usually closed is the one just ended.
    const Date now = today();
    month_ = now.month == 1 ? 12 : now.month - 1;
    year_ = now.month == 1 ? now.year - 1 : now.year;

    auto* bar = new QHBoxLayout();
    bar->setSpacing(8);
    bar->addWidget(new QLabel(QStringLiteral("Mese:"), this));
    month_combo = dropdown(this, 4);
    month_combo->setObjectName(QStringLiteral("settlement_month"));
    for (int m = 1; m <= 12; ++m) month_combo->addItem(QString::number(m));
    month_combo->setCurrentIndex(month_ - 1);
    bar->addWidget(month_combo);
    bar->addSpacing(8);
    bar->addWidget(new QLabel(QStringLiteral("Anno:"), this));
    year_edit = entry(this, 6);
    year_edit->setObjectName(QStringLiteral("settlement_year"));
    year_edit->setText(QString::number(year_));
    bar->addWidget(year_edit);
    bar->addSpacing(12);
    auto* hint =
        new QLabel(QStringLiteral("Una liquidazione chiusa conserva le cifre dell'estratto "
                                  "inviato; la differenza mostra le modifiche successive."),
                   this);
    hint->setObjectName(style::SECONDARY);
    bar->addWidget(hint);
    bar->addStretch(1);
    outer->addLayout(bar);

    FlowLayout* buttons = wrapping_row(this, outer);
    close_button = new QPushButton(QStringLiteral("Chiudi liquidazione"), this);
    pay_button = new QPushButton(QStringLiteral("Segna come pagata"), this);
    reopen_button = new QPushButton(QStringLiteral("Riapri"), this);
    document_button = new QPushButton(QString::fromUtf8(DOCUMENT_TITLE), this);
    export_button = new QPushButton(QString::fromUtf8(EXPORT_TITLE), this);
    for (QPushButton* b : {close_button, pay_button, reopen_button, document_button, export_button})
        buttons->addWidget(b);

    table = new QTableView(this);
    table->setObjectName(QStringLiteral("settlements_table"));
    model_ = new SettlementTableModel(table);
    table->setModel(model_);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    // Long names of one building differ at their end.
    table->setTextElideMode(Qt::ElideMiddle);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setHighlightSections(false);
    // Apartment and owner share the room the amounts, state and dates leave.
    fit_ = new ColumnFit(table, {ColumnRole::text, ColumnRole::text});
    outer->addWidget(table, 5);
    // From 2026 an owner letting more than two units short is a business.
    short_let_warning = new QLabel(this);
    short_let_warning->setObjectName(QStringLiteral("short_let_warning"));
    short_let_warning->setStyleSheet(
        QStringLiteral("color: #9a3412; background: #fff7ed; border: 1px solid #fdba74; "
                       "padding: 4px 8px;"));
    short_let_warning->setWordWrap(true);
    short_let_warning->hide();
    outer->addWidget(short_let_warning);

    auto* lower = new QHBoxLayout();
    withholding_heading = heading(QString(), this);
    lower->addWidget(withholding_heading);
    lower->addStretch(1);
    certification_button = new QPushButton(this);
    certification_button->setObjectName(QStringLiteral("certification_button"));
    lower->addWidget(certification_button);
    outer->addLayout(lower);
    withholding_ = new TextTableModel(withholding_columns());
    withholding_table = text_table(this, withholding_, {0});
    withholding_table->setObjectName(QStringLiteral("withholding_table"));
    // Twelve months at most: room for four lines, the rest scrolls.
    withholding_table->setMinimumHeight(
        withholding_table->horizontalHeader()->sizeHint().height() +
        4 * withholding_table->verticalHeader()->defaultSectionSize() + 4);
    outer->addWidget(withholding_table, 1);

    connect(month_combo, &QComboBox::activated, this, [this] { redraw(); });
    connect(year_edit, &QLineEdit::editingFinished, this, [this] { redraw(); });
    connect(close_button, &QPushButton::clicked, this, &SettlementsTab::close_selected);
    connect(pay_button, &QPushButton::clicked, this, &SettlementsTab::pay_selected);
    connect(reopen_button, &QPushButton::clicked, this, &SettlementsTab::reopen_selected);
    connect(document_button, &QPushButton::clicked, this, &SettlementsTab::owner_document);
    connect(export_button, &QPushButton::clicked, this, &SettlementsTab::export_month);
    connect(certification_button, &QPushButton::clicked, this,
            &SettlementsTab::export_certification);
}

void SettlementsTab::set_period(int year, int month) {
    month_combo->setCurrentIndex(std::clamp(month, 1, 12) - 1);
    year_edit->setText(QString::number(year));
    redraw();
}

void SettlementsTab::draw(const std::shared_ptr<const Snapshot>& snap) {
    month_ = month_combo->currentIndex() + 1;
    const auto y = reads_whole(u(year_edit->text()));
    if (y && *y >= 1 && *y <= 9999)
        year_ = static_cast<int>(*y);
    else
        year_edit->setText(QString::number(year_));
    model_->set_rows(settlement_rows(*snap, year_, month_));
    fit_->fit_rows();
    const Withholding w = withholding(*snap, year_);
    withholding_->set_rows(snap, withholding_rows(w));
    fit_columns(withholding_table);
    withholding_heading->setText(
        QStringLiteral("Ritenuta d'acconto %1 trattenuta nel %2, per mese di pagamento")
            .arg(q(withholding_rate_text()))
            .arg(year_));
    certification_button->setToolTip(
        QStringLiteral("Certificazione delle ritenute del %1 da consegnare entro il %2")
            .arg(year_)
            .arg(q(dmy(w.certification_due))));
    const auto warnings = settlement_row_warnings(model_->rows());
    QStringList lines;
    for (const std::string& line : warnings) lines << q(line);
    short_let_warning->setText(lines.join(QLatin1Char('\n')));
    short_let_warning->setVisible(!warnings.empty());
    certification_button->setText(q(certification_button_text(year_)));
}

void SettlementsTab::release() {
    model_->clear();
    withholding_->release();
}

SettlementTableModel* SettlementsTab::table_model() {
    ensure_drawn();
    return model_;
}

TextTableModel* SettlementsTab::withholding_model() {
    ensure_drawn();
    return withholding_;
}

void SettlementsTab::select(const std::vector<std::string>& names) {
    ensure_drawn();
    table->clearSelection();
    for (int r = 0; r < model_->rowCount(); ++r)
        for (const std::string& n : names)
            if (model_->rows()[static_cast<std::size_t>(r)].property == n)
                table->selectionModel()->select(
                    model_->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

std::vector<const SettlementRow*> SettlementsTab::selected() const {
    std::vector<int> rows;
    for (const QModelIndex& i : table->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    std::vector<const SettlementRow*> out;
    for (int r : rows)
        if (r >= 0 && r < model_->rowCount())
            out.push_back(&model_->rows()[static_cast<std::size_t>(r)]);
    return out;
}

void SettlementsTab::warn(const std::string& text) {
    ctx().warning(this, QString::fromUtf8(SETTLEMENTS_TITLE), q(text));
}

void SettlementsTab::close_selected() {
    ensure_drawn();
    const auto rows = selected();
    if (rows.empty()) return warn("Seleziona almeno un immobile nella tabella.");
    for (const SettlementRow* r : rows)
        if (r->state != SettlementState::open)
            return warn(already_closed_text(r->property, year_, month_));
    const Date now = today();
    if (!month_closable(year_, month_, now)) return warn(month_not_ended_text(year_, month_));
    const std::string period = month_year_name(year_, month_);
    // On its last day the month is still running: closing it is a choice.
    const std::string running =
        month_running(year_, month_, now)
            ? "\nIl mese " + mm_yyyy(year_, month_) +
                  " non è ancora finito: le prenotazioni di oggi potrebbero cambiare."
            : std::string();
    const std::string question =
        (rows.size() == 1
             ? "Chiudere la liquidazione di " + rows.front()->property + " per " + period + "?"
             : "Chiudere le liquidazioni di " + std::to_string(rows.size()) + " immobili per " +
                   period + "?") +
        "\nLe cifre chiuse resteranno quelle dell'estratto inviato al proprietario." + running;
    // A month closed in the past is recorded on its real day.
    const auto answer =
        dialogs::ask_text(this, QString::fromUtf8(SETTLEMENTS_TITLE),
                          QStringLiteral("Data di chiusura (gg/mm/aaaa):"), q(dmy(today())));
    if (!answer) return;
    const auto on = parse_date(u(answer->trimmed()));
    if (!on) return warn("Data non valida: " + u(*answer) + ".");
    if (*on > today()) return warn(future_closing_text());
    write_rows(rows, question,
               [d = *on](Store& st, const std::vector<std::int64_t>& pids, int y, int m) {
                   close_settlements(st, pids, y, m, closing_stamp(d));
               });
}

void SettlementsTab::pay_selected() {
    ensure_drawn();
    const auto rows = selected();
    if (rows.empty()) return warn("Seleziona almeno un immobile nella tabella.");
    for (const SettlementRow* r : rows)
        if (r->state == SettlementState::open)
            return warn(not_closed_text(r->property, year_, month_));
    const auto answer =
        dialogs::ask_text(this, QString::fromUtf8(SETTLEMENTS_TITLE),
                          QStringLiteral("Data del pagamento (gg/mm/aaaa):"), q(dmy(today())));
    if (!answer) return;
    const auto paid = parse_date(u(answer->trimmed()));
    if (!paid) return warn("Data non valida: " + u(*answer) + ".");
    write_rows(rows, "",
               [d = *paid](Store& st, const std::vector<std::int64_t>& pids, int y, int m) {
                   pay_settlements(st, pids, y, m, d);
               });
}

void SettlementsTab::write_rows(const std::vector<const SettlementRow*>& rows,
                                const std::string& question, const SettlementWrite& write) {
    if (!question.empty() &&
        !ctx().ask_yes_no(this, QString::fromUtf8(SETTLEMENTS_TITLE), q(question)))
        return;
    std::vector<std::int64_t> pids;
    for (const SettlementRow* r : rows) pids.push_back(r->property_id);
    const int y = year_, m = month_;
    run([&] {
        try {
            write(ctx().store(), pids, y, m);
        } catch (const SettlementError& e) {
            return warn(e.what());
        }
        ctx().refresh();
        // The rows just written stay chosen, for the document or the payment next.
        ensure_drawn();
        table->clearSelection();
        for (int r = 0; r < model_->rowCount(); ++r)
            if (std::find(pids.begin(), pids.end(),
                          model_->rows()[static_cast<std::size_t>(r)].property_id) != pids.end())
                table->selectionModel()->select(
                    model_->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    });
}

void SettlementsTab::reopen_selected() {
    ensure_drawn();
    const auto rows = selected();
    if (rows.empty()) return warn("Seleziona almeno un immobile nella tabella.");
    for (const SettlementRow* r : rows) {
        if (r->state == SettlementState::open)
            return warn(not_closed_text(r->property, year_, month_));
        if (r->paid_on) return warn(reopen_paid_text(r->property, year_, month_, *r->paid_on));
    }
    const std::string period = month_year_name(year_, month_);
    const std::string question =
        (rows.size() == 1
             ? "Riaprire la liquidazione di " + rows.front()->property + " per " + period + "?"
             : "Riaprire le liquidazioni di " + std::to_string(rows.size()) + " immobili per " +
                   period + "?") +
        "\nLe cifre chiuse saranno eliminate.";
    write_rows(rows, question, [](Store& st, const std::vector<std::int64_t>& pids, int y, int m) {
        reopen_settlements(st, pids, y, m);
    });
}

bool SettlementsTab::write_document(std::int64_t pid, const QString& path) {
    const auto detail = load_settlement_detail(ctx().store(), pid, year_, month_);
    if (!detail) return false;
    write_pdf(settlement_doc(*detail), path);
    return true;
}

void SettlementsTab::owner_document() {
    ensure_drawn();
    const auto rows = selected();
    if (rows.size() != 1) return warn("Seleziona un solo immobile nella tabella.");
    const SettlementRow& r = *rows.front();
    if (r.state == SettlementState::open) return warn(not_closed_text(r.property, year_, month_));
    const QString path = ctx().save_file(this, QString::fromUtf8(DOCUMENT_TITLE),
                                         q(settlement_file_name(r.property_id, year_, month_)),
                                         QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty()) return;
    run([&] {
        try {
            if (!write_document(r.property_id, path))
                return warn(not_closed_text(r.property, year_, month_));
        } catch (const PdfWriteError& e) {
            return ctx().error(this, QString::fromUtf8(SETTLEMENTS_TITLE),
                               q(cannot_write_text(u(path), e.what())));
        }
        ctx().exported(this, QString::fromUtf8(SETTLEMENTS_TITLE), q(pdf_done_text(u(path))), path);
    });
}

void SettlementsTab::export_month() {
    ensure_drawn();
    std::vector<const SettlementRow*> closed;
    for (const SettlementRow& r : model_->rows())
        if (r.state != SettlementState::open) closed.push_back(&r);
    if (closed.empty())
        return warn("Nessuna liquidazione chiusa per " + month_year_name(year_, month_) + ".");
    const QString folder = dialogs::choose_folder(this, QString::fromUtf8(EXPORT_TITLE));
    if (folder.isEmpty()) return;
    run([&] {
        int written = 0;
        for (const SettlementRow* r : closed) {
            const QString path =
                QDir(folder).filePath(q(settlement_file_name(r->property_id, year_, month_)));
            try {
                if (write_document(r->property_id, path)) ++written;
            } catch (const PdfWriteError& e) {
                return ctx().error(this, QString::fromUtf8(SETTLEMENTS_TITLE),
                                   q(cannot_write_text(u(path), e.what())));
            }
        }
        ctx().information(this, QString::fromUtf8(SETTLEMENTS_TITLE),
                          QStringLiteral("Estratti salvati: %1 in\n%2").arg(written).arg(folder));
    });
}

void SettlementsTab::export_certification() {
    ensure_drawn();
    const int y = year_;
    run([&] {
        const auto snap = ctx().current();
        const Withholding w = withholding(*snap, y);
        if (w.owners.empty())
            return warn("Nessuna liquidazione pagata nel " + std::to_string(y) + ".");
        const QString path =
            ctx().save_file(this, q(certification_button_text(y)), q(certification_file_name(y)),
                            QStringLiteral("CSV (*.csv)"));
        if (path.isEmpty()) return;
        try {
            write_file_atomically(u(path), certification_csv(w));
        } catch (const WriteError& e) {
            return ctx().error(this, QString::fromUtf8(SETTLEMENTS_TITLE),
                               q(cannot_write_text(u(path), e.what())));
        }
        ctx().exported(this, QString::fromUtf8(SETTLEMENTS_TITLE),
                       QStringLiteral("File salvato:\n%1").arg(path), path);
    });
}

}  // namespace rr
