#include "ui/tabs/bookings_tab.h"

#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "base/dates.h"
#include "base/names.h"
#include "base/numbers.h"
#include "files/guest_import.h"
#include "model/form_guards.h"
#include "model/guest_form.h"
#include "model/rent_collection.h"
#include "model/totals.h"
#include "ui/frame/style.h"
#include "ui/frame/tab_context.h"
#include "ui/models/booking_table_model.h"
#include "ui/widgets/alloggiati_actions.h"
#include "ui/widgets/booking_delete.h"
#include "ui/widgets/column_fit.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/search_field.h"
#include "ui/widgets/widgets.h"
#include "ui/windows/overlap_banner.h"

namespace rr {

namespace {

std::vector<std::vector<std::string>> as_vectors(
    std::array<std::vector<std::string>, BOOKING_COLUMNS>&& a) {
    return {std::make_move_iterator(a.begin()), std::make_move_iterator(a.end())};
}

void set_combo_text(QComboBox* c, const QString& text) {
    if (text.isEmpty()) {
        c->setCurrentIndex(-1);
        return;
    }
    int i = c->findText(text, Qt::MatchExactly);
    c->setCurrentIndex(i);
}

int rows_height(const QTableView* v, int rows) {
    return v->horizontalHeader()->sizeHint().height() +
           v->verticalHeader()->defaultSectionSize() * rows + 2 * v->frameWidth() + 2;
}

}  // namespace

BookingsTab::BookingsTab(TabContext& ctx, QWidget* parent)
    : Tab(ctx, QStringLiteral("Prenotazioni / Incassi"), parent) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(10, 8, 10, 8);
    lay->setSpacing(6);
    build_filter_bar();
    build_form();
    build_list();
    build_summary();
    // Folded, the list has the tab's height: the form and the monthly
    // summary step aside until the button is pressed again.
    fold_button->setToolTip(
        QStringLiteral("Nasconde il modulo e il riepilogo mensile: l'elenco usa tutta l'altezza"));
    connect(fold_button, &QPushButton::toggled, this, [this](bool folded) {
        form_box->setVisible(!folded);
        fit_summary();
        fold_button->setText(folded ? QStringLiteral("Mostra modulo")
                                    : QStringLiteral("Nascondi modulo"));
    });
    // A banner that comes or goes changes the room left.
    overlap_banner->installEventFilter(this);
    alloggiati_banner->installEventFilter(this);
}

void BookingsTab::resizeEvent(QResizeEvent* e) {
    Tab::resizeEvent(e);
    fit_summary();
}

bool BookingsTab::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == overlap_banner || watched == alloggiati_banner) &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        fit_summary();
    return Tab::eventFilter(watched, event);
}

void BookingsTab::fit_summary() {
    if (!summary) return;
    bool room = !fold_button->isChecked();
    if (room) {
        // What the other parts need at the least, at the tab's width; the
        // summary then has the rest or steps aside, and the form keeps its
        // fields whole.
        auto* lay = static_cast<QVBoxLayout*>(layout());
        const QMargins m = lay->contentsMargins();
        const int width = this->width() - m.left() - m.right();
        int need = m.top() + m.bottom(), parts = 0;
        for (int i = 0; i < lay->count(); ++i) {
            QLayoutItem* item = lay->itemAt(i);
            QWidget* w = item->widget();
            if (w && w != summary && w != summary_label && w->isHidden()) continue;
            need += item->hasHeightForWidth() ? item->heightForWidth(width)
                                              : item->minimumSize().height();
            ++parts;
        }
        need += lay->spacing() * std::max(0, parts - 1);
        room = need <= height();
    }
    summary_label->setVisible(room);
    summary->setVisible(room);
}

