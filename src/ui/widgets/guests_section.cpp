#include "ui/widgets/guests_section.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/frame/dialogs.h"
#include "ui/frame/style.h"
#include "ui/frame/tab_context.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/widgets.h"

namespace rr {

namespace {

QStringList qlist(const std::vector<std::string>& v) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(v.size()));
    for (const std::string& s : v) out << q(s);
    return out;
}

// Completion by any part of the name, picked with the arrows and Enter.
void complete_from(QLineEdit* e, const QStringList& choices) {
    auto* c = new QCompleter(choices, e);
    c->setCaseSensitivity(Qt::CaseInsensitive);
    c->setFilterMode(Qt::MatchContains);
    c->setCompletionMode(QCompleter::PopupCompletion);
    c->setMaxVisibleItems(10);
    e->setCompleter(c);
}

void set_combo(QComboBox* c, const std::string& text) {
    int i = c->findText(q(text), Qt::MatchFixedString);
    c->setCurrentIndex(i < 0 ? 0 : i);
}

}  // namespace

GuestsSection::GuestsSection(TabContext& ctx, std::int64_t booking_id, QWidget* parent)
    : QWidget(parent), ctx_(ctx), booking_(booking_id) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(10, 8, 10, 8);
    lay->setSpacing(6);
    heading = new QLabel(this);
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    lay->addWidget(heading);
    count_line = new QLabel(this);
    count_line->setStyleSheet(QStringLiteral("color: #8a4b00; font-weight: bold;"));
    lay->addWidget(count_line);

    list = new QTableWidget(this);
    list->setColumnCount(static_cast<int>(GUEST_LIST_COLUMNS));
    QStringList headers;
    for (const char* h : guest_list_headers()) headers << QString::fromUtf8(h);
    list->setHorizontalHeaderLabels(headers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->hide();
    list->horizontalHeader()->setStretchLastSection(true);
    list->setMinimumHeight(list->fontMetrics().height() * 6);
    lay->addWidget(list, 1);

    auto* box = new QFrame(this);
    box->setObjectName(style::BOX);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(2);
    e_role = dropdown(box, 18);
    for (const GuestRole& r : guest_roles()) e_role->addItem(QString::fromUtf8(r.name));
    e_surname = entry(box, 22);
    e_first_name = entry(box, 22);
    e_sex = dropdown(box, 10);
    e_sex->addItems({QString(), QStringLiteral("M"), QStringLiteral("F")});
    e_birth_date = entry(box, 22);
    e_birth_date->setPlaceholderText(QStringLiteral("gg/mm/aaaa"));
    e_birth_state = entry(box, 22);
    e_birth_comune = entry(box, 22);
    e_citizenship = entry(box, 22);
    e_document_type = dropdown(box, 18);
    e_document_number = entry(box, 22);
    e_document_place = entry(box, 22);
    e_residence_state = entry(box, 22);
    e_residence_comune = entry(box, 22);
    const std::pair<GuestField, QWidget*> fields[] = {
        {GuestField::role, e_role},
        {GuestField::surname, e_surname},
        {GuestField::first_name, e_first_name},
        {GuestField::sex, e_sex},
        {GuestField::birth_date, e_birth_date},
        {GuestField::birth_state, e_birth_state},
        {GuestField::birth_comune, e_birth_comune},
        {GuestField::citizenship, e_citizenship},
        {GuestField::document_type, e_document_type},
        {GuestField::document_number, e_document_number},
        {GuestField::document_place, e_document_place},
        {GuestField::residence_state, e_residence_state},
        {GuestField::residence_comune, e_residence_comune},
    };
    int i = 0;
    QWidget* previous = nullptr;
    for (const auto& [field, w] : fields) {
        const int row = (i / 5) * 2, col = i % 5;
        auto* label = new QLabel(QString::fromUtf8(guest_field_label(field)), box);
        label->setStyleSheet(QStringLiteral("background: transparent;"));
        grid->addWidget(label, row, col, Qt::AlignLeft | Qt::AlignBottom);
        grid->addWidget(w, row + 1, col, Qt::AlignLeft);
        if (previous) setTabOrder(previous, w);
        previous = w;
        ++i;
    }
    grid->setColumnStretch(5, 1);
    lay->addWidget(box);

    FlowLayout* buttons = wrapping_row(this, lay);
    add_button = new QPushButton(QStringLiteral("Aggiungi ospite"), this);
    update_button = new QPushButton(QStringLiteral("Aggiorna ospite"), this);
    remove_button = new QPushButton(QStringLiteral("Rimuovi ospite"), this);
    clear_button = new QPushButton(QStringLiteral("Nuova scheda"), this);
    save_button = new QPushButton(QStringLiteral("Salva ospiti"), this);
    for (auto* b : {add_button, update_button, remove_button, clear_button, save_button}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    setTabOrder(e_residence_comune, add_button);

    for (QLineEdit* e :
         {e_surname, e_first_name, e_birth_date, e_birth_state, e_birth_comune, e_citizenship,
          e_document_number, e_document_place, e_residence_state, e_residence_comune})
        connect(e, &QLineEdit::returnPressed, this, [this, e] {
            // Enter on the list of completions takes the one chosen; the
            // next Enter adds the card.
            if (QCompleter* c = e->completer(); c && c->popup()->isVisible()) {
                const QModelIndex at = c->popup()->currentIndex();
                if (at.isValid()) e->setText(at.data().toString());
                c->popup()->hide();
                return;
            }
            enter_card();
        });
    for (QComboBox* c : {e_role, e_sex, e_document_type}) c->installEventFilter(this);
    connect(add_button, &QPushButton::clicked, this, &GuestsSection::add_card);
    connect(update_button, &QPushButton::clicked, this, &GuestsSection::update_card);
    connect(remove_button, &QPushButton::clicked, this, &GuestsSection::remove_card);
    connect(clear_button, &QPushButton::clicked, this, &GuestsSection::clear_card);
    connect(save_button, &QPushButton::clicked, this, [this] { save_guests_asked(); });
    connect(list, &QTableWidget::itemSelectionChanged, this, [this] {
        auto rows = list->selectionModel()->selectedRows();
        if (!rows.isEmpty()) select_card(rows.front().row());
    });
    load();
}

bool GuestsSection::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            enter_card();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GuestsSection::load() {
    Store& s = ctx_.store();
    ctx_.run(this, QString::fromUtf8(GUESTS_TITLE), [&] {
        codes_ = AlloggiatiCodes::load(s);
        guests_ = read_guests(s, booking_);
        auto b = guests_booking(s, booking_);
        booking_guests_ = b ? b->guests : 0;
        heading->setText(b ? q(b->heading) : QString());
    });
    const QStringList states = qlist(place_choices(codes_, PlaceKind::state));
    const QStringList comuni = qlist(place_choices(codes_, PlaceKind::comune));
    QStringList any = comuni;
    any << states;
    for (QLineEdit* e : {e_birth_state, e_citizenship, e_residence_state}) complete_from(e, states);
    for (QLineEdit* e : {e_birth_comune, e_residence_comune}) complete_from(e, comuni);
    complete_from(e_document_place, any);
    e_document_type->clear();
    e_document_type->addItem(QString());
    for (const auto& [code, name] : codes_.document_types()) e_document_type->addItem(q(name));
    show_list();
    clear_card();
}

void GuestsSection::show_list() {
    list->setRowCount(static_cast<int>(guests_.size()));
    for (std::size_t r = 0; r < guests_.size(); ++r) {
        guests_[r].position = static_cast<std::int64_t>(r + 1);
        auto texts = guest_list_texts(guests_[r]);
        for (std::size_t c = 0; c < texts.size(); ++c)
            list->setItem(static_cast<int>(r), static_cast<int>(c),
                          new QTableWidgetItem(q(texts[c])));
    }
    list->resizeColumnsToContents();
    const std::string count = guest_count_text(guests_.size(), booking_guests_);
    count_line->setText(q(count));
    count_line->setVisible(!count.empty());
}

GuestFormTexts GuestsSection::card_texts() const {
    GuestFormTexts f;
    f.role = u(e_role->currentText());
    f.surname = u(e_surname->text());
    f.first_name = u(e_first_name->text());
    f.sex = u(e_sex->currentText());
    f.birth_date = u(e_birth_date->text());
    f.birth_state = u(e_birth_state->text());
    f.birth_comune = u(e_birth_comune->text());
    f.citizenship = u(e_citizenship->text());
    f.document_type = u(e_document_type->currentText());
    f.document_number = u(e_document_number->text());
    f.document_place = u(e_document_place->text());
    f.residence_state = u(e_residence_state->text());
    f.residence_comune = u(e_residence_comune->text());
    return f;
}

void GuestsSection::set_card_texts(const GuestFormTexts& f) {
    set_combo(e_role, f.role);
    set_field(e_surname, q(f.surname));
    set_field(e_first_name, q(f.first_name));
    set_combo(e_sex, f.sex);
    set_field(e_birth_date, q(f.birth_date));
    set_field(e_birth_state, q(f.birth_state));
    set_field(e_birth_comune, q(f.birth_comune));
    set_field(e_citizenship, q(f.citizenship));
    set_combo(e_document_type, f.document_type);
    set_field(e_document_number, q(f.document_number));
    set_field(e_document_place, q(f.document_place));
    set_field(e_residence_state, q(f.residence_state));
    set_field(e_residence_comune, q(f.residence_comune));
}

void GuestsSection::select_card(int row) {
    if (row < 0 || row >= static_cast<int>(guests_.size())) return;
    editing_ = row;
    set_card_texts(guest_form_texts(guests_[static_cast<std::size_t>(row)], codes_));
}

std::optional<Guest> GuestsSection::read_card() {
    const Guest* edited = editing_ >= 0 ? &guests_[static_cast<std::size_t>(editing_)] : nullptr;
    auto r = read_guest_form(card_texts(), codes_, edited);
    if (auto* problem = std::get_if<std::string>(&r)) {
        dialogs::warning(this, QString::fromUtf8(GUESTS_TITLE), q(*problem));
        return std::nullopt;
    }
    return std::get<Guest>(r);
}

void GuestsSection::enter_card() {
    if (editing_ >= 0)
        update_card();
    else
        add_card();
}

void GuestsSection::add_card() {
    editing_ = -1;
    auto g = read_card();
    if (!g) return;
    guests_.push_back(std::move(*g));
    show_list();
    clear_card();
}

void GuestsSection::update_card() {
    if (editing_ < 0) {
        dialogs::warning(this, QString::fromUtf8(GUESTS_TITLE),
                         QStringLiteral("Seleziona un ospite dell'elenco."));
        return;
    }
    auto g = read_card();
    if (!g) return;
    guests_[static_cast<std::size_t>(editing_)] = std::move(*g);
    show_list();
    clear_card();
}

void GuestsSection::remove_card() {
    if (editing_ < 0) {
        dialogs::warning(this, QString::fromUtf8(GUESTS_TITLE),
                         QStringLiteral("Seleziona un ospite dell'elenco."));
        return;
    }
    guests_.erase(guests_.begin() + editing_);
    show_list();
    clear_card();
}

void GuestsSection::clear_card() {
    editing_ = -1;
    list->clearSelection();
    GuestFormTexts f;
    // The next card is a member of the head entered first.
    if (!guests_.empty()) {
        const int head = guests_.front().role;
        f.role = guest_role_name(head == ROLE_GROUP_HEAD ? ROLE_GROUP_MEMBER : ROLE_FAMILY_MEMBER);
    }
    set_card_texts(f);
    e_surname->setFocus();
}

bool GuestsSection::save_guests_asked() {
    std::optional<std::string> problem;
    const bool ran = ctx_.run(this, QString::fromUtf8(GUESTS_TITLE), [&] {
        problem = save_booking_guests(ctx_.store(), booking_, guests_);
    });
    if (!ran) return false;
    if (problem) {
        dialogs::warning(this, QString::fromUtf8(GUESTS_TITLE), q(*problem));
        return false;
    }
    guests_ = read_guests(ctx_.store(), booking_);
    show_list();
    dialogs::information(this, QString::fromUtf8(GUESTS_TITLE),
                         QStringLiteral("Ospiti salvati: %1").arg(guests_.size()));
    emit saved();
    return true;
}

GuestsWindow::GuestsWindow(TabContext& ctx, std::int64_t booking_id, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QString::fromUtf8(GUESTS_WINDOW_TITLE));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 8);
    section = new GuestsSection(ctx, booking_id, this);
    lay->addWidget(section, 1);
    auto* close = new QPushButton(QString::fromUtf8(dialogs::CLOSE_BUTTON), this);
    close->setAutoDefault(false);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(close);
    row->setContentsMargins(10, 0, 10, 0);
    lay->addLayout(row);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(section, &GuestsSection::saved, this, [&ctx] { ctx.refresh(); });
    resize(1100, 620);
}

}  // namespace rr
