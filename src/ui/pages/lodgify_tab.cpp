#include "ui/pages/lodgify_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <optional>

#include "lodgify/diagnostics.h"
#include "lodgify/sync.h"
#include "model/settings.h"
#include "sources/writes.h"
#include "store/lodgify_tables.h"
#include "ui/frame/background_task.h"
#include "ui/frame/style.h"
#include "ui/frame/tab_context.h"
#include "ui/frame/tab_host.h"
#include "ui/pages/ignored_bookings_window.h"
#include "ui/pages/lodgify_steps.h"
#include "ui/pages/log_view.h"
#include "ui/widgets/column_fit.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/widgets.h"

namespace rr {

namespace {

QLabel* caption(QWidget* parent, const QString& text, bool bold = false) {
    auto* l = new QLabel(text, parent);
    if (bold) l->setFont(QFont(QString::fromUtf8(style::FONT), 10, QFont::Bold));
    return l;
}

QTableView* table_view(QWidget* parent, QAbstractItemModel* model, std::vector<ColumnRole> roles) {
    auto* v = new QTableView(parent);
    v->setModel(model);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setWordWrap(false);
    v->verticalHeader()->hide();
    v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 6);
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    new ColumnFit(v, std::move(roles));
    return v;
}

int rows_high(const QTableView* v, int rows) {
    return v->horizontalHeader()->sizeHint().height() +
           v->verticalHeader()->defaultSectionSize() * rows + 2 * v->frameWidth();
}

LodgifyTab::FolderOpener& folder_opener() {
    static LodgifyTab::FolderOpener open = [](const QString& folder) {
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
        // A browser that cannot be started shows nothing.
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };
    return open;
}

}  // namespace

void LodgifyTab::set_folder_opener(FolderOpener f) { folder_opener() = std::move(f); }

LodgifyTab::LodgifyTab(TabContext& ctx, QWidget* parent, CredentialVault vault)
    : Tab(ctx, QString::fromUtf8(LODGIFY_TITLE), parent), vault_(std::move(vault)) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(12, 10, 12, 10);
    lay->setSpacing(8);
    build_config();
    build_mapping();
    build_tables();

    run([&] {
        LodgifyFields f = fields();
        ConfigLoad load = lodgify_load_config(ctx.store(), f, vault_);
        set_fields(f);
        // Shown once the window is up, not over an empty screen at start.
        if (load.notice)
            QTimer::singleShot(0, this, [this, n = load.notice] { this->ctx().show(this, n); });
    });
}