void BookingsTab::build_filter_bar() {
    // One line at the usual window size; at the narrowest the buttons go on
    // a second line instead of squeezing the fields.
    auto* bar_box = new QWidget(this);
    auto* bar = new FlowLayout(bar_box, 6, 4);
    filter_prop = dropdown(bar_box, 28);
    // Starts on every apartment; refresh fills in the names and keeps the choice.
    filter_prop->addItem(QString::fromUtf8(ALL));
    bar->addWidget(labelled(bar_box, QStringLiteral("Appartamento:"), filter_prop));
    filter_month = dropdown(bar_box, 12);
    filter_month->addItem(QString::fromUtf8(ALL_MONTHS));
    for (int m = 1; m <= 12; ++m) filter_month->addItem(QString::number(m));
    bar->addWidget(labelled(bar_box, QStringLiteral("Mese:"), filter_month));
    filter_year = entry(bar_box, 8);
    filter_year->setText(QString::number(today().year));
    bar->addWidget(labelled(bar_box, QStringLiteral("Anno:"), filter_year));
    refresh_button = new QPushButton(QStringLiteral("Aggiorna elenco"), bar_box);
    prev_button = new QPushButton(QStringLiteral("Mese precedente"), bar_box);
    next_button = new QPushButton(QStringLiteral("Mese successivo"), bar_box);
    pdf_button = new QPushButton(QStringLiteral("Esporta PDF"), bar_box);
    fold_button = new QPushButton(QStringLiteral("Nascondi modulo"), bar_box);
    fold_button->setObjectName(QStringLiteral("fold_form"));
    fold_button->setCheckable(true);
    for (auto* b : {refresh_button, prev_button, next_button, pdf_button, fold_button})
        bar->addWidget(b);
    // With the filters it narrows, on the line the bar wraps to at the
    // narrowest window anyway: the list keeps its rows.
    SearchRow sr = search_row(bar_box, QStringLiteral("Ospite, appartamento o piattaforma"));
    search = sr.field;
    search_result = sr.result;
    bar->addWidget(sr.row);
    static_cast<QVBoxLayout*>(layout())->addWidget(bar_box);
    ctx().add_selector(filter_prop, Choices::all_and_names);
    remember(QStringLiteral("bookings/property"), filter_prop);
    remember(QStringLiteral("bookings/month"), filter_month);
    remember(QStringLiteral("bookings/year"), filter_year);
    remember(QStringLiteral("bookings/form_folded"), fold_button);

    connect(filter_prop, &QComboBox::activated, this, [this] { refresh_bookings(); });
    connect(filter_month, &QComboBox::activated, this, [this] { refresh_bookings(); });
    connect(refresh_button, &QPushButton::clicked, this, [this] { refresh_bookings(); });
    connect(search, &QLineEdit::textChanged, this, [this] { refresh_bookings(); });
    connect(prev_button, &QPushButton::clicked, this, [this] { change_booking_month(-1); });
    connect(next_button, &QPushButton::clicked, this, [this] { change_booking_month(1); });
    connect(pdf_button, &QPushButton::clicked, this,
            [this] { run([&] { ctx().export_pdf_report(bookings_export()); }); });
}

