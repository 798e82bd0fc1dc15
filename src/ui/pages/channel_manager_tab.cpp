#include "ui/pages/channel_manager_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "channels/tokens.h"
#include "files/file_import.h"
#include "files/ical_import.h"
#include "model/settings.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/style.h"
#include "ui/frame/tab_context.h"
#include "ui/frame/tab_host.h"
#include "ui/pages/csv_import_dialog.h"
#include "ui/pages/log_view.h"
#include "ui/widgets/column_fit.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/widgets.h"

namespace rr {

namespace {

QLineEdit* masked_entry(QWidget* parent, int chars) {
    QLineEdit* e = entry(parent, chars);
    e->setEchoMode(QLineEdit::Password);
    e->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));  // "*"
    // The line edit reads its character again only on a change of style,
    // which the style sheet alone does not send once polished.
    e->ensurePolished();
    QEvent changed(QEvent::StyleChange);
    QCoreApplication::sendEvent(e, &changed);
    return e;
}

QString progress_text(const char* what, const std::string& provider) {
    return q(channel_progress_text(what, provider));
}

// The worker's progress line; a quiet run says it is the automatic one.
ChannelProgress say_to(TaskControl& tc, bool quiet = false) {
    return [&tc, quiet](const std::string& step) {
        tc.say(quiet ? channel_auto_step_text(step) : step);
    };
}

std::filesystem::path file_path(const QString& name) {
    return std::filesystem::path(name.toStdU16String());
}

}  // namespace

IcalImportWindow::IcalImportWindow(QWidget* parent, const std::vector<std::string>& apartments)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Importa iCal"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Associa questo calendario all'immobile:"), this));
    apartment = dropdown(this, 45);
    for (const std::string& a : apartments) apartment->addItem(q(a));
    apartment->setCurrentIndex(apartments.empty() ? -1 : 0);
    lay->addWidget(apartment);
    import_button = new QPushButton(QStringLiteral("Importa"), this);
    lay->addWidget(import_button, 0, Qt::AlignLeft);
}

