#include "app/app.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "base/names.h"
#include "store/lodgify_tables.h"
#include "store/store.h"
#include "ui/properties_tab.h"
#include "ui/property_table_model.h"
#include "ui/style.h"

namespace rr {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QWidget* tab_frame(QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(style::TAB_FRAME);
    w->setAttribute(Qt::WA_StyledBackground, true);
    auto* lay = new QVBoxLayout(w);
    lay->setContentsMargins(0, 0, 0, 0);
    return w;
}

}  // namespace

void set_choices(QComboBox* cb, const std::vector<std::string>& choices) {
    if (!cb) return;
    QSignalBlocker block(cb);
    const QString current = cb->currentText();
    cb->clear();
    int keep = -1;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        QString name = q(choices[i]);
        if (keep < 0 && name == current) keep = static_cast<int>(i);
        cb->addItem(name);
    }
    auto* view = qobject_cast<QListView*>(cb->view());
    if (view)
        for (int i = 0; i < cb->count(); ++i) view->setRowHidden(i, false);
    if (keep >= 0) {
        cb->setCurrentIndex(keep);
    } else if (current.isEmpty()) {
        cb->setCurrentIndex(-1);
    } else {
        // A vanished name stays shown: an extra entry that the list hides and
        // that cannot be picked again.
        cb->addItem(current);
        int last = cb->count() - 1;
        if (auto* m = qobject_cast<QStandardItemModel*>(cb->model()))
            m->item(last)->setEnabled(false);
        if (view) view->setRowHidden(last, true);
        cb->setCurrentIndex(last);
    }
}

App::App(Store& store, QMainWindow* window) : QObject(window), s(store), root(window) {
    root->setWindowTitle(q(std::string(APP) + " " + VER));
    root->resize(1380, 860);
    root->setMinimumSize(1150, 720);
    QString icon =
        QDir(QCoreApplication::applicationDirPath()).filePath("varnolt_rorora_rovorez.ico");
    if (QFileInfo::exists(icon)) {
        QIcon ic(icon);
        // An unreadable file gives an icon without any size: keep the default.
        if (!ic.availableSizes().isEmpty()) root->setWindowIcon(ic);
    }

    auto* central = new QWidget(root);
    auto* lay = new QVBoxLayout(central);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    root->setCentralWidget(central);

    header();
    tabs();
    refresh();
    QTimer::singleShot(1500, this, [this] { lodgify_auto_sync(); });
}

App::~App() = default;

void App::header() {
    auto* band = new QWidget(root->centralWidget());
    band->setObjectName(style::HEADER);
    band->setAttribute(Qt::WA_StyledBackground, true);
    auto* lay = new QVBoxLayout(band);
    lay->setContentsMargins(18, 12, 18, 12);
    lay->setSpacing(2);
    auto* title = new QLabel(q(std::string(APP) + " " + VER), band);
    title->setObjectName(style::HEADER_TITLE);
    auto* sub = new QLabel(
        QStringLiteral("Dashboard, report e impostazioni separabili per ogni appartamento"), band);
    sub->setObjectName(style::HEADER_SUBTITLE);
    lay->addWidget(title);
    lay->addWidget(sub);
    root->centralWidget()->layout()->addWidget(band);
}