void BookingsTab::build_form() {
    auto* box = new QFrame(this);
    box->setObjectName(style::BOX);
    form_box = box;
    auto* outer = new QVBoxLayout(box);
    outer->setContentsMargins(10, 8, 10, 8);
    outer->setSpacing(6);
    loaded_label = new QLabel(box);
    loaded_label->setObjectName(QStringLiteral("loaded_booking"));
    loaded_label->setStyleSheet(QStringLiteral("background: transparent; font-weight: bold;"));
    loaded_label->hide();
    outer->addWidget(loaded_label);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(2);

    bcombo = dropdown(box, 24);
    e_platform = entry(box, 22);
    e_guest = entry(box, 22);
    e_checkin = entry(box, 22);
    e_checkout = entry(box, 22);
    e_adults = entry(box, 22);
    e_minors_taxable = entry(box, 22);
    e_minors_exempt = entry(box, 22);
    e_other_exempt = entry(box, 22);
    e_guests = entry(box, 22);
    e_gross = entry(box, 22);
    e_extra = entry(box, 22);
    e_collected = dropdown(box, 12);
    e_collected->setObjectName(QStringLiteral("booking_rent_collected"));
    for (const std::string& c : rent_collected_choices()) e_collected->addItem(q(c));
    e_collected->setToolTip(
        QStringLiteral("Gestore: l'incasso passa dal conto del gestore, che applica la "
                       "ritenuta. Portale: il portale incassa e applica la ritenuta."));
    e_city_tax_by = dropdown(box, 22);
    e_city_tax_by->setObjectName(QStringLiteral("city_tax_by"));
    e_city_tax_by->addItems(
        {QString::fromUtf8(CITY_TAX_BY_MANAGER_TEXT), QString::fromUtf8(CITY_TAX_BY_PORTAL_TEXT)});
    const std::pair<const char*, QWidget*> fields[] = {
        {"Immobile", bcombo},
        {"Piattaforma", e_platform},
        {"Ospite", e_guest},
        {"Check-in", e_checkin},
        {"Check-out", e_checkout},
        {"Adulti soggetti", e_adults},
        {"Minori soggetti", e_minors_taxable},
        {"Minori esenti", e_minors_exempt},
        {"Altri esenti", e_other_exempt},
        {"Totale ospiti", e_guests},
        {"Incasso lordo", e_gross},
        {"Spese extra", e_extra},
        {CITY_TAX_BY_LABEL, e_city_tax_by},
    };
    for (int i = 0; i < static_cast<int>(std::size(fields)); ++i) {
        int row = (i / 4) * 2, col = i % 4;
        auto* label = new QLabel(QString::fromUtf8(fields[i].first), box);
        label->setStyleSheet(QStringLiteral("background: transparent;"));
        grid->addWidget(label, row, col, Qt::AlignLeft | Qt::AlignBottom);
        grid->addWidget(fields[i].second, row + 1, col, Qt::AlignLeft);
    }
    // Who collected the money, beside the amount it is about.
    auto* collected_label = new QLabel(QString::fromUtf8(RENT_COLLECTED_LABEL), box);
    collected_label->setStyleSheet(QStringLiteral("background: transparent;"));
    grid->addWidget(collected_label, 4, 4, Qt::AlignLeft | Qt::AlignBottom);
    grid->addWidget(e_collected, 5, 4, Qt::AlignLeft);
    grid->setColumnStretch(5, 1);
    outer->addLayout(grid);

    // One line at the usual size, two at a narrow window: never cut.
    FlowLayout* buttons = wrapping_row(box, outer);
    add_button = new QPushButton(QStringLiteral("Aggiungi prenotazione"), box);
    edit_button = new QPushButton(QStringLiteral("Modifica selezionata"), box);
    delete_button = new QPushButton(QStringLiteral("Elimina selezionate"), box);
    clear_button = new QPushButton(QStringLiteral("Pulisci campi"), box);
    for (auto* b : {add_button, edit_button, delete_button, clear_button}) buttons->addWidget(b);
    guests_button = new QPushButton(QStringLiteral("Ospiti"), box);
    alloggiati_button = new QPushButton(QString::fromUtf8(ALLOGGIATI_WEB_TITLE), box);
    import_guests_button = new QPushButton(QString::fromUtf8(GUEST_IMPORT_TITLE), box);
    // The guests' buttons a little apart from the booking's.
    auto* gap = new QWidget(box);
    gap->setFixedSize(6, 1);
    buttons->addWidget(gap);
    for (auto* b : {guests_button, alloggiati_button, import_guests_button}) buttons->addWidget(b);
    static_cast<QVBoxLayout*>(layout())->addWidget(box);

    ctx().add_selector(bcombo, Choices::names);

    connect(add_button, &QPushButton::clicked, this, &BookingsTab::add_book);
    connect(edit_button, &QPushButton::clicked, this, &BookingsTab::edit_book);
    connect(delete_button, &QPushButton::clicked, this, &BookingsTab::del_book);
    connect(clear_button, &QPushButton::clicked, this, &BookingsTab::clear_booking_form);
    connect(e_collected, &QComboBox::activated, this,
            [this] { collected_follows_platform_ = false; });
    // A platform typed anew brings its own defaults: who collects the city
    // tax always, who collected the rent until the user chose it.
    connect(e_platform, &QLineEdit::textEdited, this, [this](const QString& platform) {
        run(QStringLiteral("Prenotazioni"), [&] {
            set_combo_text(e_city_tax_by,
                           QString::fromUtf8(default_city_tax_by(ctx().store(), u(platform))));
            if (!collected_follows_platform_) return;
            set_combo_text(e_collected, q(rent_collected_for_platform(ctx().store(), u(platform))));
        });
    });
    connect(guests_button, &QPushButton::clicked, this, [this] {
        auto ids = selected_ids();
        if (ids.size() != 1) {
            ctx().warning(this, QString::fromUtf8(GUESTS_TITLE),
                          QStringLiteral("Seleziona una sola prenotazione dell'elenco."));
            return;
        }
        open_guests_window(ctx(), this, ids.front());
    });
    connect(alloggiati_button, &QPushButton::clicked, this,
            [this] { alloggiati_web_asked(ctx(), this); });
    connect(import_guests_button, &QPushButton::clicked, this,
            [this] { import_guests_asked(ctx(), this); });
    clear_booking_form();
}