ChannelManagerTab::ChannelManagerTab(TabContext& ctx, QWidget* parent, CredentialVault vault)
    : Tab(ctx, QString::fromUtf8(CHANNEL_TITLE), parent), vault_(std::move(vault)) {
    setObjectName(QStringLiteral("rrChannelPage"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#rrChannelPage { background: %1; }").arg(style::BG));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(12, 6, 12, 6);
    lay->setSpacing(5);
    build_config();
    build_mapping();
    build_tables();
    // The calendars beside the association table, whose height they share.
    ical_feeds = new IcalFeedsPanel(ctx, this);
    ical_feeds->setMaximumHeight(ch_map_tree->maximumHeight() + 6);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    const int at = layout()->indexOf(ch_map_tree);
    layout()->removeWidget(ch_map_tree);
    // Under the table, in its column: the stays whose listing has no apartment.
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(ch_map_tree);
    ch_unassociated = new QLabel(this);
    ch_unassociated->setObjectName(QStringLiteral("ch_unassociated"));
    ch_unassociated->setStyleSheet(QStringLiteral("color: #9a3412;"));
    // One line that gives way to the window; the whole list in its tip.
    ch_unassociated->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ch_unassociated->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ch_unassociated->hide();
    left->addWidget(ch_unassociated);
    row->addLayout(left, 3);
    row->addWidget(ical_feeds, 2);
    static_cast<QVBoxLayout*>(layout())->insertLayout(at, row);
    // Tab reads the section after the table beside it, before the log.
    QWidget* chain[] = {ch_map_tree,
                        ical_feeds->apartment,
                        ical_feeds->name,
                        ical_feeds->address,
                        ical_feeds->add_button,
                        ical_feeds->table,
                        ical_feeds->read_button,
                        ical_feeds->remove_button,
                        ch_log};
    for (std::size_t i = 1; i < std::size(chain); ++i) setTabOrder(chain[i - 1], chain[i]);
    channel_load_config();
}

void ChannelManagerTab::build_config() {
    auto* group = new QGroupBox(QStringLiteral("Integrazioni Channel Manager"), this);
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);

    grid->addWidget(new QLabel(QStringLiteral("Provider"), group), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("API Key / Token"), group), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Secret / Refresh token"), group), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Account / Client ID"), group), 0, 3);

    ch_provider_cb = dropdown(group, 18);
    for (const std::string& p : channel_providers()) ch_provider_cb->addItem(q(p));
    ch_provider_cb->setCurrentIndex(0);
    ch_key = masked_entry(group, 38);
    ch_secret = masked_entry(group, 32);
    ch_account = entry(group, 24);
    grid->addWidget(ch_provider_cb, 1, 0);
    grid->addWidget(ch_key, 1, 1);
    grid->addWidget(ch_secret, 1, 2);
    grid->addWidget(ch_account, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("Base API"), group), 2, 0);
    ch_base = new QLineEdit(group);
    // 65 characters where there is room; narrower windows shrink it.
    ch_base->setMaximumWidth(char_width(ch_base, 65) + 12);
    ch_base->setMinimumWidth(char_width(ch_base, 30));
    ch_auto = new QCheckBox(QStringLiteral("Sincronizzazione automatica all'avvio"), group);
    grid->addWidget(ch_base, 3, 0, 1, 2);
    grid->addWidget(ch_auto, 3, 2, 1, 2, Qt::AlignLeft);

    auto* buttons_box = new QWidget(group);
    auto* buttons = new FlowLayout(buttons_box, 6, 4);
    buttons->setContentsMargins(0, 4, 0, 0);
    save_config_button = new QPushButton(QStringLiteral("Salva configurazione"), buttons_box);
    test_button = new QPushButton(QStringLiteral("Verifica connessione"), buttons_box);
    import_button = new QPushButton(QStringLiteral("Importa immobili"), buttons_box);
    sync_button = new QPushButton(QStringLiteral("Sincronizza prenotazioni"), buttons_box);
    csv_button = new QPushButton(QStringLiteral("Importa CSV"), buttons_box);
    ical_button = new QPushButton(QStringLiteral("Importa iCal"), buttons_box);
    for (QPushButton* b :
         {save_config_button, test_button, import_button, sync_button, csv_button, ical_button})
        buttons->addWidget(b);
    grid->addWidget(buttons_box, 4, 0, 1, 5);
    grid->setColumnStretch(4, 1);
    layout()->addWidget(group);

    auto* info = new QLabel(
        QStringLiteral("Seleziona il provider da configurare. Lodgify è disponibile nella scheda "
                       "dedicata qui sopra e continua a usare il database e le associazioni già "
                       "esistenti."),
        this);
    info->setStyleSheet(QStringLiteral("color: #334155;"));
    info->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    info->setWordWrap(true);
    layout()->addWidget(info);

    connect(ch_provider_cb, &QComboBox::currentIndexChanged, this,
            &ChannelManagerTab::channel_load_config);
    connect(save_config_button, &QPushButton::clicked, this,
            &ChannelManagerTab::channel_save_config);
    connect(test_button, &QPushButton::clicked, this, &ChannelManagerTab::channel_test);
    connect(import_button, &QPushButton::clicked, this,
            &ChannelManagerTab::channel_fetch_properties);
    connect(sync_button, &QPushButton::clicked, this, &ChannelManagerTab::channel_sync);
    connect(csv_button, &QPushButton::clicked, this, &ChannelManagerTab::channel_import_csv);
    connect(ical_button, &QPushButton::clicked, this, &ChannelManagerTab::channel_import_ical);
}

