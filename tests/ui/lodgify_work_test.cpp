// The Lodgify operations with their requests on a worker thread: the window
// keeps running while Lodgify is slow, "Annulla" stops an operation without
// writing, the synchronisation and the diagnostics reach the store and the
// screen, and the start-up run stays in the status bar.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "app_fixture.h"
#include "lodgify/diagnostics.h"
#include "lodgify/sync.h"
#include "net/fake_server.h"
#include "store/lodgify_tables.h"
#include "support/fixed_clock.h"
#include "tab_fixture.h"
#include "ui/frame/background_task.h"
#include "ui/pages/ignored_bookings_window.h"
#include "ui/pages/lodgify_steps.h"
#include "ui/pages/lodgify_tab.h"

namespace rr {
namespace {

namespace fs = std::filesystem;
using test::Answer;
using test::FakeServer;

constexpr const char* FIRST = "/v2/reservations/bookings";

QString q(const std::string& s) { return QString::fromStdString(s); }

// Runs the event loop until cond holds or 10 s have passed.
bool wait_until(const std::function<bool()>& cond) {
    QElapsedTimer clock;
    clock.start();
    while (!cond() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return cond();
}

// Two bookings of the mapped Lodgify property 1001.
std::string two_bookings() {
    return R"({"items": [
        {"id": 501, "property_id": 1001, "arrival": "2030-05-01", "departure": "2030-05-04",
         "status": "Booked", "guest": {"name": "Mario Rossi"}, "source": "Airbnb",
         "total_amount": 450.5},
        {"id": 502, "property_id": 1001, "arrival": "2030-06-01", "departure": "2030-06-03",
         "status": "Booked", "guest": {"name": "Anna Verdi"}, "source": "Booking.com",
         "total_amount": 200}
    ]})";
}

// The first booking already imported, with its own values.
void add_imported_booking(Store& s, std::int64_t apt) {
    s.run(
        "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross, notes, "
        "external_source, external_id, external_property_id, last_synced_at) "
        "VALUES (?, 'Airbnb', 'Vecchio Nome', '2030-05-01', '2030-05-04', 111, 'mia nota', "
        "'Lodgify', '501', '1001', 'prima')",
        {apt});
}

std::string bookings_dump(Store& s) {
    std::string out;
    for (const Row& r : s.all("SELECT id, property_id, guest, checkin, checkout, gross, notes, "
                              "external_id, last_synced_at FROM bookings ORDER BY id")) {
        for (std::size_t i = 0; i < 9; ++i) out += r.at(i).text() + "|";
        out += "\n";
    }
    return out;
}

// The query of the first of the 95 probes, as sent.
std::string first_probe_query() {
    std::string url = lodgify_url("https://h", FIRST, lodgify_diagnostic_probes().front().params);
    return url.substr(url.find('?') + 1);
}

class LodgifyWorkTest : public test::TabFixture {
  protected:
    test::TempDir keys;
    test::TempDir home;
    test::ScopedEnv home_env{"HOME", home.path().string()};
    CredentialVault vault{keys / "credentials.key"};
    FakeServer server;
    std::unique_ptr<LodgifyTab> tab_;
    std::int64_t apt = 0;
    std::vector<QString> opened;

    LodgifyWorkTest() {
        LodgifyTab::set_folder_opener([this](const QString& f) { opened.push_back(f); });
    }
    ~LodgifyWorkTest() override {
        tab_.reset();
        // No worker may outlive the server it talks to unnoticed.
        wait_until([] { return BackgroundTask::workers() == 0; });
        LodgifyTab::set_folder_opener([](const QString&) {});
    }

    LodgifyTab* tab() {
        if (!tab_) {
            tab_ = std::make_unique<LodgifyTab>(ctx, nullptr, vault);
            tab_->lod_key->setText("k-123");
            tab_->lod_base->setText(q(server.base()));
        }
        return tab_.get();
    }
    void map_property() {
        apt = insert_property("Casa Blu");
        store.run("INSERT INTO lodgify_properties (lodgify_id, name) VALUES ('1001', 'Blu')");
        store.run("INSERT INTO lodgify_property_mapping VALUES (?, '1001', 'Blu')", {apt});
    }
    SourceLogEntry newest_log() {
        auto rows = lodgify_log_entries(store, 1);
        return rows.empty() ? SourceLogEntry{} : rows.front();
    }
    ProgressDialog* progress() {
        BackgroundTask* t = BackgroundTask::newest();
        return t ? t->dialog() : nullptr;
    }
    // Waits until the running dialog says text.
    bool progress_says(const QString& text) {
        return wait_until([&] { return progress() && progress()->text().contains(text); });
    }
};