void BookingsTab::build_list() {
    overlap_banner = new OverlapBanner(ctx(), this);
    static_cast<QVBoxLayout*>(layout())->addWidget(overlap_banner);
    alloggiati_banner = new AlloggiatiBanner(ctx(), this);
    static_cast<QVBoxLayout*>(layout())->addWidget(alloggiati_banner);
    list = new QTableView(this);
    model_ = new BookingTableModel(list);
    list->setModel(model_);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setWordWrap(false);
    list->verticalHeader()->hide();
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    auto* h = list->horizontalHeader();
    h->setSectionsClickable(true);
    h->setHighlightSections(false);
    show_sort_arrows(h);
    std::vector<ColumnRole> roles;
    for (std::size_t c = 0; c < BOOKING_COLUMNS; ++c)
        roles.push_back(booking_name_column(c) ? ColumnRole::text : ColumnRole::whole);
    list_fit_ = new ColumnFit(list, std::move(roles));
    show_sort_indicator();
    // Four rows at the least: on the smallest screen the form keeps its
    // fields whole.
    list->setMinimumHeight(rows_height(list, 4));
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    static_cast<QVBoxLayout*>(layout())->addWidget(list, 1);

    connect(h, &QHeaderView::sectionClicked, this, [this](int section) {
        if (section >= 0 && section < static_cast<int>(BOOKING_COLUMNS))
            sort_booking_column(QString::fromUtf8(booking_columns()[section].key));
    });
    connect(list, &QTableView::doubleClicked, this, [this] { load_selected_booking(); });
}

void BookingsTab::build_summary() {
    summary_label = new QLabel(QStringLiteral("Riepilogo mensile"), this);
    QFont f(QString::fromUtf8(style::FONT), 10);
    f.setBold(true);
    summary_label->setFont(f);
    summary_label->setStyleSheet(
        QStringLiteral("font-family: \"%1\"; font-size: 10pt; font-weight: bold;")
            .arg(QString::fromUtf8(style::FONT)));
    static_cast<QVBoxLayout*>(layout())->addWidget(summary_label);

    summary = new QTableView(this);
    summary_model_ = new BookingSummaryModel(summary);
    summary->setModel(summary_model_);
    summary->setSelectionMode(QAbstractItemView::NoSelection);
    summary->setEditTriggers(QAbstractItemView::NoEditTriggers);
    summary->setFocusPolicy(Qt::NoFocus);
    summary->verticalHeader()->hide();
    summary->verticalHeader()->setDefaultSectionSize(summary->fontMetrics().height() + 6);
    summary->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    auto* h = summary->horizontalHeader();
    h->setSectionsClickable(false);
    h->setHighlightSections(false);
    summary_fit_ = new ColumnFit(summary, {});
    // Five months, three on the smallest screen.
    summary->setMinimumHeight(rows_height(summary, 3));
    summary->setMaximumHeight(rows_height(summary, 5));
    static_cast<QVBoxLayout*>(layout())->addWidget(summary);
}

PeriodFilter BookingsTab::filter() const {
    return PeriodFilter{u(filter_prop->currentText()), u(filter_month->currentText()),
                        u(filter_year->text())};
}

void BookingsTab::refresh_bookings() { redraw(); }