void ChannelManagerTab::build_mapping() {
    auto* group = new QGroupBox(QStringLiteral("Associazione immobili"), this);
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    grid->addWidget(new QLabel(QStringLiteral("Immobile Rorora Rovorez"), group), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Immobile remoto"), group), 0, 1);
    ch_local_cb = dropdown(group, 40);
    ch_remote_cb = dropdown(group, 55);
    // At the narrowest window the remote list gives way to the buttons.
    ch_remote_cb->setMinimumWidth(char_width(ch_remote_cb, 36));
    ch_remote_cb->setMaximumWidth(char_width(ch_remote_cb, 55) + 28);
    ch_remote_cb->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ch_local_cb->setCurrentIndex(-1);
    ch_remote_cb->setCurrentIndex(-1);
    save_mapping_button = new QPushButton(QStringLiteral("Salva associazione"), group);
    remove_mapping_button = new QPushButton(QStringLiteral("Rimuovi associazione"), group);
    grid->addWidget(ch_local_cb, 1, 0);
    grid->addWidget(ch_remote_cb, 1, 1);
    grid->addWidget(save_mapping_button, 1, 2);
    grid->addWidget(remove_mapping_button, 1, 3);
    grid->setColumnStretch(4, 1);
    layout()->addWidget(group);

    connect(save_mapping_button, &QPushButton::clicked, this,
            &ChannelManagerTab::channel_save_mapping);
    connect(remove_mapping_button, &QPushButton::clicked, this,
            &ChannelManagerTab::channel_remove_mapping);
}

void ChannelManagerTab::build_tables() {
    mapping_model_ = new ChannelMappingModel(this);
    ch_map_tree = new QTableView(this);
    ch_map_tree->setModel(mapping_model_);
    ch_map_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    ch_map_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ch_map_tree->setWordWrap(false);
    ch_map_tree->verticalHeader()->hide();
    ch_map_tree->verticalHeader()->setDefaultSectionSize(ch_map_tree->fontMetrics().height() + 6);
    ch_map_tree->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ch_map_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    new ColumnFit(ch_map_tree, {ColumnRole::text, ColumnRole::whole, ColumnRole::text});
    // Seven rows high where there is room, whatever the number of
    // associations; four on the smallest window, so the calendars beside it
    // and the log below keep their place.
    const auto rows_high = [this](int n) {
        return ch_map_tree->horizontalHeader()->sizeHint().height() +
               ch_map_tree->verticalHeader()->defaultSectionSize() * n +
               2 * ch_map_tree->frameWidth();
    };
    map_min_height_ = rows_high(4);
    ch_map_tree->setMinimumHeight(map_min_height_);
    ch_map_tree->setMaximumHeight(rows_high(7));
    layout()->addWidget(ch_map_tree);

    log_model_ = source_log_model(this);
    ch_log = log_table_view(this, log_model_, QStringLiteral("Channel Manager"));
    // Its last line at the least, more where there is room: at the smallest
    // window (with the status bar in sight) the table and the buttons keep
    // their place and the log gives way.
    ch_log->setMinimumHeight(ch_log->horizontalHeader()->sizeHint().height() +
                             ch_log->verticalHeader()->defaultSectionSize() +
                             2 * ch_log->frameWidth());
    static_cast<QVBoxLayout*>(layout())->addWidget(ch_log, 1);
}

std::string ChannelManagerTab::provider() const { return u(ch_provider_cb->currentText()); }

ChannelFields ChannelManagerTab::fields() const {
    ChannelFields f;
    f.provider = provider();
    f.key = u(ch_key->text());
    f.secret = u(ch_secret->text());
    f.account = u(ch_account->text());
    f.base = u(ch_base->text());
    f.auto_sync = ch_auto->isChecked();
    return f;
}

void ChannelManagerTab::set_fields(const ChannelFields& f) {
    set_field(ch_key, q(f.key));
    set_field(ch_secret, q(f.secret));
    set_field(ch_account, q(f.account));
    set_field(ch_base, q(f.base));
    ch_auto->setChecked(f.auto_sync);
}

void ChannelManagerTab::draw(const std::shared_ptr<const Snapshot>&) {}

void ChannelManagerTab::fill() {
    Store& s = ctx().store();
    const std::string p = provider();
    std::vector<std::string> local = props(s).map.names();
    std::vector<SourcePropertyOption> options = channel_property_options(s, p);
    std::vector<std::string> labels;
    labels.reserve(options.size());
    for (const SourcePropertyOption& o : options) labels.push_back(o.label);
    std::vector<SourceMappingRow> rows = channel_mapping_rows(s, p);
    std::vector<SourceLogEntry> log = channel_log_entries(s, p, CHANNEL_LOG_VIEW_ROWS);
    const std::string unassociated = unassociated_stays_text(s, p);

    // Both choices stay as they are, even when gone from the lists.
    set_choices(ch_local_cb, local);
    set_choices(ch_remote_cb, labels);
    ch_remote_values = source_remote_values(options);
    mapping_model_->set_rows(std::move(rows));
    log_model_->set_rows(std::move(log));
    fit_log(ch_log);
    fit_columns(ch_map_tree);
    QString whole = q(unassociated);
    ch_unassociated->setToolTip(whole);
    ch_unassociated->setText(whole.replace(QStringLiteral("\n"), QStringLiteral(" · ")));
    ch_unassociated->setVisible(!unassociated.empty());
    // The line takes its height from the table's, never from the boxes above.
    const int line = ch_unassociated->sizeHint().height() + 2;
    ch_map_tree->setMinimumHeight(unassociated.empty() ? map_min_height_
                                                       : std::max(0, map_min_height_ - line));
}

void ChannelManagerTab::channel_refresh_ui() {
    run([&] { fill(); });
}

void ChannelManagerTab::channel_load_config() {
    if (loading_) return;
    loading_ = true;
    run([&] {
        // Fresh fields: what was typed for the previous provider is dropped,
        // also when the new one has no stored row yet.
        ChannelFields f;
        f.provider = provider();
        ChannelConfigLoad load = rr::channel_load_config(ctx().store(), f, vault_);
        set_fields(f);
        fill();
        if (load.notice) {
            // At start the box waits for the window to be up.
            if (isVisible())
                ctx().show(this, load.notice);
            else
                QTimer::singleShot(0, this, [this, n = load.notice] { ctx().show(this, n); });
        }
    });
    loading_ = false;
}

void ChannelManagerTab::channel_save_config() {
    run([&] { ctx().show(this, rr::channel_save_config(ctx().store(), fields(), false, vault_)); });
}

bool ChannelManagerTab::save_quietly(const ChannelFields& f) {
    bool ok = false;
    run([&] {
        Store& s = ctx().store();
        try {
            rr::channel_save_config(s, f, true, vault_);
            ok = true;
        } catch (const std::exception& e) {
            Notice n = channel_failure(s, channel_connection(f), e);
            fill();
            ctx().show(this, n);
        }
    });
    return ok;
}

BackgroundTask* ChannelManagerTab::start_task(const std::string& provider, const QString& text,
                                              bool quiet, QStatusBar* bar,
                                              std::function<void()> after) {
    return start_source_task(this, task_, q(CHANNEL_TITLE), text, quiet, bar,
                             {[this](bool on) { set_busy(on); },
                              [this, provider] {
                                  run([&] {
                                      channel_log(ctx().store(), provider, "ATTENZIONE",
                                                  CHANNEL_CANCELLED);
                                      fill();
                                  });
                              },
                              std::move(after)});
}

void ChannelManagerTab::set_busy(bool on) {
    for (QPushButton* b : {test_button, import_button, sync_button}) b->setEnabled(!on);
}

void ChannelManagerTab::channel_test() {
    if (busy()) return;
    const ChannelFields f = fields();
    if (!save_quietly(f)) return;
    const ChannelConnection c = channel_connection(f);
    // The token of an earlier run; one the test obtains is kept after it.
    run([&] { channel_load_token(ctx().store(), c, vault_); });
    BackgroundTask* t =
        start_task(c.provider, progress_text(CHANNEL_STEP_TEST, c.provider), false, nullptr);
    t->then<std::string>(
        [c](TaskControl& tc) {
            return channel_probe(stoppable(c, tc), tc.cancel_flag(), say_to(tc));
        },  // network only
        [this, c, t](Finished<std::string>& r) {
            run([&] {
                Store& s = ctx().store();
                Notice n;
                try {
                    channel_keep_token(s, c, vault_);
                    n = channel_test_result(s, c, r.get(), "");
                } catch (const std::exception& e) {
                    n = channel_failure(s, c, e);
                }
                t->hide_view();
                fill();
                ctx().show(this, n);
            });
        });
}

void ChannelManagerTab::channel_fetch_properties() {
    if (busy()) return;
    const ChannelFields f = fields();
    if (!save_quietly(f)) return;
    const ChannelConnection c = channel_connection(f);
    run([&] { channel_load_token(ctx().store(), c, vault_); });
    BackgroundTask* t =
        start_task(c.provider, progress_text(CHANNEL_STEP_PROPERTIES, c.provider), false, nullptr);
    t->then<ChannelPropertyPage>(
        [c](TaskControl& tc) {
            return channel_request_properties(stoppable(c, tc), tc.cancel_flag(), say_to(tc));
        },
        [this, c, t](Finished<ChannelPropertyPage>& r) {
            run([&] {
                Store& s = ctx().store();
                Notice n;
                try {
                    channel_keep_token(s, c, vault_);
                    const ChannelPropertyPage& page = r.get();
                    channel_store_properties(s, c.provider, page);
                    n = Notice::info(channel_properties_text(c.provider, page.records.size()),
                                     CHANNEL_TITLE);
                } catch (const std::exception& e) {
                    n = channel_failure(s, c, e);
                }
                t->hide_view();
                // Rows stored before a failure stay, and show.
                fill();
                ctx().show(this, n);
            });
        });
}

void ChannelManagerTab::channel_sync() {
    if (busy()) return;
    const ChannelFields f = fields();
    if (!save_quietly(f)) return;
    start_sync(channel_connection(f), false, nullptr, {});
}

void ChannelManagerTab::start_sync(const ChannelConnection& c, bool quiet, QStatusBar* bar,
                                   std::function<void()> after) {
    bool import = false;
    bool ok = run([&] { import = !channel_has_properties(ctx().store(), c.provider); });
    if (!ok) {
        if (after) after();
        return;
    }
    if (!import) {
        sync_bookings(nullptr, c, quiet, bar, {}, std::move(after));
        return;
    }
    // No remote property stored yet: import them first, quietly.
    const QString text = quiet ? progress_text(CHANNEL_STEP_AUTO, c.provider)
                               : progress_text(CHANNEL_STEP_PROPERTIES, c.provider);
    run([&] { channel_load_token(ctx().store(), c, vault_); });
    BackgroundTask* t = start_task(c.provider, text, quiet, bar, std::move(after));
    t->then<ChannelPropertyPage>(
        [c, quiet](TaskControl& tc) {
            return channel_request_properties(stoppable(c, tc), tc.cancel_flag(),
                                              say_to(tc, quiet));
        },
        [this, c, quiet, bar, t](Finished<ChannelPropertyPage>& r) {
            std::vector<Notice> notices;
            run([&] {
                Store& s = ctx().store();
                try {
                    channel_keep_token(s, c, vault_);
                    channel_store_properties(s, c.provider, r.get());
                } catch (const std::exception& e) {
                    // Logged and told; the run goes on with what is mapped.
                    Notice n = channel_failure(s, c, e);
                    if (!quiet && n) notices.push_back(n);
                }
            });
            sync_bookings(t, c, quiet, bar, std::move(notices), {});
        });
}

void ChannelManagerTab::sync_bookings(BackgroundTask* t, const ChannelConnection& c, bool quiet,
                                      QStatusBar* bar, std::vector<Notice> notices,
                                      std::function<void()> after) {
    bool mapped = false;
    bool ok = run([&] {
        Store& s = ctx().store();
        mapped = !channel_mapping_lookup(s, c.provider).empty();
        if (mapped) return;
        std::string text = channel_no_mapping_text(c.provider);
        // Unattended, the log is the only place the user can see why
        // nothing was read.
        if (quiet) channel_log(s, c.provider, "ATTENZIONE", text);
        if (!quiet) notices.push_back(Notice::warning(text, CHANNEL_TITLE));
    });
    if (!ok || !mapped) {
        if (t) t->hide_view();
        SourceOutcome out;
        out.notices = std::move(notices);
        sync_finished(out);
        if (after) after();  // with a task, its end runs it
        return;
    }
    if (!t) {
        const QString text = quiet ? progress_text(CHANNEL_STEP_AUTO, c.provider)
                                   : progress_text(CHANNEL_STEP_SYNC, c.provider);
        t = start_task(c.provider, text, quiet, bar, std::move(after));
    }
    // An access token kept from an earlier run; a new one is kept after.
    run([&] { channel_load_token(ctx().store(), c, vault_); });
    t->then<ChannelBookingPage>(
        [c, quiet](TaskControl& tc) {
            return channel_request_bookings(stoppable(c, tc), tc.cancel_flag(), say_to(tc, quiet));
        },
        [this, c, quiet, t, notices](Finished<ChannelBookingPage>& r) {
            SourceOutcome out;
            out.notices = notices;
            run([&] {
                Store& s = ctx().store();
                try {
                    channel_keep_token(s, c, vault_);
                    const ChannelBookingPage& page = r.get();
                    t->show_now(q("Salvataggio prenotazioni " + c.provider + "..."));
                    std::string run_lines;
                    out.counts = channel_store_bookings(s, c.provider, page, &run_lines);
                    out.completed = true;
                    out.refresh = true;
                    if (!quiet)
                        out.tell(Notice::info(channel_sync_text(c.provider, out.counts) + run_lines,
                                              CHANNEL_TITLE));
                } catch (const std::exception& e) {
                    Notice n = channel_failure(s, c, e);
                    // Some bookings may be written before a store failure.
                    out.refresh = true;
                    if (!quiet) out.tell(std::move(n));
                }
            });
            t->hide_view();
            sync_finished(out);
        });
}

void ChannelManagerTab::sync_finished(const SourceOutcome& out) {
    if (out.refresh) ctx().refresh();
    channel_refresh_ui();
    for (const Notice& n : out.notices) ctx().show(this, n);
}

void ChannelManagerTab::channel_auto_sync(QStatusBar* bar) {
    if (busy()) return;
    std::vector<std::string> providers;
    if (!run([&] { providers = channel_auto_sync_providers(ctx().store()); })) return;
    auto_sync_next(std::move(providers), 0, bar);
}

void ChannelManagerTab::auto_sync_next(std::vector<std::string> providers, std::size_t next,
                                       QStatusBar* bar) {
    if (next >= providers.size()) {
        ical_feeds->read_quietly(bar);
        return;
    }
    const std::string p = providers[next];
    ChannelConnection c;
    try {
        c = channel_connection(channel_stored_fields(ctx().store(), p, vault_));
    } catch (const std::exception& e) {
        // Quiet: a row that cannot be read is only logged.
        ChannelConnection named;
        named.provider = p;
        channel_failure(ctx().store(), named, e);
        auto_sync_next(std::move(providers), next + 1, bar);
        return;
    }
    QPointer<QStatusBar> status(bar);
    start_sync(c, true, bar, [this, providers, next, status] {
        // After the task has ended, not from inside its last step.
        QTimer::singleShot(0, this, [this, providers, next, status] {
            auto_sync_next(providers, next + 1, status);
        });
    });
}

void ChannelManagerTab::channel_import_csv() {
    const QString name = ctx().open_file(this, QStringLiteral("Importa CSV"),
                                         QStringLiteral("CSV (*.csv);;Tutti i file (*.*)"));
    if (name.isEmpty()) return;
    run(QString::fromUtf8(CSV_TITLE), [&] {
        const std::filesystem::path file = file_path(name);
        // Nothing is written before the user has seen the preview.
        CsvImportDialog preview(window(), ctx().store(), file, csv_plan_file(file),
                                props(ctx().store()).map.names());
        if (!dialogs::run_modal(preview)) return;
        FileImportResult r = rr::channel_import_csv(ctx().store(), file, preview.plan());
        if (r.refresh) ctx().refresh();
        ctx().show(this, r.notice);
    });
}

void ChannelManagerTab::channel_import_ical() {
    const QString name =
        ctx().open_file(this, QStringLiteral("Importa iCal"),
                        QStringLiteral("Calendario iCal (*.ics);;Tutti i file (*.*)"));
    if (name.isEmpty()) return;
    run(QString::fromUtf8(ICAL_TITLE), [&] {
        std::vector<std::string> apartments = props(ctx().store()).map.names();
        if (apartments.empty()) {
            ctx().warning(this, QString::fromUtf8(ICAL_TITLE), QString::fromUtf8(ICAL_NO_PROPERTY));
            return;
        }
        if (ical_window_) ical_window_->close();
        auto* w = new IcalImportWindow(window(), apartments);
        ical_window_ = w;
        const std::filesystem::path file = file_path(name);
        connect(w->import_button, &QPushButton::clicked, this, [this, w, file] {
            run(QString::fromUtf8(ICAL_TITLE), [&] {
                FileImportResult r =
                    rr::channel_import_ical(ctx().store(), file, u(w->apartment->currentText()));
                // A failure keeps the window open, to try again or close it.
                if (r.ok) w->close();
                if (r.refresh) ctx().refresh();
                ctx().show(this, r.notice);
            });
        });
        w->show();
        w->raise();
    });
}

void ChannelManagerTab::channel_save_mapping() {
    run([&] {
        Store& s = ctx().store();
        Notice n = rr::channel_save_mapping(s, provider(), u(ch_local_cb->currentText()),
                                            ch_remote_values, u(ch_remote_cb->currentText()));
        fill();
        ctx().show(this, n);
    });
}

void ChannelManagerTab::channel_remove_mapping() {
    run([&] {
        Store& s = ctx().store();
        rr::channel_remove_mapping(s, provider(), u(ch_local_cb->currentText()));
        fill();
    });
}

}  // namespace rr