TEST_F(LodgifyWorkTest, WindowKeepsRunningWhileLodgifyIsSlowThenTheSyncWritesAndRefreshes) {
    map_property();
    server.answer(FIRST, Answer{.body = two_bookings(), .held = true});
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    const int refreshes = ctx.refreshes;

    tab()->sync_button->click();
    // The click is back at once: the request is still waiting on the server.
    ASSERT_TRUE(tab()->busy());
    ASSERT_NE(progress(), nullptr);
    EXPECT_TRUE(progress()->isVisible());
    EXPECT_TRUE(progress()->isModal());
    EXPECT_EQ(progress()->windowTitle(), "Lodgify");
    EXPECT_EQ(progress()->cancel_button->text(), "Annulla");
    EXPECT_FALSE(tab()->sync_button->isEnabled());
    EXPECT_TRUE(
        progress_says("Sincronizzazione prenotazioni Lodgify\nPercorso "
                      "/v2/reservations/bookings, pagina 1"));
    EXPECT_TRUE(store.all("SELECT id FROM bookings").empty());
    // The timer keeps firing while the server holds the request.
    ASSERT_TRUE(wait_until([&] { return server.held() > 0; }));
    ASSERT_TRUE(wait_until([&] { return ticks >= 10; }));
    EXPECT_TRUE(tab()->busy());
    EXPECT_TRUE(store.all("SELECT id FROM bookings").empty());

    server.release();
    ASSERT_TRUE(BackgroundTask::wait_idle(10000));
    EXPECT_GE(ticks, 10);
    EXPECT_FALSE(tab()->busy());
    EXPECT_TRUE(tab()->sync_button->isEnabled());
    EXPECT_EQ(ctx.refreshes, refreshes + 1);
    auto rows = store.all(
        "SELECT property_id, guest, gross, external_id FROM bookings ORDER BY external_id");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].get("property_id").as_int(), apt);
    EXPECT_EQ(rows[0].get("guest").text(), "Mario Rossi");
    EXPECT_EQ(rows[1].get("external_id").text(), "502");
    EXPECT_EQ(newest_log().message,
              "Sincronizzazione /v2/reservations/bookings: 2 nuove, 0 aggiornate, 0 collegate, 0 "
              "duplicati uniti, 0 cancellate/rifiutate escluse, 0 eliminate localmente, 0 non "
              "associate.");
    EXPECT_EQ(tab()->log_model()->rows().front().message, newest_log().message);
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].kind, "information");
    EXPECT_EQ(dialogs::shown()[0].title, "Lodgify");
    EXPECT_TRUE(dialogs::shown()[0].text.startsWith("Sincronizzazione completata.\n\nNuove: 2\n"));
    EXPECT_FALSE(store.one("SELECT last_sync FROM lodgify_settings")->at(0).text().empty());
}