// The PDF recomputes the bookings of the filter as it stands.
ExportRequest BookingsTab::bookings_export() const {
    ExportRequest r;
    r.kind = "bookings";
    r.filter = filter();
    return r;
}

void BookingsTab::draw(const std::shared_ptr<const Snapshot>& snap) {
    // A search looks in every month of the year; the month chosen is told
    // apart in the line beside it.
    const std::string typed = u(search->text());
    PeriodFilter period = filter();
    const int chosen_month = typed.empty() ? 0 : std::atoi(period.month.c_str());
    if (!search_key(typed).empty()) period.month = ALL_MONTHS;
    std::vector<const BookingRec*> rows = filtered_bookings(*snap, period);
    search_.narrow(snap, rows, typed);
    if (search_key(typed).empty()) {
        show_search_result(search_result, {});
    } else {
        std::size_t in_month = 0;
        for (const BookingRec* b : rows)
            in_month += b->checkin_date && b->checkin_date->month == chosen_month;
        show_search_result(search_result, search_result_text(rows.size(), chosen_month, in_month));
    }
    order_.arrange(snap, rows, sort_);
    show_sort_indicator();
    // The widths of the rows shown: the widest of each column, in one pass;
    // a new sort of the same rows keeps them.
    const PeriodFilter f = filter();
    std::string key = f.property + '\n' + f.month + '\n' + f.year + '\n' + u(search->text());
    if (widths_of_ != snap.get() || widths_key_ != key) {
        list_fit_->fit(as_vectors(booking_widest_texts(rows)));
        widths_of_ = snap.get();
        widths_key_ = std::move(key);
    }
    model_->set_bookings(snap, std::move(rows));
    refresh_booking_month_summary(*snap);
    overlap_banner->show_for(*snap);
    alloggiati_banner->show_due();
}

void BookingsTab::release() {
    model_->clear();
    order_.clear();
    search_.clear();
    widths_of_ = nullptr;
}

void BookingsTab::refresh_booking_month_summary(const Snapshot& snap) {
    summary_model_->set_rows(
        booking_month_summary(snap, u(filter_prop->currentText()), u(filter_year->text())));
    std::vector<std::vector<std::string>> texts(SUMMARY_COLUMNS);
    for (const MonthSummaryRow& r : summary_model_->rows()) {
        auto cells = summary_row_texts(r);
        for (std::size_t c = 0; c < SUMMARY_COLUMNS; ++c) texts[c].push_back(std::move(cells[c]));
    }
    summary_fit_->fit(texts);
}

BookingTableModel* BookingsTab::list_model() {
    ensure_drawn();
    return model_;
}

BookingSummaryModel* BookingsTab::month_summary() {
    ensure_drawn();
    return summary_model_;
}

