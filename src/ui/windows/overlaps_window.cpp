#include "ui/windows/overlaps_window.h"

#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include "base/text.h"
#include "ui/frame/style.h"
#include "ui/frame/tab_context.h"
#include "ui/models/text_table_model.h"
#include "ui/widgets/booking_delete.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/widgets.h"

namespace rr {

namespace {

const QString SELECT_PAIR = QStringLiteral("Seleziona una coppia di prenotazioni.");
const QString SELECT_DATE = QStringLiteral("Seleziona una data da correggere.");

template <std::size_t N>
std::vector<TableColumn> as_columns(const std::array<TableColumn, N>& a) {
    return {a.begin(), a.end()};
}

QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f(QString::fromUtf8(style::FONT), 10);
    f.setBold(true);
    l->setFont(f);
    return l;
}

int selected_row(const QTableView* t) {
    const auto rows = t->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void select_row(QTableView* t, int row) {
    t->clearSelection();
    if (row < 0 || row >= t->model()->rowCount()) return;
    t->selectionModel()->select(t->model()->index(row, 0),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

std::string choice_label(const BookingRec& b) {
    std::string source =
        trim(b.external_id).empty()
            ? std::string("inserita a mano")
            : (b.external_source.empty() ? std::string("sincronizzata") : b.external_source);
    return "Prenotazione " + std::to_string(b.id) + " – " +
           (b.guest.empty() ? std::string("senza nome") : b.guest) + " (" + source + ", " +
           b.checkin + " → " + b.checkout + ")";
}

}  // namespace

OverlapsWindow::OverlapsWindow(TabContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setWindowTitle(QString::fromUtf8(OVERLAPS_TITLE));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    QSize want(1100, 680);
    if (const QScreen* sc = screen())
        want = want.boundedTo(sc->availableGeometry().size() - QSize(40, 60));
    resize(want);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(12, 12, 12, 12);
    lay->setSpacing(6);

    pairs_heading = heading(QString::fromUtf8(OVERLAPS_TITLE), this);
    lay->addWidget(pairs_heading);
    pairs_model_ = new TextTableModel(as_columns(overlap_columns()), this);
    pairs_model_->set_texts_as_tooltips(true);
    pairs_table = text_table(this, pairs_model_, {1, 3});
    lay->addWidget(pairs_table, 3);

    // The two bookings of the selected pair, side by side, each with its
    // button to open it.
    auto* sides = new QHBoxLayout;
    sides->setSpacing(10);
    open_first_button = new QPushButton(QStringLiteral("Apri la prima"), this);
    open_second_button = new QPushButton(QStringLiteral("Apri la seconda"), this);
    const char* titles[2] = {"Prima prenotazione", "Seconda prenotazione"};
    for (int side = 0; side < 2; ++side) {
        auto* box = new QFrame(this);
        box->setObjectName(QString::fromUtf8(style::BOX));
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(10, 6, 10, 6);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(2);
        booking_titles[side] = heading(QString::fromUtf8(titles[side]), box);
        grid->addWidget(booking_titles[side], 0, 0, 1, 2);
        for (std::size_t f = 0; f < OVERLAP_FIELDS; ++f) {
            auto* name = new QLabel(QString::fromUtf8(overlap_booking_fields()[f]), box);
            name->setObjectName(QString::fromUtf8(style::SECONDARY));
            auto* value = new QLabel(box);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            value->setMinimumWidth(1);
            value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            booking_values[side][f] = value;
            grid->addWidget(name, static_cast<int>(f) + 1, 0);
            grid->addWidget(value, static_cast<int>(f) + 1, 1);
        }
        grid->setColumnStretch(1, 1);
        QPushButton* open = side == 0 ? open_first_button : open_second_button;
        open->setAutoDefault(false);
        grid->addWidget(open, static_cast<int>(OVERLAP_FIELDS) + 1, 0, 1, 2, Qt::AlignLeft);
        sides->addWidget(box, 1);
    }
    lay->addLayout(sides);

    FlowLayout* pair_buttons = wrapping_row(this, lay);
    not_duplicate_button = new QPushButton(QString::fromUtf8("Non è un doppione"), this);
    delete_button = new QPushButton(QString::fromUtf8("Elimina…"), this);
    for (QPushButton* b : {not_duplicate_button, delete_button}) {
        b->setAutoDefault(false);
        pair_buttons->addWidget(b);
    }

    lay->addSpacing(6);
    dates_heading = heading(QStringLiteral("Date da correggere"), this);
    lay->addWidget(dates_heading);
    dates_model_ = new TextTableModel(as_columns(date_problem_columns()), this);
    dates_model_->set_texts_as_tooltips(true);
    dates_table = text_table(this, dates_model_, {0, 3});
    lay->addWidget(dates_table, 2);

    auto* date_buttons = new QHBoxLayout;
    open_date_button = new QPushButton(QStringLiteral("Apri"), this);
    close_button = new QPushButton(QStringLiteral("Chiudi"), this);
    for (QPushButton* b : {open_date_button, close_button}) b->setAutoDefault(false);
    date_buttons->addWidget(open_date_button);
    date_buttons->addStretch(1);
    date_buttons->addWidget(close_button);
    lay->addLayout(date_buttons);

    connect(open_first_button, &QPushButton::clicked, this, &OverlapsWindow::open_first);
    connect(open_second_button, &QPushButton::clicked, this, &OverlapsWindow::open_second);
    connect(not_duplicate_button, &QPushButton::clicked, this, &OverlapsWindow::not_duplicate);
    connect(delete_button, &QPushButton::clicked, this, &OverlapsWindow::delete_one);
    connect(open_date_button, &QPushButton::clicked, this, &OverlapsWindow::open_date);
    connect(pairs_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { show_details(); });
    connect(dates_table, &QTableView::doubleClicked, this, [this] { open_date(); });
    connect(close_button, &QPushButton::clicked, this, &QDialog::close);

    ctx_.run(this, windowTitle(), [&] { fill(); });
}

void OverlapsWindow::fill() {
    std::shared_ptr<const Snapshot> snap = ctx_.current();
    fill_from(*snap);
}

void OverlapsWindow::fill_from(const Snapshot& snap) {
    const OverlapReport& r = snap.overlaps();
    std::vector<PairEntry> pairs;
    TextRows pair_rows;
    for (const OverlapPair* p : r.open_pairs(snap, "")) {
        PairEntry e;
        e.ids[0] = p->first->id;
        e.ids[1] = p->second->id;
        e.labels[0] = choice_label(*p->first);
        e.labels[1] = choice_label(*p->second);
        e.manual[0] = trim(p->first->external_id).empty();
        e.manual[1] = trim(p->second->external_id).empty();
        e.proposed = deletion_proposal(*p) == p->first ? 0 : 1;
        e.fields[0] = overlap_booking_texts(*p->first);
        e.fields[1] = overlap_booking_texts(*p->second);
        pairs.push_back(std::move(e));
        auto t = overlap_row_texts(*p);
        pair_rows.emplace_back(t.begin(), t.end());
    }
    std::vector<DateEntry> dates;
    TextRows date_rows;
    for (const DateProblem& d : r.dates) {
        dates.push_back({d.record, d.id});
        auto t = date_problem_texts(d);
        date_rows.emplace_back(t.begin(), t.end());
    }
    // The same pair stays selected across a redraw when it is still there.
    std::int64_t kept[2] = {0, 0};
    if (const PairEntry* s = selected_pair()) kept[0] = s->ids[0], kept[1] = s->ids[1];
    pairs_ = std::move(pairs);
    dates_ = std::move(dates);
    pairs_model_->set_rows(nullptr, std::move(pair_rows));
    dates_model_->set_rows(nullptr, std::move(date_rows));
    fit_columns(pairs_table);
    fit_columns(dates_table);
    // Long names are cut to keep the tables to the window; hovering shows them.
    int keep = pairs_.empty() ? -1 : 0;
    for (std::size_t i = 0; i < pairs_.size(); ++i)
        if (pairs_[i].ids[0] == kept[0] && pairs_[i].ids[1] == kept[1]) keep = static_cast<int>(i);
    select_pair(keep);
    show_details();
    QString count = QStringLiteral(" (%1)").arg(r.unchecked);
    if (pairs_.size() < r.unchecked)
        count = QStringLiteral(" (%1, mostrate le prime %2)").arg(r.unchecked).arg(pairs_.size());
    pairs_heading->setText(QString::fromUtf8(OVERLAPS_TITLE) + count);
    dates_heading->setText(QStringLiteral("Date da correggere (%1)").arg(dates_.size()));
}

void OverlapsWindow::select_pair(int row) { select_row(pairs_table, row); }

void OverlapsWindow::show_details() {
    const PairEntry* p = selected_pair();
    for (int side = 0; side < 2; ++side)
        for (std::size_t f = 0; f < OVERLAP_FIELDS; ++f) {
            QLabel* l = booking_values[side][f];
            l->setText(p ? q(p->fields[side][f]) : QString());
            l->setToolTip(l->text());
        }
}

void OverlapsWindow::select_date(int row) { select_row(dates_table, row); }

const OverlapsWindow::PairEntry* OverlapsWindow::selected_pair() {
    const int row = selected_row(pairs_table);
    if (row < 0 || row >= static_cast<int>(pairs_.size())) return nullptr;
    return &pairs_[static_cast<std::size_t>(row)];
}

void OverlapsWindow::open_booking(int which) {
    const PairEntry* p = selected_pair();
    if (!p) {
        ctx_.warning(this, windowTitle(), SELECT_PAIR);
        return;
    }
    const std::int64_t id = p->ids[which];
    if (!ctx_.show_booking(id))
        ctx_.warning(this, windowTitle(),
                     QStringLiteral("La prenotazione %1 non è più in elenco.").arg(id));
}

void OverlapsWindow::open_first() { open_booking(0); }

void OverlapsWindow::open_second() { open_booking(1); }

void OverlapsWindow::not_duplicate() {
    const PairEntry* p = selected_pair();
    if (!p) {
        ctx_.warning(this, windowTitle(), SELECT_PAIR);
        return;
    }
    const std::int64_t a = p->ids[0], b = p->ids[1];
    const QString question =
        QStringLiteral(
            "Le prenotazioni %1 e %2 non sono un doppione?\n\n"
            "La coppia non verrà più segnalata finché una delle due non cambia immobile, "
            "check-in o check-out, o non viene eliminata.")
            .arg(a)
            .arg(b);
    if (!ctx_.ask_yes_no(this, windowTitle(), question)) return;
    ctx_.run(this, windowTitle(), [&] {
        mark_not_duplicate(ctx_.store(), a, b);
        ctx_.refresh();
    });
    ctx_.run(this, windowTitle(), [&] { fill(); });
}

void OverlapsWindow::delete_one() {
    const PairEntry* p = selected_pair();
    if (!p) {
        ctx_.warning(this, windowTitle(), SELECT_PAIR);
        return;
    }
    const PairEntry pair = *p;  // the redraws below replace the entries
    const std::int64_t proposed = pair.ids[pair.proposed];
    const int other = 1 - pair.proposed;
    const bool manual_vs_synced = pair.manual[pair.proposed] && !pair.manual[other];
    QString text = QStringLiteral("Quale delle due prenotazioni eliminare?\n\n");
    text += manual_vs_synced
                ? QStringLiteral(
                      "Proposta: la prenotazione %1, che nessuna sincronizzazione ha "
                      "portato.")
                      .arg(proposed)
                : QStringLiteral("Proposta: la prenotazione %1, la più recente.").arg(proposed);
    const int chosen = ctx_.choose(this, QStringLiteral("Elimina prenotazioni"), text,
                                   {q(pair.labels[0]), q(pair.labels[1])}, pair.proposed);
    if (chosen < 0) return;
    delete_bookings_asked(ctx_, this, {pair.ids[chosen]});
    ctx_.run(this, windowTitle(), [&] { fill(); });
}

void OverlapsWindow::open_date() {
    const int row = selected_row(dates_table);
    if (row < 0 || row >= static_cast<int>(dates_.size())) {
        ctx_.warning(this, windowTitle(), SELECT_DATE);
        return;
    }
    const DateEntry d = dates_[static_cast<std::size_t>(row)];
    const bool booking = d.record == DateProblem::Record::booking;
    if (!(booking ? ctx_.show_booking(d.id) : ctx_.show_expense(d.id)))
        ctx_.warning(this, windowTitle(),
                     (booking ? QStringLiteral("La prenotazione %1 non è più in elenco.")
                              : QStringLiteral("La spesa %1 non è più in elenco."))
                         .arg(d.id));
}

}  // namespace rr