TEST_F(LodgifyWorkTest, AnnullaLeavesTheBookingsUntouchedLogsItAndShowsNothing) {
    map_property();
    add_imported_booking(store, apt);
    const std::string before = bookings_dump(store);
    server.answer(FIRST, Answer{.body = two_bookings(), .held = true});
    const int refreshes = ctx.refreshes;

    tab()->sync_button->click();
    ASSERT_TRUE(progress_says("pagina 1"));
    progress()->cancel_button->click();
    // Over at once, without waiting for the server.
    EXPECT_FALSE(tab()->busy());
    EXPECT_EQ(BackgroundTask::running(), 0);
    EXPECT_EQ(newest_log(), (SourceLogEntry{newest_log().created_at, "ATTENZIONE",
                                            "Operazione annullata dall'utente."}));
    EXPECT_EQ(tab()->log_model()->rows().front().message, "Operazione annullata dall'utente.");

    // The answer that comes later is dropped.
    server.release();
    ASSERT_TRUE(wait_until([] { return BackgroundTask::workers() == 0; }));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(bookings_dump(store), before);
    EXPECT_TRUE(store.one("SELECT last_sync FROM lodgify_settings")->at(0).text().empty());
    EXPECT_EQ(ctx.refreshes, refreshes);
    EXPECT_TRUE(dialogs::shown().empty());
    EXPECT_EQ(lodgify_log_entries(store).size(), 1u);
    // No further request after the one under way.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(LodgifyWorkTest, EscOnTheProgressDialogIsAnnulla) {
    server.answer("/v2/properties", Answer{.body = "[]", .held = true});
    tab()->test_button->click();
    ASSERT_TRUE(progress_says("Verifica della connessione a Lodgify in corso..."));
    progress()->reject();
    EXPECT_FALSE(tab()->busy());
    EXPECT_EQ(newest_log().message, "Operazione annullata dall'utente.");
    server.release();
    ASSERT_TRUE(wait_until([] { return BackgroundTask::workers() == 0; }));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs::shown().empty());
    EXPECT_EQ(lodgify_log_entries(store).size(), 1u);  // no "Connessione riuscita"
}

TEST_F(LodgifyWorkTest, ImportCancelledStoresNoProperty) {
    server.answer("/v2/properties", Answer{.body = R"([{"id": 3, "name": "Casa"}])", .held = true});
    tab()->import_button->click();
    ASSERT_TRUE(progress_says("Importazione degli immobili Lodgify in corso..."));
    progress()->cancel_button->click();
    server.release();
    ASSERT_TRUE(wait_until([] { return BackgroundTask::workers() == 0; }));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(store.all("SELECT * FROM lodgify_properties").empty());
    EXPECT_TRUE(dialogs::shown().empty());
    EXPECT_EQ(newest_log().message, "Operazione annullata dall'utente.");
}

TEST_F(LodgifyWorkTest, SyncWithoutPropertiesImportsThemFirstThenWarnsOfNoMapping) {
    server.answer("/v2/properties", Answer{200, R"([{"id": 1001, "name": "Blu"}])"});
    tab()->sync_button->click();
    ASSERT_TRUE(BackgroundTask::wait_idle(10000));
    EXPECT_EQ(store.all("SELECT * FROM lodgify_properties").size(), 1u);
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].kind, "warning");
    EXPECT_EQ(dialogs::shown()[0].text, q(NO_MAPPING));
    EXPECT_EQ(newest_log().level, "ATTENZIONE");
    // The bookings were never asked for.
    for (const auto& r : server.requests()) EXPECT_EQ(r.path, "/v2/properties");
}

TEST_F(LodgifyWorkTest, FetchFailureIsAnErrorBoxAndChangesNoBooking) {
    map_property();
    add_imported_booking(store, apt);
    const std::string before = bookings_dump(store);
    tab()->sync_button->click();  // every path answers 404
    ASSERT_TRUE(BackgroundTask::wait_idle(20000));
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].kind, "error");
    EXPECT_TRUE(dialogs::shown()[0].text.startsWith("Prenotazioni Lodgify non disponibili.\n"));
    EXPECT_EQ(newest_log().level, "ERRORE");
    EXPECT_EQ(bookings_dump(store), before);
    EXPECT_EQ(ctx.refreshes, 0);
}

TEST_F(LodgifyWorkTest, DiagnosticsWriteTheFolderOpenItAndSayProbeNOf95) {
    server.answer("/v2/properties", Answer{200, R"([{"id": 1, "name": "Casa"}])"});
    server.answer(FIRST, Answer{200, two_bookings()});
    // The first probe is held until it has been seen.
    server.answer(FIRST, first_probe_query(), Answer{.body = "[]", .held = true});
    tab()->diagnostics_button->click();
    ASSERT_NE(progress(), nullptr);
    EXPECT_EQ(progress()->windowTitle(), "Diagnostica Lodgify");
    EXPECT_TRUE(progress_says(
        "Diagnostica API Lodgify\nProva 1 di 95: /v2/reservations/bookings | storico_10_anni | "
        "start_end"));
    server.release();
    ASSERT_TRUE(BackgroundTask::wait_idle(60000));

    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].kind, "information");
    EXPECT_EQ(dialogs::shown()[0].title, "Diagnostica Lodgify");
    ASSERT_EQ(opened.size(), 1u);
    const fs::path folder = opened[0].toStdString();
    EXPECT_EQ(folder.parent_path(), home.path() / "Desktop");
    EXPECT_TRUE(dialogs::shown()[0].text.contains(opened[0]));
    EXPECT_TRUE(fs::exists(folder / "lodgify_diagnostica.txt"));
    EXPECT_TRUE(fs::exists(folder / "lodgify_bookings_MIGLIORE_RISPOSTA.json"));
    EXPECT_EQ(newest_log().message, "Diagnostica esportata in " + folder.string());
}

