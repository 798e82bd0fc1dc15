#include "app/app.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "base/names.h"
#include "model/city_tax_docs.h"
#include "store/lodgify_tables.h"
#include "store/store.h"
#include "ui/frame/style.h"
#include "ui/pages/channel_manager_tab.h"
#include "ui/pages/lodgify_tab.h"
#include "ui/tabs/bookings_tab.h"
#include "ui/tabs/calendar_tab.h"
#include "ui/tabs/city_tax_tab.h"
#include "ui/tabs/contracts_tab.h"
#include "ui/tabs/dashboard_tab.h"
#include "ui/tabs/expenses_tab.h"
#include "ui/tabs/pm_tab.h"
#include "ui/tabs/properties_tab.h"
#include "ui/tabs/report_tab.h"
#include "ui/tabs/settings_tab.h"
#include "ui/tabs/settlements_tab.h"
#include "ui/widgets/even_tabs.h"

namespace rr {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

int start_up_delay = 1500;

QWidget* tab_frame(QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(style::TAB_FRAME);
    w->setAttribute(Qt::WA_StyledBackground, true);
    auto* lay = new QVBoxLayout(w);
    lay->setContentsMargins(0, 0, 0, 0);
    return w;
}

// The other providers and the calendar feeds after the Lodgify run, quiet in
// the same way. While the Lodgify run holds the status bar they wait for it
// to end.
void channel_auto_sync(App& app) {
    auto* t = app.tab<ChannelManagerTab>();
    if (!t) return;
    if (auto* lod = app.tab<LodgifyTab>(); lod && lod->busy()) {
        QObject::connect(lod->task(), &QObject::destroyed, &app,
                         [&app] { channel_auto_sync(app); });
        return;
    }
    t->channel_auto_sync(app.root->statusBar());
}

}  // namespace

QRect opening_geometry(const QRect& available) {
    const QSize size = QSize(WINDOW_WIDTH, WINDOW_HEIGHT)
                           .boundedTo(available.size())
                           .expandedTo(QSize(WINDOW_LEAST_WIDTH, WINDOW_LEAST_HEIGHT));
    QRect r(QPoint(0, 0), size);
    r.moveCenter(available.center());
    // Larger than the area: its top left corner stays in sight.
    if (r.left() < available.left()) r.moveLeft(available.left());
    if (r.top() < available.top()) r.moveTop(available.top());
    return r;
}

App::App(Store& store, QMainWindow* window, FirstLoad first)
    : QObject(window), TabHost(store), s(store), root(window) {
    root->setWindowTitle(q(std::string(APP) + " " + VER));
    root->setMinimumSize(WINDOW_LEAST_WIDTH, WINDOW_LEAST_HEIGHT);
    const QScreen* screen = root->screen() ? root->screen() : QGuiApplication::primaryScreen();
    if (screen)
        root->setGeometry(opening_geometry(screen->availableGeometry()));
    else
        root->resize(WINDOW_WIDTH, WINDOW_HEIGHT);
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
    file_menu();
    shortcuts();
    root->installEventFilter(this);
    if (first == FirstLoad::later) return;
    refresh();
    QTimer::singleShot(start_up_delay, this, [this] { lodgify_auto_sync(); });
}

void App::hold_input(bool held) {
    if (held) {
        root->centralWidget()->setEnabled(false);
        // The keyboard commands live on the window itself, the menus' entries
        // on the menu bar: each is off until the data are in.
        QList<QAction*> all = root->actions();
        all += root->menuBar()->findChildren<QAction*>();
        for (QAction* a : all)
            if (a != quit_action && a->isEnabled() && !a->menu()) {
                a->setEnabled(false);
                held_actions_.push_back(a);
            }
        return;
    }
    for (QAction* a : held_actions_) a->setEnabled(true);
    held_actions_.clear();
    root->centralWidget()->setEnabled(true);
}

void App::load_first(std::function<void(std::exception_ptr)> landed) {
    hold_input(true);
    load_in_background(this, [this, landed = std::move(landed)](std::exception_ptr failure) {
        if (!failure) {
            hold_input(false);
            QTimer::singleShot(start_up_delay, this, [this] { lodgify_auto_sync(); });
        }
        landed(failure);
    });
}