void LodgifyTab::build_config() {
    auto* band = new QWidget(this);
    auto* grid = new QGridLayout(band);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);

    grid->addWidget(caption(band, QStringLiteral("API Key Lodgify:"), true), 0, 0);
    grid->addWidget(caption(band, QStringLiteral("Base API:")), 0, 1);
    grid->addWidget(caption(band, QStringLiteral("Storico da importare (giorni):")), 0, 2);
    grid->addWidget(caption(band, QStringLiteral("Giorni futuri:")), 0, 3);

    lod_key = entry(band, 45);
    lod_key->setEchoMode(QLineEdit::Password);
    lod_key->setStyleSheet(QStringLiteral("lineedit-password-character: 9679;"));  // "●"
    lod_base = entry(band, 32);
    lod_past = entry(band, 10);
    lod_future = entry(band, 10);
    lod_auto = new QCheckBox(QStringLiteral("Sincronizza automaticamente all'avvio"), band);
    set_fields(LodgifyFields());
    grid->addWidget(lod_key, 1, 0);
    grid->addWidget(lod_base, 1, 1);
    grid->addWidget(lod_past, 1, 2, Qt::AlignLeft);
    grid->addWidget(lod_future, 1, 3, Qt::AlignLeft);

    grid->addWidget(lod_auto, 2, 0, Qt::AlignLeft | Qt::AlignTop);

    // The six buttons start under the base address, so that two lines hold
    // them even at the narrowest window.
    auto* buttons_box = new QWidget(band);
    auto* buttons = new FlowLayout(buttons_box, 6, 4);
    save_config_button = new QPushButton(QStringLiteral("Salva configurazione"), buttons_box);
    test_button = new QPushButton(QStringLiteral("Verifica connessione"), buttons_box);
    import_button = new QPushButton(QStringLiteral("Importa immobili Lodgify"), buttons_box);
    sync_button = new QPushButton(QStringLiteral("Sincronizza prenotazioni"), buttons_box);
    diagnostics_button = new QPushButton(QStringLiteral("Esporta diagnostica API"), buttons_box);
    ignored_button = new QPushButton(QStringLiteral("Eliminate localmente"), buttons_box);
    for (QPushButton* b : {save_config_button, test_button, import_button, sync_button,
                           diagnostics_button, ignored_button})
        buttons->addWidget(b);
    grid->addWidget(buttons_box, 2, 1, 1, 4, Qt::AlignTop);
    grid->setColumnStretch(4, 1);
    static_cast<QVBoxLayout*>(layout())->addWidget(band);

    connect(save_config_button, &QPushButton::clicked, this, &LodgifyTab::lodgify_save_config);
    connect(test_button, &QPushButton::clicked, this, &LodgifyTab::lodgify_test);
    connect(import_button, &QPushButton::clicked, this, &LodgifyTab::lodgify_fetch_properties);
    connect(sync_button, &QPushButton::clicked, this, &LodgifyTab::lodgify_sync);
    connect(diagnostics_button, &QPushButton::clicked, this,
            &LodgifyTab::lodgify_export_diagnostics);
    connect(ignored_button, &QPushButton::clicked, this, &LodgifyTab::lodgify_manage_ignored);
}

void LodgifyTab::build_mapping() {
    auto* group = new QGroupBox(QStringLiteral("Associazione immobili"), this);
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    grid->addWidget(caption(group, QStringLiteral("Immobile Rorora Rovorez")), 0, 0);
    grid->addWidget(caption(group, QStringLiteral("Immobile Lodgify")), 0, 1);
    lod_local = dropdown(group, 32);
    lod_remote = dropdown(group, 42);
    lod_local->setCurrentIndex(-1);
    lod_remote->setCurrentIndex(-1);
    save_mapping_button = new QPushButton(QStringLiteral("Salva associazione"), group);
    remove_mapping_button = new QPushButton(QStringLiteral("Rimuovi associazione"), group);
    grid->addWidget(lod_local, 1, 0);
    grid->addWidget(lod_remote, 1, 1);
    grid->addWidget(save_mapping_button, 1, 2);
    grid->addWidget(remove_mapping_button, 1, 3);
    grid->setColumnStretch(4, 1);
    // The stays whose listing has no apartment: one line, the list in its tip.
    lod_unassociated = new QLabel(group);
    lod_unassociated->setObjectName(QStringLiteral("lod_unassociated"));
    lod_unassociated->setStyleSheet(QStringLiteral("color: #9a3412;"));
    lod_unassociated->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lod_unassociated->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lod_unassociated->hide();
    grid->addWidget(lod_unassociated, 2, 0, 1, 5);
    static_cast<QVBoxLayout*>(layout())->addWidget(group);

    connect(save_mapping_button, &QPushButton::clicked, this, &LodgifyTab::lodgify_save_mapping);
    connect(remove_mapping_button, &QPushButton::clicked, this,
            &LodgifyTab::lodgify_remove_mapping);
}

void LodgifyTab::build_tables() {
    auto* lay = static_cast<QVBoxLayout*>(layout());
    mapping_model_ = lodgify_mapping_model(this);
    mapping_table =
        table_view(this, mapping_model_, {ColumnRole::text, ColumnRole::whole, ColumnRole::text});
    // Up to seven rows high, down to three on a small screen, where the log
    // keeps the larger share.
    mapping_table->setMinimumHeight(rows_high(mapping_table, 3));
    mapping_table->setMaximumHeight(rows_high(mapping_table, 7));
    lay->addWidget(mapping_table, 1);
    lay->addWidget(caption(this, QStringLiteral("Registro sincronizzazione"), true));
    log_model_ = source_log_model(this);
    log_table = log_table_view(this, log_model_, QString::fromUtf8(LODGIFY_TITLE));
    log_table->setMinimumHeight(rows_high(log_table, 6));
    lay->addWidget(log_table, 3);
}