TEST_F(LodgifyWorkTest, DiagnosticsCancelledWriteNoReportAndOpenNothing) {
    server.answer("/v2/properties", Answer{200, "[]"});
    server.answer(FIRST, first_probe_query(), Answer{.body = "[]", .held = true});
    tab()->diagnostics_button->click();
    ASSERT_TRUE(progress_says("Prova 1 di 95"));
    progress()->cancel_button->click();
    server.release();
    ASSERT_TRUE(wait_until([] { return BackgroundTask::workers() == 0; }));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs::shown().empty());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(newest_log().message, "Operazione annullata dall'utente.");
    for (const auto& e : fs::directory_iterator(home.path() / "Desktop"))
        EXPECT_FALSE(fs::exists(e.path() / "lodgify_diagnostica.txt"));
}

TEST_F(LodgifyWorkTest, DiagnosticsWithoutKeyEndInTheErrorBox) {
    tab()->lod_key->setText("");
    tab()->diagnostics_button->click();
    ASSERT_TRUE(BackgroundTask::wait_idle(10000));
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].kind, "error");
    EXPECT_EQ(dialogs::shown()[0].title, "Diagnostica Lodgify");
    EXPECT_TRUE(dialogs::shown()[0].text.startsWith("Nessun endpoint Lodgify ha risposto."));
    EXPECT_TRUE(newest_log().message.starts_with("Diagnostica API: "));
    EXPECT_TRUE(opened.empty());
}

TEST_F(LodgifyWorkTest, ADestroyedTabDropsTheResultThatComesLater) {
    map_property();
    server.answer(FIRST, Answer{.body = two_bookings(), .held = true});
    tab()->sync_button->click();
    ASSERT_TRUE(progress_says("pagina 1"));
    tab_.reset();
    EXPECT_EQ(BackgroundTask::running(), 0);
    server.release();
    ASSERT_TRUE(wait_until([] { return BackgroundTask::workers() == 0; }));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(store.all("SELECT id FROM bookings").empty());
    EXPECT_TRUE(dialogs::shown().empty());
}

TEST(LodgifyProgressTexts, SayPathPageAndProbe) {
    EXPECT_EQ(lodgify_sync_progress("/v1/bookings", 3),
              "Sincronizzazione prenotazioni Lodgify\nPercorso /v1/bookings, pagina 3");
    EXPECT_EQ(lodgify_auto_sync_progress("/v1/bookings", 3),
              "Sincronizzazione automatica Lodgify: /v1/bookings, pagina 3");
    EXPECT_EQ(lodgify_probe_progress(7, 95, "/bookings | senza_date | none"),
              "Diagnostica API Lodgify\nProva 7 di 95: /bookings | senza_date | none");
}

// The start-up run in the window: from the stored row, quiet, its progress in
// the status bar.
class LodgifyStartupTest : public ::testing::Test {
  protected:
    test::FixedClock fixed_clock;
    test::TempDir dir;
    test::TempDir config;
    test::ScopedEnv env{"XDG_CONFIG_HOME", config.path().string()};
    FakeServer server;
    std::unique_ptr<Store> store = std::make_unique<Store>(dir / "rr.db");
    std::unique_ptr<QMainWindow> window;
    App* app = nullptr;

    int start_up_delay = 0;