void App::tabs() {
    auto* holder = new QWidget(root->centralWidget());
    auto* hl = new QVBoxLayout(holder);
    hl->setContentsMargins(12, 12, 12, 12);
    nb = new QTabWidget(holder);
    hl->addWidget(nb);
    root->centralWidget()->layout()->addWidget(holder);
    static_cast<QVBoxLayout*>(root->centralWidget()->layout())->setStretch(1, 1);

    tdash = tab_frame(nb);
    tprop = tab_frame(nb);
    tbook = tab_frame(nb);
    texp = tab_frame(nb);
    tpm = tab_frame(nb);
    trep = tab_frame(nb);
    tset = tab_frame(nb);
    tcontract = tab_frame(nb);
    tchannels = tab_frame(nb);
    nb->addTab(tdash, QStringLiteral("Dashboard"));
    nb->addTab(tprop, QStringLiteral("Immobili"));
    nb->addTab(tbook, QStringLiteral("Prenotazioni / Incassi"));
    nb->addTab(texp, QStringLiteral("Spese"));
    nb->addTab(tpm, QStringLiteral("Property Manager"));
    nb->addTab(trep, QStringLiteral("Report"));
    nb->addTab(tset, QStringLiteral("Impostazioni"));
    nb->addTab(tcontract, QStringLiteral("Contratti proprietari"));
    nb->addTab(tchannels, QStringLiteral("Channel Manager"));

    tchannels->layout()->setContentsMargins(8, 8, 8, 8);
    channels_nb = new QTabWidget(tchannels);
    tchannels->layout()->addWidget(channels_nb);
    tlod = tab_frame(channels_nb);
    tchannels_other = tab_frame(channels_nb);
    channels_nb->addTab(tlod, QStringLiteral("Lodgify"));
    channels_nb->addTab(tchannels_other, QStringLiteral("Altri Channel Manager"));

    dashboard();
    properties();
    bookings();
    expenses();
    pm_tab();
    report_tab();
    settings();
    contracts_tab();
    lodgify_tab();
    channel_manager_tab();
}

std::shared_ptr<const Snapshot> App::current() {
    if (refreshing_ && snap_) return snap_;
    return std::make_shared<const Snapshot>(Snapshot::load(s));
}

void App::refresh() {
    // The snapshot serves this refresh only; holding it afterwards would
    // keep every booking in memory for nothing.
    struct Guard {
        bool& flag;
        std::shared_ptr<const Snapshot>& snap;
        ~Guard() {
            flag = false;
            snap.reset();
        }
    } guard{refreshing_, snap_};
    refreshing_ = false;
    snap_.reset();
    snap_ = std::make_shared<const Snapshot>(Snapshot::load(s));
    refreshing_ = true;
    const Snapshot& snap = *snap_;

    prop_map_ = snap.prop_map;
    const std::vector<std::string> names = prop_map_.names();
    std::vector<std::string> with_all{ALL};
    with_all.insert(with_all.end(), names.begin(), names.end());
    std::vector<std::string> with_general{GENERAL};
    with_general.insert(with_general.end(), names.begin(), names.end());

    for (QComboBox* cb : {dcombo, eviewcombo, pmcombo, rcombo, setcombo, bfilter_prop_cb})
        set_choices(cb, with_all);
    set_choices(bcombo, names);
    set_choices(ecombo, with_general);

    if (pt)
        if (auto* m = qobject_cast<PropertyTableModel*>(pt->model())) m->set_rows(snap.properties);

    refresh_bookings();
    refresh_expenses();
    refresh_dash();
    refresh_pm();
    refresh_report();
    load_settings();
    refresh_contracts();
    lodgify_refresh_ui();
}

void App::lodgify_log(const std::string& level, const std::string& message) {
    rr::lodgify_log(s, level, message);
}

void App::properties() {
    prop_tab = new PropertiesTab(*this, tprop);
    tprop->layout()->addWidget(prop_tab);
    pt = prop_tab->table;
}

// Tabs still to come: empty frames, nothing to redraw.
void App::dashboard() {}
void App::expenses() {}
void App::pm_tab() {}
void App::report_tab() {}
void App::settings() {}
void App::contracts_tab() {}
void App::lodgify_tab() {}
void App::channel_manager_tab() {}
void App::refresh_expenses() {}
void App::refresh_dash() {}
void App::refresh_pm() {}
void App::refresh_report() {}
void App::load_settings() {}
void App::refresh_contracts() {}
void App::lodgify_refresh_ui() {}
void App::lodgify_auto_sync() {}

}  // namespace rr