LodgifyFields LodgifyTab::fields() const {
    LodgifyFields f;
    f.key = u(lod_key->text());
    f.base = u(lod_base->text());
    f.past = u(lod_past->text());
    f.future = u(lod_future->text());
    f.auto_sync = lod_auto->isChecked();
    return f;
}

void LodgifyTab::set_fields(const LodgifyFields& f) {
    set_field(lod_key, q(f.key));
    set_field(lod_base, q(f.base));
    set_field(lod_past, q(f.past));
    set_field(lod_future, q(f.future));
    lod_auto->setChecked(f.auto_sync);
}

LodgifyMappingModel* LodgifyTab::mapping_model() {
    ensure_drawn();
    return mapping_model_;
}

SourceLogModel* LodgifyTab::log_model() {
    ensure_drawn();
    return log_model_;
}

void LodgifyTab::draw(const std::shared_ptr<const Snapshot>& snap) { fill(snap->prop_map.names()); }

void LodgifyTab::fill(const std::vector<std::string>& local_names) {
    Store& s = ctx().store();
    std::vector<SourcePropertyOption> options = lodgify_property_options(s);
    std::vector<SourceMappingRow> mappings = lodgify_mapping_rows(s);
    std::vector<std::string> labels;
    labels.reserve(options.size());
    for (const SourcePropertyOption& o : options) labels.push_back(o.label);
    fill_logs();
    // Both choices stay as they are, even when gone from the lists.
    set_choices(lod_local, local_names);
    set_choices(lod_remote, labels);
    lod_remote_values = source_remote_values(options);
    mapping_model_->set_rows(std::move(mappings));
    fit_columns(mapping_table);
    const std::string unassociated = unassociated_stays_text(s, LODGIFY_SOURCE);
    QString whole = q(unassociated);
    lod_unassociated->setToolTip(whole);
    lod_unassociated->setText(whole.replace(QStringLiteral("\n"), QStringLiteral(" \u00b7 ")));
    lod_unassociated->setVisible(!unassociated.empty());
}

void LodgifyTab::fill_logs() {
    log_model_->set_rows(lodgify_log_entries(ctx().store()));
    fit_log(log_table);
}

void LodgifyTab::lodgify_refresh_ui() {
    run([&] { fill(props(ctx().store()).map.names()); });
}

void LodgifyTab::lodgify_refresh_logs() {
    run([&] { fill_logs(); });
}

void LodgifyTab::lodgify_save_config() {
    run([&] { ctx().show(this, rr::lodgify_save_config(ctx().store(), fields(), false, vault_)); });
}

BackgroundTask* LodgifyTab::start_task(const QString& title, const QString& text, bool quiet,
                                       QStatusBar* bar) {
    return start_source_task(this, task_, title, text, quiet, bar,
                             {[this](bool on) { set_busy(on); },
                              [this] {
                                  run([&] {
                                      rr::lodgify_log(ctx().store(), "ATTENZIONE",
                                                      CANCELLED_BY_USER);
                                      fill_logs();
                                  });
                              },
                              {}});
}

void LodgifyTab::set_busy(bool on) {
    for (QPushButton* b : {test_button, import_button, sync_button, diagnostics_button})
        b->setEnabled(!on);
}

std::optional<LodgifyConnection> LodgifyTab::prepare(const LodgifyFields& f) {
    Store& s = ctx().store();
    try {
        return lodgify_prepare(s, f, vault_);
    } catch (const std::exception& e) {
        Notice n = lodgify_failed(s, f, e);
        fill_logs();
        ctx().show(this, n);
        return std::nullopt;
    }
}