App::~App() = default;

bool App::eventFilter(QObject* watched, QEvent* event) {
    // Back in the window: show what another program (a scheduled import)
    // may have written meanwhile.
    if (watched == root && event->type() == QEvent::WindowActivate) window_activated();
    return QObject::eventFilter(watched, event);
}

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
    nb = new EvenTabWidget(holder);
    hl->addWidget(nb);
    root->centralWidget()->layout()->addWidget(holder);
    static_cast<QVBoxLayout*>(root->centralWidget()->layout())->setStretch(1, 1);

    tdash = tab_frame(nb);
    tprop = tab_frame(nb);
    tbook = tab_frame(nb);
    tcal = tab_frame(nb);
    texp = tab_frame(nb);
    tpm = tab_frame(nb);
    trep = tab_frame(nb);
    tset = tab_frame(nb);
    tcontract = tab_frame(nb);
    tsettle = tab_frame(nb);
    tcitytax = tab_frame(nb);
    tchannels = tab_frame(nb);
    nb->addTab(tdash, QStringLiteral("Dashboard"));
    nb->addTab(tprop, QStringLiteral("Immobili"));
    nb->addTab(tbook, QStringLiteral("Prenotazioni / Incassi"));
    nb->addTab(tcal, QStringLiteral("Calendario"));
    nb->addTab(texp, QStringLiteral("Spese"));
    nb->addTab(tpm, QStringLiteral("Property Manager"));
    nb->addTab(trep, QStringLiteral("Report"));
    nb->addTab(tset, QStringLiteral("Impostazioni"));
    nb->addTab(tcontract, QStringLiteral("Contratti proprietari"));
    nb->addTab(tsettle, QString::fromUtf8(SETTLEMENTS_TITLE));
    nb->addTab(tcitytax, QString::fromUtf8(CITY_TAX_TAB_TITLE));
    nb->addTab(tchannels, QStringLiteral("Channel Manager"));
    // Every tab in sight at the smallest window: the longest titles give way
    // evenly (the whole one on pointing at it) instead of hiding behind arrows.
    for (int i = 0; i < nb->count(); ++i) nb->setTabToolTip(i, nb->tabText(i));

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
    calendar();
    expenses();
    pm_tab();
    report_tab();
    settings();
    contracts_tab();
    settlements_tab();
    city_tax_tab();
    lodgify_tab();
    channel_manager_tab();
}

void App::lodgify_log(const std::string& level, const std::string& message) {
    rr::lodgify_log(s, level, message);
    if (auto* t = tab<LodgifyTab>()) t->lodgify_refresh_logs();
}

void App::show_status(const QString& text) { root->statusBar()->showMessage(text); }

void App::properties() { add<PropertiesTab>(tprop); }

void App::bookings() { add<BookingsTab>(tbook); }

void App::calendar() { add<CalendarTab>(tcal); }

void App::settings() { add<SettingsTab>(tset); }

void App::contracts_tab() { add<ContractsTab>(tcontract); }

void App::settlements_tab() { add<SettlementsTab>(tsettle); }

void App::city_tax_tab() { add<CityTaxTab>(tcitytax); }

void App::dashboard() { add<DashboardTab>(tdash); }
void App::expenses() { add<ExpensesTab>(texp); }
void App::pm_tab() { add<PmTab>(tpm); }
void App::report_tab() { add<ReportTab>(trep); }
void App::lodgify_tab() { add<LodgifyTab>(tlod); }
void App::channel_manager_tab() { add<ChannelManagerTab>(tchannels_other); }

// Quiet: its progress goes to the status bar, its outcome to the log.
int App::set_start_up_delay(int ms) { return std::exchange(start_up_delay, ms); }

void App::lodgify_auto_sync() {
    if (auto* t = tab<LodgifyTab>()) t->lodgify_auto_sync(root->statusBar());
    channel_auto_sync(*this);
}

}  // namespace rr
