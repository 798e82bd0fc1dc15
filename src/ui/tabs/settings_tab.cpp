#include "ui/tabs/settings_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <tuple>

#include "base/names.h"
#include "model/platform_defaults.h"
#include "model/rent_collection.h"
#include "model/settlement_store.h"
#include "ui/frame/style.h"
#include "ui/frame/tab_context.h"
#include "ui/widgets/alloggiati_actions.h"
#include "ui/widgets/filter_bar.h"
#include "ui/widgets/platform_defaults_table.h"
#include "ui/widgets/widgets.h"

namespace rr {

namespace {

// Labels of the nine entries, by key, in form order.
const std::pair<const char*, const char*> ENTRY_LABELS[] = {
    {"platform", "% piattaforma generica"},
    {"booking", "% Booking"},
    {"airbnb", "% Airbnb"},
    {"pm", "% Property Manager"},
    {"cedolare", "% Cedolare secca"},
    {"cleaning", "Pulizie da scorporare"},
    {"tax", "Tassa soggiorno persona/notte"},
    {"tax_age", "Età esenzione minori fino a"},
    {"tax_max_nights", "Numero massimo notti tassabili (0 = nessun limite)"},
};

QLabel* bold_label(const QString& text, QWidget* parent, int points = 10) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("font-family: \"%1\"; font-size: %2pt; font-weight: bold; "
                                    "background: transparent;")
                         .arg(QString::fromUtf8(style::FONT))
                         .arg(points));
    return l;
}

// fill: as wide as the wrap width, rather than as its column.
QLabel* note(const QString& text, QWidget* parent, int wrap_px, bool fill = false) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(style::SECONDARY);
    l->setStyleSheet(QStringLiteral("background: transparent;"));
    l->setWordWrap(true);
    l->setMaximumWidth(wrap_px);
    if (fill) l->setMinimumWidth(wrap_px);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

QLineEdit* entry(QWidget* parent, const char* name, int chars) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromUtf8(name));
    e->setFixedWidth(char_width(e, chars) + 12);
    return e;
}

QComboBox* options_box(QWidget* parent, const char* name, int chars,
                       const std::vector<FeeOption>& opts) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromUtf8(name));
    c->setEditable(false);
    c->setFixedWidth(char_width(c, chars) + 28);
    for (const FeeOption& o : opts) c->addItem(QString::fromUtf8(o.label));
    return c;
}

// Shows text in a drop-down of fixed options. A text outside them (a stored
// code the tables do not know) is shown as it is, but not offered again.
void show_option(QComboBox* cb, std::size_t options, const QString& text) {
    while (cb->count() > static_cast<int>(options)) cb->removeItem(cb->count() - 1);
    int i = cb->findText(text, Qt::MatchExactly);
    if (i < 0) {
        cb->addItem(text);
        i = cb->count() - 1;
        if (auto* m = qobject_cast<QStandardItemModel*>(cb->model())) m->item(i)->setEnabled(false);
        if (auto* view = qobject_cast<QListView*>(cb->view())) view->setRowHidden(i, true);
    }
    cb->setCurrentIndex(i);
}

}  // namespace