void LodgifyTab::lodgify_test() {
    if (busy()) return;
    run([&] {
        const LodgifyFields f = fields();
        std::optional<LodgifyConnection> prepared = prepare(f);
        if (!prepared) return;
        const LodgifyConnection c = *prepared;
        BackgroundTask* t = start_task(q(LODGIFY_TITLE), q(PROGRESS_TEST));
        t->then<std::string>(
            [c](TaskControl& tc) { return lodgify_probe(stoppable(c, tc)); },  // network only
            [this, f, t](Finished<std::string>& r) {
                run([&] {
                    Store& st = ctx().store();
                    Notice n;
                    try {
                        n = lodgify_test_passed(st, r.get());
                    } catch (const std::exception& e) {
                        n = lodgify_failed(st, f, e);
                    }
                    t->hide_view();
                    fill_logs();
                    ctx().show(this, n);
                });
            });
    });
}

void LodgifyTab::lodgify_fetch_properties() {
    if (busy()) return;
    run([&] {
        const LodgifyFields f = fields();
        std::optional<LodgifyConnection> prepared = prepare(f);
        if (!prepared) return;
        const LodgifyConnection c = *prepared;
        BackgroundTask* t = start_task(q(LODGIFY_TITLE), q(PROGRESS_IMPORT));
        t->then<PropertyPage>(
            [c](TaskControl& tc) {
                return lodgify_request_properties(stoppable(c, tc));
            },  // network only
            [this, f, t](Finished<PropertyPage>& r) {
                run([&] {
                    Store& st = ctx().store();
                    Notice n;
                    try {
                        n = lodgify_import_stored(st, r.get());
                    } catch (const std::exception& e) {
                        n = lodgify_failed(st, f, e);
                    }
                    t->hide_view();
                    // Rows stored before a failure stay, and show.
                    fill(props(st).map.names());
                    ctx().show(this, n);
                });
            });
    });
}

void LodgifyTab::lodgify_save_mapping() {
    run([&] {
        Store& s = ctx().store();
        Notice n = rr::lodgify_save_mapping(s, u(lod_local->currentText()), lod_remote_values,
                                            u(lod_remote->currentText()));
        if (n.kind == Notice::Kind::information) fill(props(s).map.names());
        ctx().show(this, n);
    });
}

void LodgifyTab::lodgify_remove_mapping() {
    run([&] {
        Store& s = ctx().store();
        Notice n = rr::lodgify_remove_mapping(s, u(lod_local->currentText()));
        if (!n) fill(props(s).map.names());
        ctx().show(this, n);
    });
}

void LodgifyTab::lodgify_sync() {
    if (busy()) return;
    start_sync(false, nullptr);
}

void LodgifyTab::lodgify_auto_sync(QStatusBar* bar) {
    if (busy()) return;
    Store& s = ctx().store();
    const LodgifyFields f = fields();
    try {
        if (!lodgify_auto_sync_due(s, f)) return;
    } catch (const std::exception& e) {
        lodgify_auto_sync_failed(s, f, e);
        run([&] { fill_logs(); });
        return;
    }
    start_sync(true, bar);
}

void LodgifyTab::sync_step(bool quiet, const LodgifyFields& f, const std::function<void()>& step) {
    if (!quiet) {
        run(step);
        return;
    }
    try {
        step();
    } catch (const std::exception& e) {
        lodgify_auto_sync_failed(ctx().store(), f, e);
        try {
            fill_logs();
        } catch (const std::exception&) {
            // Quiet: the log could not be read back either.
        }
    }
}

void LodgifyTab::start_sync(bool quiet, QStatusBar* bar) {
    const LodgifyFields f = fields();
    sync_step(quiet, f, [&] {
        Store& s = ctx().store();
        SyncStart st;
        try {
            st = lodgify_sync_begin(s, f, vault_);
        } catch (const std::exception& e) {
            sync_finished(lodgify_sync_failed(s, e, f, quiet));
            return;
        }
        if (!st.import_properties) {
            sync_after_properties(nullptr, f, st, quiet, bar);
            return;
        }
        // No Lodgify property stored yet: import them first, quietly.
        BackgroundTask* t =
            start_task(q(LODGIFY_TITLE), q(quiet ? PROGRESS_AUTO : PROGRESS_IMPORT), quiet, bar);
        t->then<PropertyPage>(
            [c = st.connection](TaskControl& tc) {
                return lodgify_request_properties(stoppable(c, tc));
            },
            [this, f, st, quiet, bar, t](Finished<PropertyPage>& r) {
                sync_step(quiet, f, [&] {
                    try {
                        lodgify_store_properties(ctx().store(), r.get());
                    } catch (const std::exception& e) {
                        // Only logged: the run goes on with what is mapped.
                        lodgify_sync_import_failed(ctx().store(), f, e);
                    }
                    sync_after_properties(t, f, st, quiet, bar);
                });
            });
    });
}