    // The quiet run starts at the first turn of the event loop.
    void SetUp() override {
        dialogs::clear_shown();
        start_up_delay = App::set_start_up_delay(0);
    }
    void TearDown() override {
        window.reset();
        wait_until([] { return BackgroundTask::workers() == 0; });
        App::set_start_up_delay(start_up_delay);
    }
    void configure(bool auto_sync, const std::string& key = "k-123") {
        LodgifyFields f;
        f.key = key;
        f.base = server.base();
        f.auto_sync = auto_sync;
        lodgify_save_config(*store, f, true);
        store->run("INSERT INTO properties (name) VALUES ('Casa Blu')");
        std::int64_t apt = store->last_insert_id();
        store->run("INSERT INTO lodgify_properties (lodgify_id, name) VALUES ('1001', 'Blu')");
        store->run("INSERT INTO lodgify_property_mapping VALUES (?, '1001', 'Blu')", {apt});
    }
    void open_window() {
        window = std::make_unique<QMainWindow>();
        app = new App(*store, window.get());
        window->show();
    }
};

TEST_F(LodgifyStartupTest, RunsQuietlyAfterStartWithItsProgressInTheStatusBar) {
    configure(true);
    server.answer(FIRST, Answer{.body = two_bookings(), .held = true});
    open_window();
    EXPECT_TRUE(server.requests().empty());  // not before the timer
    QStatusBar* bar = window->statusBar();
    ASSERT_TRUE(wait_until(
        [&] { return bar->currentMessage().startsWith("Sincronizzazione automatica Lodgify: "); }));
    EXPECT_EQ(bar->currentMessage(),
              "Sincronizzazione automatica Lodgify: /v2/reservations/bookings, pagina 1");
    // No dialog: the window stays usable.
    ASSERT_NE(BackgroundTask::newest(), nullptr);
    EXPECT_EQ(BackgroundTask::newest()->dialog(), nullptr);
    server.release();

    ASSERT_TRUE(BackgroundTask::wait_idle(10000));
    EXPECT_TRUE(bar->currentMessage().isEmpty());
    EXPECT_TRUE(dialogs::shown().empty());
    EXPECT_EQ(store->all("SELECT id FROM bookings").size(), 2u);
    auto log = lodgify_log_entries(*store, 1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].level, "OK");
    EXPECT_TRUE(log[0].message.starts_with("Sincronizzazione /v2/reservations/bookings: 2 nuove"));
}

// The start-up run can be stopped from the status bar: "Annulla" beside its
// progress ends the request under way.
TEST_F(LodgifyStartupTest, AnnullaInTheStatusBarStopsTheStartUpRun) {
    configure(true);
    server.answer(FIRST, Answer{.body = two_bookings(), .held = true});
    open_window();
    QStatusBar* bar = window->statusBar();
    ASSERT_TRUE(wait_until([&] { return server.held() > 0; }));
    BackgroundTask* t = BackgroundTask::newest();
    ASSERT_NE(t, nullptr);
    QPointer<QPushButton> cancel = t->bar_cancel();
    ASSERT_FALSE(cancel.isNull());
    EXPECT_EQ(cancel->text(), "Annulla");
    EXPECT_EQ(cancel->parentWidget(), bar);
    EXPECT_TRUE(cancel->isVisible());
    // A picture of the status bar for a person to look at, when asked for.
    if (const QByteArray out = qgetenv("RR_SCREENSHOT_DIR"); !out.isEmpty()) {
        for (QSize size : {QSize(1380, 860), QSize(1150, 720)}) {
            window->resize(size);
            ASSERT_TRUE(wait_until([&] { return window->size() == size; }));
            QCoreApplication::processEvents();
            window->grab().save(QString::fromUtf8(out) +
                                QStringLiteral("/startup_annulla_%1.png").arg(size.width()));
        }
    }
    cancel->click();
    ASSERT_TRUE(BackgroundTask::wait_idle(5000));
    EXPECT_TRUE(cancel->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(cancel.isNull());
    EXPECT_TRUE(bar->currentMessage().isEmpty());
    EXPECT_TRUE(store->all("SELECT id FROM bookings").empty());
    EXPECT_TRUE(dialogs::shown().empty());
}

TEST_F(LodgifyStartupTest, QuietFailureGoesToTheLogOnly) {
    configure(true);  // every booking path answers 404
    open_window();
    ASSERT_TRUE(wait_until([&] { return BackgroundTask::running() > 0; }));
    ASSERT_TRUE(BackgroundTask::wait_idle(20000));
    EXPECT_TRUE(dialogs::shown().empty());
    auto log = lodgify_log_entries(*store, 1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].level, "ERRORE");
    EXPECT_TRUE(log[0].message.starts_with("Prenotazioni Lodgify non disponibili."));
}