SettingsTab::SettingsTab(TabContext& ctx, QWidget* parent)
    : Tab(ctx, QString::fromUtf8(SETTINGS_TITLE), parent) {
    // The boxes keep their height and scroll in a small window rather than
    // squeeze their fields together.
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settings_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("settings_content"));
    content->setAutoFillBackground(false);
    content->setStyleSheet(QStringLiteral("#settings_content { background: transparent; }"));
    scroll->setWidget(content);
    page->addWidget(scroll);
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(10);

    FilterBar bar = filter_bar(this, QString::fromUtf8(ALL), [this] { load_settings(); });
    setcombo = bar.combo;
    setcombo->setObjectName(QStringLiteral("setcombo"));
    bar.add_spacing(8);
    auto* hint = new QLabel(QStringLiteral("Seleziona un appartamento per impostazioni specifiche; "
                                           "'Tutti' modifica i valori predefiniti."),
                            bar.bar);
    hint->setObjectName(style::SECONDARY);
    bar.add(hint);
    outer->addWidget(bar.bar);
    ctx.add_selector(setcombo, Choices::all_and_names);
    remember(QStringLiteral("settings/property"), setcombo);

    auto* box = new QFrame(this);
    box->setObjectName(style::BOX);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(16, 12, 16, 14);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);

    int row = 0;
    for (const auto& [key, label] : ENTRY_LABELS) {
        grid->addWidget(bold_label(QString::fromUtf8(label), box), row, 0);
        QLineEdit* e = entry(box, key, 16);
        svars[key] = e;
        grid->addWidget(e, row, 1, Qt::AlignLeft);
        ++row;
    }
    s_lod_children_exempt = new QCheckBox(
        QStringLiteral("Considera automaticamente esenti bambini e neonati importati da Lodgify"),
        box);
    s_lod_children_exempt->setObjectName(QStringLiteral("s_lod_children_exempt"));
    grid->addWidget(s_lod_children_exempt, row++, 0, 1, 2);
    grid->addWidget(note(QStringLiteral("Lodgify comunica adulti, bambini e neonati, ma non sempre "
                                        "l'età esatta. La composizione può essere corretta nella "
                                        "prenotazione."),
                         box, 650),
                    row++, 0, 1, 2);

    // The fee column, with a gap before it.
    grid->setColumnMinimumWidth(2, 24);
    const int rc = 3;
    grid->addWidget(bold_label(QStringLiteral("Modalità compenso Property Manager"), box, 11), 0,
                    rc);
    s_pm_mode = options_box(box, "s_pm_mode", 38, pm_mode_options());
    grid->addWidget(s_pm_mode, 1, rc, Qt::AlignLeft);
    grid->addWidget(bold_label(QStringLiteral("Base calcolo percentuale"), box), 2, rc);
    s_pm_basis = options_box(box, "s_pm_basis", 46, pm_basis_options());
    grid->addWidget(s_pm_basis, 3, rc, Qt::AlignLeft);
    grid->addWidget(bold_label(QStringLiteral("Importo fisso mensile PM"), box), 4, rc);
    s_pm_fixed_monthly = entry(box, "s_pm_fixed_monthly", 18);
    grid->addWidget(s_pm_fixed_monthly, 5, rc, Qt::AlignLeft);
    grid->addWidget(bold_label(QStringLiteral("Importo fisso per prenotazione"), box), 6, rc);
    s_pm_fixed_booking = entry(box, "s_pm_fixed_booking", 18);
    grid->addWidget(s_pm_fixed_booking, 7, rc, Qt::AlignLeft);
    grid->addWidget(note(QStringLiteral("La tassa di soggiorno è sempre esclusa dalla base PM. Il "
                                        "fisso mensile viene conteggiato una sola volta per mese "
                                        "coperto dal contratto."),
                         box, 430, true),
                    8, rc, 3, 1, Qt::AlignTop | Qt::AlignLeft);
    grid->setColumnStretch(rc + 1, 1);

    save_button = new QPushButton(QStringLiteral("Salva impostazioni"), box);
    save_button->setObjectName(QStringLiteral("save_settings"));
    grid->setRowMinimumHeight(row++, 6);
    grid->addWidget(save_button, row, 0, Qt::AlignLeft);
    outer->addWidget(box);
    manager_box(outer);
    platforms_box(outer);
    alloggiati_tables = new AlloggiatiTablesBox(ctx, this);
    outer->addWidget(alloggiati_tables);
    outer->addStretch(1);

    connect(save_button, &QPushButton::clicked, this, &SettingsTab::save_settings);
}

// "Dati gestore": the letterhead of the documents sent to the owners.
void SettingsTab::manager_box(QVBoxLayout* outer) {
    auto* box = new QFrame(this);
    box->setObjectName(style::BOX);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(16, 10, 16, 12);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    grid->addWidget(bold_label(QStringLiteral("Dati gestore"), box, 11), 0, 0);
    grid->addWidget(note(QStringLiteral("Intestazione degli estratti per i proprietari: ogni "
                                        "liquidazione conserva i dati del giorno di chiusura."),
                         box, 650, true),
                    0, 1, 1, 3, Qt::AlignLeft | Qt::AlignVCenter);
    static const std::tuple<const char*, const char*, int> specs[] = {
        {"manager_name", "Nome o ragione sociale", 34},
        {"manager_address", "Indirizzo", 44},
        {"manager_tax_id", "Codice fiscale o partita IVA", 22},
        {"manager_email", "Email", 30},
        {"manager_phone", "Telefono", 18},
    };
    int i = 0;
    for (const auto& [key, label, chars] : specs) {
        const int row = 1 + i / 2, col = (i % 2) * 2;
        grid->addWidget(bold_label(QString::fromUtf8(label), box), row, col);
        QLineEdit* e = entry(box, key, chars);
        manager_fields[key] = e;
        grid->addWidget(e, row, col + 1, Qt::AlignLeft);
        ++i;
    }
    manager_save_button = new QPushButton(QStringLiteral("Salva dati gestore"), box);
    manager_save_button->setObjectName(QStringLiteral("save_manager"));
    grid->addWidget(manager_save_button, 3, 2, 1, 2, Qt::AlignLeft);
    grid->setColumnStretch(4, 1);
    outer->addWidget(box);
    connect(manager_save_button, &QPushButton::clicked, this, &SettingsTab::save_manager);
}