void LodgifyTab::sync_after_properties(BackgroundTask* t, const LodgifyFields& f,
                                       const SyncStart& st, bool quiet, QStatusBar* bar) {
    Store& s = ctx().store();
    if (lodgify_mapping(s).empty()) {
        if (t) t->hide_view();
        sync_finished(lodgify_sync_no_mapping(s, quiet));
        return;
    }
    if (!t) t = start_task(q(LODGIFY_TITLE), q(quiet ? PROGRESS_AUTO : PROGRESS_SYNC), quiet, bar);
    t->then<FetchedBookings>(
        [c = st.connection, w = st.window, quiet](TaskControl& tc) {
            return lodgify_fetch_bookings(c, w, tc.cancel_flag(),
                                          [&tc, quiet](const std::string& path, int page) {
                                              tc.say(quiet ? lodgify_auto_sync_progress(path, page)
                                                           : lodgify_sync_progress(path, page));
                                          });
        },
        [this, f, quiet, t](Finished<FetchedBookings>& r) {
            sync_step(quiet, f, [&] {
                Store& store = ctx().store();
                SourceOutcome out;
                try {
                    const FetchedBookings& fetched = r.get();
                    t->show_now(q(quiet ? PROGRESS_AUTO_STORING : PROGRESS_STORING));
                    // Read again: the mapping may have changed while a quiet
                    // run was fetching.
                    out = lodgify_sync_store(store, lodgify_mapping(store), fetched, quiet);
                } catch (const std::exception& e) {
                    out = lodgify_sync_failed(store, e, f, quiet);
                }
                t->hide_view();
                sync_finished(out);
            });
        });
}

void LodgifyTab::sync_finished(const SourceOutcome& out) {
    if (out.refresh)
        ctx().refresh();
    else
        fill_logs();
    for (const Notice& n : out.notices) ctx().show(this, n);
}

void LodgifyTab::lodgify_export_diagnostics() {
    if (busy()) return;
    run([&] {
        Store& s = ctx().store();
        const LodgifyFields f = fields();
        std::filesystem::path home;
        try {
            rr::lodgify_save_config(s, f, true, vault_);
            home = lodgify_home_folder();
        } catch (const std::exception& e) {
            DiagnosticsOutcome out = lodgify_diagnostics_not_started(s, f, e);
            fill_logs();
            ctx().show(this, out.notice);
            return;
        }
        BackgroundTask* t = start_task(q(DIAG_TITLE), q(lodgify_diagnostics_start_progress()));
        t->then<DiagnosticsRun>(
            [f, home](TaskControl& tc) {
                return lodgify_run_diagnostics(
                    f, home, tc.cancel_flag(), [&tc](int n, int total, const DiagnosticProbe& p) {
                        tc.say(lodgify_probe_progress(n, total, p.description()));
                    });
            },
            [this, t](Finished<DiagnosticsRun>& r) {
                run([&] {
                    DiagnosticsOutcome out = lodgify_finish_diagnostics(ctx().store(), r.get());
                    t->hide_view();
                    fill_logs();
                    ctx().show(this, out.notice);
                    if (out.completed) folder_opener()(q(out.folder.string()));
                });
            });
    });
}

void LodgifyTab::lodgify_manage_ignored() {
    QPointer<LodgifyTab> self(this);
    auto* w = new IgnoredBookingsWindow(ctx(), window(), [self] {
        if (self) self->lodgify_refresh_logs();
    });
    ignored_window_ = w;
    w->show();
}

}  // namespace rr