TEST_F(LodgifyStartupTest, NothingHappensWhenSwitchedOffOrWithoutKey) {
    for (auto [auto_sync, key] : {std::pair{false, "k-123"}, std::pair{true, "  "}}) {
        SCOPED_TRACE(key);
        store->run("DELETE FROM lodgify_property_mapping");
        store->run("DELETE FROM lodgify_properties");
        store->run("DELETE FROM properties");
        configure(auto_sync, key);
        open_window();
        app->lodgify_auto_sync();
        EXPECT_EQ(BackgroundTask::running(), 0);
        EXPECT_TRUE(server.requests().empty());
        EXPECT_TRUE(lodgify_log_entries(*store).empty());
        window.reset();
    }
}

}  // namespace
}  // namespace rr

namespace rr {
namespace {

// Pictures for a person to look at, only when RR_SCREENSHOT_DIR names a
// folder (under a real display server such as Xvfb): the Lodgify page with
// the progress dialog over it, and the window of the locally deleted
// bookings.
TEST(LodgifyWorkScreenshots, ProgressDialogOverThePageAndTheIgnoredWindow) {
    const test::FixedClock fixed_clock;
    const QByteArray out = qgetenv("RR_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "RR_SCREENSHOT_DIR not set";
    test::TempDir dir;
    test::ScopedEnv env("XDG_CONFIG_HOME", (dir / "config").string());
    FakeServer server;
    server.answer(FIRST, Answer{.body = two_bookings(), .held = true});
    Store s(dir / "rr.db");
    std::vector<Params> props, ignored;
    for (int i = 0; i < 6; ++i)
        props.push_back({1001 + i, "Appartamento Panoramico " + std::to_string(i)});
    s.run_many("INSERT INTO properties (id, name) VALUES (?, ?)", props);
    s.run("INSERT INTO lodgify_properties (lodgify_id, name) VALUES ('1001', 'Panoramic One')");
    s.run("INSERT INTO lodgify_property_mapping VALUES (1001, '1001', 'Panoramic One')");
    for (int i = 0; i < 14; ++i)
        ignored.push_back({std::to_string(48010000 + i), 1001 + i % 7,
                           "Ospite Con Un Nome Lungo " + std::to_string(i),
                           "2030-0" + std::to_string(1 + i % 9) + "-10",
                           "2030-0" + std::to_string(1 + i % 9) + "-14",
                           i % 2 ? "Booking" : "Airbnb", 1234.5 * (i + 1),
                           "2025-03-" + std::to_string(10 + i) + "T14:05:09.123456"});
    s.run_many(
        "INSERT INTO lodgify_ignored_bookings (external_id, property_id, guest, checkin, "
        "checkout, platform, gross, ignored_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        ignored);

    QMainWindow window;
    auto* app = new App(s, &window);
    auto* tab = app->tab<LodgifyTab>();
    ASSERT_NE(tab, nullptr);
    tab->lod_key->setText("una-chiave-api-di-prova");
    tab->lod_base->setText(q(server.base()));
    window.move(0, 0);
    window.resize(1380, 860);
    window.show();
    app->nb->setCurrentIndex(app->nb->indexOf(app->tchannels));
    app->channels_nb->setCurrentIndex(0);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();

    const QString folder = QString::fromUtf8(out);
    auto screen = [&](const QString& name) {
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        EXPECT_TRUE(shot.save(folder + "/" + name)) << name.toStdString();
    };

    tab->sync_button->click();
    ASSERT_TRUE(wait_until([] {
        auto* t = BackgroundTask::newest();
        return t && t->dialog() && t->dialog()->text().contains("pagina 1");
    }));
    screen("lodgify_progress_dialog.png");
    BackgroundTask::newest()->dialog()->cancel_button->click();

    tab->ignored_button->click();
    IgnoredBookingsWindow* w = tab->ignored_window();
    ASSERT_NE(w, nullptr);
    w->move(120, 140);
    w->select_ids({"48010003", "48010005"});
    screen("ignored_window.png");
    EXPECT_TRUE(w->grab().save(folder + "/ignored_window_only.png"));
    window.close();
}

}  // namespace
}  // namespace rr