// Per platform, what its portal does with the guest's money by default: a
// new booking of it takes these.
void SettingsTab::platforms_box(QVBoxLayout* outer) {
    auto* box = new QFrame(this);
    box->setObjectName(style::BOX);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(16, 10, 16, 12);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    // The explanation beside the table: the box stays as low as the table.
    grid->addWidget(bold_label(QStringLiteral("Piattaforme"), box, 11), 0, 0,
                    Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(
        note(QStringLiteral("Valori delle nuove prenotazioni di ogni piattaforma (il nome è "
                            "cercato in quello della prenotazione). Se il portale incassa, "
                            "applica lui la ritenuta del %1 e il gestore non la trattiene.")
                 .arg(q(withholding_rate_text()).replace(QLatin1Char(' '), QChar(0x00a0))),
             box, 330, true),
        1, 0, Qt::AlignLeft | Qt::AlignTop);
    platform_defaults_table = new PlatformDefaultsTable(box);
    grid->addWidget(platform_defaults_table, 0, 1, 3, 1, Qt::AlignLeft | Qt::AlignTop);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(2, 1);
    outer->addWidget(box);
    connect(platform_defaults_table, &PlatformDefaultsTable::save_requested, this,
            &SettingsTab::save_platforms);
    connect(
        platform_defaults_table, &PlatformDefaultsTable::add_refused, this,
        [this](const QString& name) {
            ctx().warning(
                this, QString::fromUtf8(SETTINGS_TITLE),
                name.trimmed().isEmpty()
                    ? QStringLiteral("Indica il nome della piattaforma.")
                    : QStringLiteral("La piattaforma %1 è già nell'elenco.").arg(name.trimmed()));
        });
}

void SettingsTab::save_platforms() {
    run([this] {
        for (const PlatformDefault& d : platform_defaults_table->defaults())
            save_platform_default(ctx().store(), d);
        ctx().refresh();
        ctx().information(this, QString::fromUtf8(SETTINGS_TITLE),
                          QStringLiteral("Piattaforme salvate: valgono per le nuove "
                                         "prenotazioni."));
    });
}

ManagerProfile SettingsTab::manager_form() const {
    ManagerProfile m;
    m.name = u(manager_fields.at("manager_name")->text());
    m.address = u(manager_fields.at("manager_address")->text());
    m.tax_id = u(manager_fields.at("manager_tax_id")->text());
    m.email = u(manager_fields.at("manager_email")->text());
    m.phone = u(manager_fields.at("manager_phone")->text());
    return m;
}

void SettingsTab::save_manager() {
    run([this] {
        save_manager_profile(ctx().store(), manager_form());
        ctx().refresh();
        ctx().information(this, QString::fromUtf8(SETTINGS_TITLE),
                          QStringLiteral("Dati gestore salvati."));
    });
}

SettingsFormTexts SettingsTab::form() const {
    SettingsFormTexts f;
    for (const auto& [key, edit] : svars) f.entries[key] = u(edit->text());
    f.children_exempt = s_lod_children_exempt->isChecked();
    f.mode = u(s_pm_mode->currentText());
    f.basis = u(s_pm_basis->currentText());
    f.fixed_monthly = u(s_pm_fixed_monthly->text());
    f.fixed_booking = u(s_pm_fixed_booking->text());
    return f;
}

void SettingsTab::set_form(const SettingsFormTexts& f) {
    for (const auto& [key, edit] : svars) {
        auto it = f.entries.find(key);
        set_field(edit, it == f.entries.end() ? QString() : q(it->second));
    }
    s_lod_children_exempt->setChecked(f.children_exempt);
    show_option(s_pm_mode, pm_mode_options().size(), q(f.mode));
    show_option(s_pm_basis, pm_basis_options().size(), q(f.basis));
    set_field(s_pm_fixed_monthly, q(f.fixed_monthly));
    set_field(s_pm_fixed_booking, q(f.fixed_booking));
}

void SettingsTab::load_settings() { redraw(); }

void SettingsTab::draw(const std::shared_ptr<const Snapshot>& snap) {
    // The stored row itself, not the snapshot's reading of it: the form
    // shows how each value is stored (15.0 for a real 15, 10 for a whole 10).
    const auto pid = prop_id(snap->prop_map, u(setcombo->currentText()));
    set_form(settings_form_texts(setting(ctx().store(), pid)));
    manager_fields.at("manager_name")->setText(q(snap->manager.name));
    manager_fields.at("manager_address")->setText(q(snap->manager.address));
    manager_fields.at("manager_tax_id")->setText(q(snap->manager.tax_id));
    manager_fields.at("manager_email")->setText(q(snap->manager.email));
    manager_fields.at("manager_phone")->setText(q(snap->manager.phone));
    platform_defaults_table->set_defaults(platform_defaults(ctx().store()));
    alloggiati_tables->show_status();
}

void SettingsTab::save_settings() {
    run([this] {
        SettingsOutcome out =
            rr::save_settings(ctx().store(), ctx().prop_map(), u(setcombo->currentText()), form());
        ctx().show(this, out.notice);
        if (out.written) ctx().refresh();
    });
}

}  // namespace rr