void BookingsTab::show_sort_indicator() {
    list->horizontalHeader()->setSortIndicator(
        booking_column_index(sort_.col), sort_.desc ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void BookingsTab::change_booking_month(int delta) {
    auto [m, y] = rr::change_booking_month(u(filter_month->currentText()), u(filter_year->text()),
                                           delta, today());
    filter_month->setCurrentText(q(m));
    filter_year->setText(q(y));
    refresh_bookings();
}

void BookingsTab::sort_booking_column(const QString& col) {
    if (booking_column_index(u(col)) < 0) return;
    sort_.click(u(col));
    // The snapshot in hand serves unless another program or this one has
    // written since it was loaded.
    refresh_bookings();
}

BookingFormTexts BookingsTab::form_texts() const {
    BookingFormTexts f;
    f.property = u(bcombo->currentText());
    f.platform = u(e_platform->text());
    f.guest = u(e_guest->text());
    f.checkin = u(e_checkin->text());
    f.checkout = u(e_checkout->text());
    f.adults_taxable = u(e_adults->text());
    f.minors_taxable = u(e_minors_taxable->text());
    f.minors_exempt = u(e_minors_exempt->text());
    f.other_exempt = u(e_other_exempt->text());
    f.guests = u(e_guests->text());
    f.gross = u(e_gross->text());
    f.extra = u(e_extra->text());
    f.rent_collected = u(e_collected->currentText());
    f.city_tax_by = u(e_city_tax_by->currentText());
    return f;
}

void BookingsTab::set_form_texts(const BookingFormTexts& f, bool follow_platform) {
    set_combo_text(e_collected, q(f.rent_collected));
    collected_follows_platform_ = follow_platform;
    set_combo_text(bcombo, q(f.property));
    set_field(e_platform, q(f.platform));
    set_field(e_guest, q(f.guest));
    set_field(e_checkin, q(f.checkin));
    set_field(e_checkout, q(f.checkout));
    set_field(e_adults, q(f.adults_taxable));
    set_field(e_minors_taxable, q(f.minors_taxable));
    set_field(e_minors_exempt, q(f.minors_exempt));
    set_field(e_other_exempt, q(f.other_exempt));
    set_field(e_guests, q(f.guests));
    set_field(e_gross, q(f.gross));
    set_field(e_extra, q(f.extra));
    set_combo_text(e_city_tax_by, q(f.city_tax_by));
}

std::vector<std::int64_t> BookingsTab::selected_ids() {
    ensure_drawn();
    std::vector<int> rows;
    for (const QModelIndex& i : list->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    std::vector<std::int64_t> ids;
    for (int r : rows)
        if (std::int64_t id = model_->id_at(r)) ids.push_back(id);
    return ids;
}

int BookingsTab::row_of(std::int64_t id) const {
    const auto& rows = model_->rows();
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (rows[r]->id == id) return static_cast<int>(r);
    return -1;
}

bool BookingsTab::show_booking(std::int64_t id) {
    bool shown = false;
    run([&] {
        ensure_drawn();
        int row = row_of(id);
        if (row < 0) {
            std::shared_ptr<const Snapshot> snap = ctx().current();
            auto it =
                std::lower_bound(snap->bookings.begin(), snap->bookings.end(), id,
                                 [](const BookingRec& b, std::int64_t v) { return b.id < v; });
            if (it == snap->bookings.end() || it->id != id || it->cancelled) return;
            // Its apartment (every one when it has none) and its check-in
            // year; an unreadable check-in is listed under any year.
            const std::string* apartment = snap->prop_map.shown(it->property_id);
            const int at = apartment ? filter_prop->findText(q(*apartment), Qt::MatchExactly) : -1;
            filter_prop->setCurrentIndex(
                at >= 0 ? at : filter_prop->findText(QString::fromUtf8(ALL), Qt::MatchExactly));
            filter_month->setCurrentText(QString::fromUtf8(ALL_MONTHS));
            if (it->checkin_date) filter_year->setText(QString::number(it->checkin_date->year));
            {
                // A search that hides it goes too.
                QSignalBlocker quiet(search);
                search->clear();
            }
            snap.reset();  // the redraw may load the next one
            redraw();
            row = row_of(id);
            if (row < 0) return;
        }
        list->clearSelection();
        list->selectionModel()->select(
            model_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        list->setCurrentIndex(model_->index(row, 0));
        list->scrollTo(model_->index(row, 0), QAbstractItemView::PositionAtCenter);
        shown = true;
    });
    if (shown) load_selected_booking();
    return shown;
}

void BookingsTab::set_loaded(std::optional<std::int64_t> id, const std::string& guest) {
    loaded_id_ = id;
    loaded_label->setText(id ? q(loaded_booking_title(*id, guest)) : QString());
    loaded_label->setVisible(id.has_value());
}

void BookingsTab::clear_booking_form() {
    BookingFormTexts f = default_booking_form();
    run(QStringLiteral("Prenotazioni"), [&] {
        f.rent_collected = rent_collected_for_platform(ctx().store(), f.platform);
        f.city_tax_by = default_city_tax_by(ctx().store(), f.platform);
    });
    set_form_texts(f, true);
    set_loaded(std::nullopt);
}

void BookingsTab::add_book() {
    run(QStringLiteral("Prenotazioni"), [&] {
        auto read =
            read_booking_form(form_texts(), ctx().prop_id(bcombo->currentText()), FormAction::add);
        if (auto* p = std::get_if<FormProblem>(&read)) {
            ctx().warning(this, q(p->title), q(p->text));
            return;
        }
        const BookingEntry& in = std::get<BookingEntry>(read);
        if (!ctx().closed_months_allowed(this, {{in.property_id, in.checkin}})) return;
        insert_booking(ctx().store(), in);
        ctx().refresh();
        clear_booking_form();
    });
}

void BookingsTab::load_selected_booking() {
    auto ids = selected_ids();
    if (ids.empty()) return;
    fold_button->setChecked(false);  // the form it fills is in sight
    if (ids.size() > 1) {
        ctx().warning(this, QStringLiteral("Modifica prenotazione"),
                      QStringLiteral("Per modificare seleziona una sola prenotazione."));
        return;
    }
    run(QStringLiteral("Modifica prenotazione"), [&] {
        if (auto f = booking_form_texts(ctx().store(), ids.front())) {
            set_form_texts(*f);
            set_loaded(ids.front(), f->guest);
        }
    });
}

void BookingsTab::edit_book() {
    auto ids = selected_ids();
    if (ids.size() != 1) {
        ctx().warning(this, QStringLiteral("Modifica prenotazione"),
                      QStringLiteral("Seleziona una sola prenotazione da modificare."));
        return;
    }
    run(QStringLiteral("Modifica prenotazione"), [&] {
        auto stored = read_booking(ctx().store(), ids.front());
        if (!stored) return;
        auto read =
            read_booking_form(form_texts(), ctx().prop_id(bcombo->currentText()), FormAction::edit);
        if (auto* p = std::get_if<FormProblem>(&read)) {
            ctx().warning(this, q(p->title), q(p->text));
            return;
        }
        const BookingEntry& in = std::get<BookingEntry>(read);
        if (loaded_id_ && *loaded_id_ != ids.front() &&
            !ctx().ask_no_yes(this, QStringLiteral("Modifica prenotazione"),
                              q(overwrite_booking_question(ids.front(), stored->get("guest").text(),
                                                           *loaded_id_))))
            return;
        std::vector<MonthTouched> touched{{in.property_id, in.checkin}};
        if (auto old_pid = reads_whole(stored->get("property_id")))
            touched.push_back({*old_pid, stored->get("checkin").text()});
        if (!ctx().closed_months_allowed(this, touched)) return;
        if (is_synchronised(*stored) &&
            !ctx().ask_yes_no(this, QString::fromUtf8(LODGIFY_EDIT_TITLE),
                              QString::fromUtf8(LODGIFY_EDIT_QUESTION)))
            return;
        update_booking(ctx().store(), *stored, in);
        ctx().refresh();
        clear_booking_form();
        ctx().information(this, QStringLiteral("Modifica prenotazione"),
                          QStringLiteral("Prenotazione aggiornata correttamente."));
    });
}

void BookingsTab::del_book() {
    auto ids = selected_ids();
    if (ids.empty()) {
        ctx().warning(this, QStringLiteral("Elimina prenotazioni"),
                      QStringLiteral("Seleziona almeno una prenotazione."));
        return;
    }
    delete_bookings_asked(ctx(), this, ids, [this] { clear_booking_form(); });
}

bool BookingsTab::focus_search() {
    search->setFocus(Qt::ShortcutFocusReason);
    search->selectAll();
    return true;
}

bool BookingsTab::new_entry() {
    fold_button->setChecked(false);
    list->clearSelection();
    clear_booking_form();
    bcombo->setFocus(Qt::ShortcutFocusReason);
    return true;
}

bool BookingsTab::delete_selection() {
    del_book();
    return true;
}

void BookingsTab::start_new_booking(const std::string& property, const Date& checkin) {
    fold_button->setChecked(false);
    list->clearSelection();
    BookingFormTexts f = default_booking_form();
    run([&] { f.city_tax_by = default_city_tax_by(ctx().store(), f.platform); });
    f.property = property;
    f.checkin = iso_date(checkin);
    f.checkout = iso_date(date_of_serial(checkin.serial() + 1));
    run(QStringLiteral("Prenotazioni"),
        [&] { f.rent_collected = rent_collected_for_platform(ctx().store(), f.platform); });
    set_form_texts(f, true);
    set_loaded(std::nullopt);
    e_guest->setFocus();
}

}  // namespace rr
