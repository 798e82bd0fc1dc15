// The "Altri Channel Manager" page: the provider's fields, the masked
// credentials, the operations with their requests on a worker thread and
// "Annulla", the associations, the file imports and the log view; then the
// quiet start-up run of the main window.
#include "ui/pages/channel_manager_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <filesystem>
#include <fstream>

#include "app/app.h"
#include "channels/bookings.h"
#include "channels/properties.h"
#include "files/file_import.h"
#include "files/ical_import.h"
#include "lodgify/properties.h"
#include "lodgify/sync.h"
#include "net/fake_server.h"
#include "sources/service_fakes.h"
#include "support/fixed_clock.h"
#include "support/store_files.h"
#include "tab_fixture.h"
#include "ui/frame/background_task.h"

namespace rr {
namespace {

namespace fs = std::filesystem;
using test::Answer;
using test::FakeServer;

QString q(const std::string& s) { return QString::fromStdString(s); }

bool wait_until(const std::function<bool()>& cond, int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!cond() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return cond();
}

void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// One reservation of the remote apartment 11.
constexpr const char* ONE_BOOKING = R"([{"id": "B1", "apartment": {"id": 11},
    "arrival": "2030-05-01", "departure": "2030-05-04", "guestName": "Mario Rossi",
    "channel": {"name": "Airbnb"}, "price": 300, "status": "confirmed"}])";

// The log's entries as lines, newest first.
QStringList log_lines_of(ChannelManagerTab* t) {
    QStringList out;
    for (const SourceLogEntry& e : t->log_model()->rows()) out << q(channel_log_line(e));
    return out;
}
QString log_text(ChannelManagerTab* t) { return log_lines_of(t).join('\n'); }

class ChannelTabTest : public test::TabFixture {
  protected:
    test::TempDir keys;
    CredentialVault vault{keys / "credentials.key"};
    FakeServer server;
    std::unique_ptr<ChannelManagerTab> tab_;

    ~ChannelTabTest() override {
        tab_.reset();
        wait_until([] { return BackgroundTask::workers() == 0; });
    }

    std::string base() const { return server.base() + "/api"; }

    ChannelManagerTab* tab() {
        if (!tab_) tab_ = std::make_unique<ChannelManagerTab>(ctx, nullptr, vault);
        return tab_.get();
    }
    // The fields of the open page pointing at the fake server.
    void type_fields(const std::string& key = "k-123") {
        tab()->ch_key->setText(q(key));
        tab()->ch_base->setText(q(base()));
    }
    void store_fields(const std::string& provider, const std::string& key, bool auto_sync = false) {
        ChannelFields f;
        f.provider = provider;
        f.key = key;
        f.base = base();
        f.auto_sync = auto_sync;
        channel_save_config(store, f, true, vault);
    }
    // Casa Blu mapped to the remote apartment 11 of Smoobu.
    std::int64_t map_property() {
        std::int64_t apt = insert_property("Casa Blu");
        ChannelPropertyPage page;
        page.records = json_parse(R"([{"id": 11, "name": "Blu"}])");
        page.path = "/apartments";
        channel_store_properties(store, "Smoobu", page);
        SourceRemoteValues values = {{"Blu  [ID 11]", "11"}};
        channel_save_mapping(store, "Smoobu", "Casa Blu", values, "Blu  [ID 11]");
        store.run("DELETE FROM channel_sync_log");
        return apt;
    }
    QStringList log_lines() { return log_lines_of(tab()); }
    const dialogs::Shown& last_shown() {
        static dialogs::Shown none;
        return dialogs::shown().empty() ? none : dialogs::shown().back();
    }
    SourceLogEntry newest_log(const std::string& provider = "Smoobu") {
        auto rows = channel_log_entries(store, provider, 1);
        return rows.empty() ? SourceLogEntry{} : rows.front();
    }
    std::string db_bytes() {
        std::string all = test::read_bytes(store.file());
        for (const char* ext : {"-wal", "-shm", "-journal"})
            all += test::read_bytes(store.file().string() + ext);
        return all;
    }
};

TEST_F(ChannelTabTest, ProviderSwitchReloadsStoredFieldsAndDropsUnsavedEdits) {
    ChannelFields smoobu;
    smoobu.provider = "Smoobu";
    smoobu.key = "smoo-key";
    smoobu.secret = "smoo-secret";
    smoobu.account = "acc-7";
    smoobu.base = "https://smoobu.example/api";
    smoobu.auto_sync = true;
    channel_save_config(store, smoobu, true, vault);

    ChannelManagerTab* t = tab();
    EXPECT_EQ(t->provider(), "Smoobu");
    EXPECT_EQ(t->fields(), smoobu);
    QStringList providers;
    for (int i = 0; i < t->ch_provider_cb->count(); ++i)
        providers << t->ch_provider_cb->itemText(i);
    EXPECT_EQ(providers, QStringList({"Smoobu", "Beds24", "Guesty", "Hostaway", "Octorate"}));

    t->ch_key->setText("edited-not-saved");
    t->ch_provider_cb->setCurrentText("Beds24");
    // Its stored row (the shipped defaults), nothing of Smoobu's carried over.
    const ChannelFields empty = channel_stored_fields(store, "Beds24", vault);
    EXPECT_TRUE(empty.key.empty());
    EXPECT_TRUE(empty.account.empty());
    EXPECT_EQ(t->fields(), empty);
    t->ch_account->setText("typed for Beds24");
    t->ch_provider_cb->setCurrentText("Smoobu");
    EXPECT_EQ(t->fields(), smoobu);
    t->ch_provider_cb->setCurrentText("Beds24");
    EXPECT_EQ(t->fields(), empty);
    EXPECT_TRUE(dialogs::shown().empty());
}

TEST_F(ChannelTabTest, SavedCredentialsAreMaskedAndNeverInClearText) {
    const std::string key = "KEY-sEgReTa-9876";
    const std::string secret = "SECRET-nascosto-5432";
    ChannelManagerTab* t = tab();
    EXPECT_EQ(t->ch_key->echoMode(), QLineEdit::Password);
    EXPECT_EQ(t->ch_secret->echoMode(), QLineEdit::Password);
    EXPECT_EQ(t->ch_account->echoMode(), QLineEdit::Normal);
    for (QLineEdit* e : {t->ch_key, t->ch_secret}) {
        e->setText("abc");
        EXPECT_EQ(e->displayText(), "***");
    }
    // Beds24: for Guesty a filled secret is a client secret, exchanged for
    // a token (tests/sources/token_test.cpp).
    t->ch_provider_cb->setCurrentText("Beds24");
    t->ch_key->setText(q(key));
    t->ch_secret->setText(q(secret));
    t->ch_account->setText("  cl-1 ");
    t->ch_base->setText(q(base()));
    t->save_config_button->click();
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(last_shown().kind, "information");
    EXPECT_EQ(last_shown().title, "Channel Manager");
    EXPECT_EQ(last_shown().text, "Configurazione Beds24 salvata");

    // A failing test logs and shows the answer: the server echoes the key.
    server.answer("/api/properties", Answer{401, "bad token " + key + " / " + secret});
    t->test_button->click();
    ASSERT_TRUE(BackgroundTask::wait_idle(10000));
    ASSERT_EQ(last_shown().kind, "error");
    EXPECT_TRUE(last_shown().text.contains("HTTP 401")) << last_shown().text.toStdString();

    for (const dialogs::Shown& s : dialogs::shown()) {
        EXPECT_FALSE(s.text.contains(q(key)));
        EXPECT_FALSE(s.text.contains(q(secret)));
    }
    EXPECT_FALSE(log_text(t).contains(q(key)));
    EXPECT_FALSE(log_text(t).contains(q(secret)));
    std::string bytes = db_bytes();
    EXPECT_EQ(bytes.find(key), std::string::npos);
    EXPECT_EQ(bytes.find(secret), std::string::npos);

    // Read back on the next start.
    tab_.reset();
    t = tab();
    t->ch_provider_cb->setCurrentText("Beds24");
    EXPECT_EQ(t->ch_key->text(), q(key));
    EXPECT_EQ(t->ch_secret->text(), q(secret));
    EXPECT_EQ(t->ch_account->text(), "cl-1");
}

TEST_F(ChannelTabTest, TestConnectionUsesAndStoresTheTypedKey) {
    server.answer("/api/apartments", Answer{200, R"({"apartments": []})"});
    type_fields("typed-key");
    tab()->test_button->click();
    ASSERT_TRUE(BackgroundTask::wait_idle(10000));
    EXPECT_EQ(last_shown().kind, "information");
    EXPECT_EQ(last_shown().title, "Channel Manager");
    EXPECT_TRUE(last_shown().text.startsWith("Connessione Smoobu riuscita.\nEndpoint: "))
        << last_shown().text.toStdString();
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].header("api-key"), "typed-key");
    EXPECT_EQ(channel_stored_fields(store, "Smoobu", vault).key, "typed-key");
    ASSERT_FALSE(log_lines().isEmpty());
    EXPECT_TRUE(log_lines().front().contains("] OK: Connessione riuscita tramite "));
}

// The page's test and property import obtain the access token from the
// client id and secret, keep it protected, and share it with each other.
TEST_F(ChannelTabTest, TestAndPropertyImportObtainAndKeepTheAccessToken) {
    test::HostawayFake hostaway;
    hostaway.require_token("12345", "client-secret");
    hostaway.set_properties({{"40160", "Casa al mare"}, {"40161", "Casa in collina"}});
    ChannelManagerTab* t = tab();
    t->ch_provider_cb->setCurrentText("Hostaway");
    t->ch_key->setText("12345");
    t->ch_secret->setText("client-secret");
    t->ch_base->setText(q(hostaway.base()));
    t->test_button->click();
    ASSERT_TRUE(BackgroundTask::wait_idle(10000));
    EXPECT_EQ(last_shown().kind, "information") << last_shown().text.toStdString();
    EXPECT_TRUE(last_shown().text.startsWith("Connessione Hostaway riuscita."));
    EXPECT_EQ(hostaway.tokens_issued(), 1);
    std::string kept =
        store.one("SELECT access_token FROM channel_integrations WHERE provider = 'Hostaway'")
            ->at(0)
            .text();
    EXPECT_TRUE(CredentialVault::is_protected(kept));

    t->import_button->click();
    ASSERT_TRUE(BackgroundTask::wait_idle(10000));
    EXPECT_EQ(last_shown().text, "Immobili Hostaway trovati: 2");
    EXPECT_EQ(hostaway.tokens_issued(), 1);  // the kept one served
    for (const auto& r : hostaway.requests()) EXPECT_EQ(r.header("x-api-secret"), "");
}

TEST_F(ChannelTabTest, TestConnectionFailuresShowTheErrorBoxAndLog) {
    struct Case {
        const char* key;
        const char* expected;  // a line of the box
    } cases[] = {
        {"", "/apartments: Inserisci le credenziali API per Smoobu"},
        {"k-1", "/apartments: HTTP 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        dialogs::clear_shown();
        type_fields(c.key);
        tab()->test_button->click();
        ASSERT_TRUE(BackgroundTask::wait_idle(10000));
        ASSERT_EQ(dialogs::shown().size(), 1u);
        EXPECT_EQ(last_shown().kind, "error");
        EXPECT_EQ(last_shown().title, "Channel Manager");
        EXPECT_TRUE(last_shown().text.startsWith("Nessun endpoint disponibile.\n"));
        EXPECT_TRUE(last_shown().text.contains(c.expected)) << last_shown().text.toStdString();
        EXPECT_EQ(newest_log().level, "ERRORE");
        EXPECT_TRUE(log_lines().front().contains("] ERRORE: Nessun endpoint disponibile."));
        EXPECT_TRUE(tab()->test_button->isEnabled());
    }
}

TEST_F(ChannelTabTest, PropertyImportThenMappingWithDuplicateRefusalAndRemoval) {
    insert_property("Casa Blu");
    insert_property("Casa Verde");
    server.answer("/api/apartments", Answer{200, R"({"apartments": [{"id": 12, "name": "Verde"},
                                                 {"id": 11, "name": "Blu"}, {"name": "x"}]})"});
    ChannelManagerTab* t = tab();
    type_fields();
    t->import_button->click();
    ASSERT_TRUE(BackgroundTask::wait_idle(10000));
    EXPECT_EQ(last_shown().kind, "information");
    EXPECT_EQ(last_shown().text, "Immobili Smoobu trovati: 3");
    QStringList remote;
    for (int i = 0; i < t->ch_remote_cb->count(); ++i) remote << t->ch_remote_cb->itemText(i);
    EXPECT_EQ(remote, QStringList({"Blu  [ID 11]", "Verde  [ID 12]"}));
    EXPECT_EQ(t->remote_values().at("Verde  [ID 12]"), "12");
    EXPECT_EQ(t->ch_local_cb->count(), 2);

    t->ch_local_cb->setCurrentText("Casa Blu");
    t->ch_remote_cb->setCurrentText("Blu  [ID 11]");
    t->save_mapping_button->click();
    ASSERT_EQ(t->mapping_model()->rowCount(), 1);
    EXPECT_EQ(t->mapping_model()->rows()[0], (SourceMappingRow{"Casa Blu", "11", "Blu"}));

    dialogs::clear_shown();
    t->ch_local_cb->setCurrentText("Casa Verde");
    t->save_mapping_button->click();  // the same remote apartment
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(last_shown().kind, "error");
    EXPECT_EQ(last_shown().text, "Questo immobile remoto è già associato.");
    EXPECT_EQ(t->mapping_model()->rowCount(), 1);
    // The choices stay as they were.
    EXPECT_EQ(t->ch_local_cb->currentText(), "Casa Verde");
    EXPECT_EQ(t->ch_remote_cb->currentText(), "Blu  [ID 11]");

    // Another provider has its own lists.
    t->ch_provider_cb->setCurrentText("Beds24");
    EXPECT_TRUE(t->remote_values().empty());
    EXPECT_EQ(t->mapping_model()->rowCount(), 0);
    t->ch_provider_cb->setCurrentText("Smoobu");

    dialogs::clear_shown();
    t->ch_local_cb->setCurrentText("Casa Blu");
    t->remove_mapping_button->click();
    EXPECT_EQ(t->mapping_model()->rowCount(), 0);
    EXPECT_TRUE(dialogs::shown().empty());
}

TEST_F(ChannelTabTest, SyncWritesBookingsAndRefreshesTheWindow) {
    std::int64_t apt = map_property();
    server.answer("/api/reservations", Answer{.body = ONE_BOOKING, .held = true});
    ChannelManagerTab* t = tab();
    type_fields();
    int refreshes = ctx.refreshes;
    t->sync_button->click();
    ASSERT_NE(BackgroundTask::newest(), nullptr);
    ASSERT_NE(BackgroundTask::newest()->dialog(), nullptr);
    EXPECT_FALSE(t->sync_button->isEnabled());
    ASSERT_TRUE(wait_until([&] { return server.held() > 0; }));
    EXPECT_FALSE(t->sync_button->isEnabled());
    server.release();
    ASSERT_TRUE(BackgroundTask::wait_idle(10000));
    EXPECT_TRUE(t->sync_button->isEnabled());
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(last_shown().kind, "information");
    EXPECT_EQ(last_shown().text, q(channel_sync_text("Smoobu", {1, 0, 0, 0})));
    auto rows = store.all("SELECT property_id, guest, checkin, external_source FROM bookings");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at(0).text(), std::to_string(apt));
    EXPECT_EQ(rows[0].at(1).text(), "Mario Rossi");
    EXPECT_EQ(rows[0].at(3).text(), "Smoobu");
    EXPECT_GT(ctx.refreshes, refreshes);
    EXPECT_TRUE(log_lines().front().contains("] OK: Sync Smoobu: 1 nuove"));
}

TEST_F(ChannelTabTest, SyncWithoutAssociationWarns) {
    insert_property("Casa Blu");
    server.answer("/api/apartments", Answer{200, R"([{"id": 11, "name": "Blu"}])"});
    type_fields();
    tab()->sync_button->click();
    ASSERT_TRUE(BackgroundTask::wait_idle(10000));
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(last_shown().kind, "warning");
    EXPECT_EQ(last_shown().text, "Associa almeno un immobile Smoobu.");
    // The properties were imported first, quietly; no booking was asked for.
    EXPECT_EQ(tab()->ch_remote_cb->count(), 1);
    for (const auto& r : server.requests()) EXPECT_NE(r.path, "/api/reservations");
}

TEST_F(ChannelTabTest, CancelDuringTheRequestLeavesBookingsUntouchedAndLogs) {
    std::int64_t apt = map_property();
    store.run(
        "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross, "
        "external_source, external_id) VALUES (?, 'Airbnb', 'Vecchio', '2030-05-01', "
        "'2030-05-04', 111, 'Smoobu', 'B1')",
        {apt});
    auto before = store.all("SELECT guest, gross FROM bookings");
    // Never answered: only the stop ends the request.
    server.answer("/api/reservations", Answer{.body = ONE_BOOKING, .held = true});
    ChannelManagerTab* t = tab();
    type_fields();
    t->sync_button->click();
    ASSERT_TRUE(wait_until([&] { return server.held() > 0; }));
    ProgressDialog* d = BackgroundTask::newest()->dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->cancel_button->text(), "Annulla");
    QElapsedTimer clock;
    clock.start();
    d->cancel_button->click();
    ASSERT_TRUE(BackgroundTask::wait_idle(1000));
    // The request under way is stopped, not waited for.
    EXPECT_TRUE(wait_until([] { return BackgroundTask::workers() == 0; }, 3000));
    EXPECT_LT(clock.elapsed(), 3500);
    QCoreApplication::processEvents();
    auto after = store.all("SELECT guest, gross FROM bookings");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].at(0).text(), before[0].at(0).text());
    EXPECT_EQ(after[0].at(1).text(), before[0].at(1).text());
    EXPECT_TRUE(dialogs::shown().empty());
    EXPECT_EQ(newest_log(), (SourceLogEntry{newest_log().created_at, "ATTENZIONE",
                                            "Operazione annullata dall'utente."}));
    EXPECT_TRUE(log_lines().front().endsWith("] ATTENZIONE: Operazione annullata dall'utente."));
    EXPECT_TRUE(t->sync_button->isEnabled());
}

TEST_F(ChannelTabTest, CsvImportThroughTheFileDialog) {
    insert_property("Casa Blu");
    fs::path file = dir / "prenotazioni.csv";
    write_file(file,
               "\xEF\xBB\xBFimmobile;checkin;checkout;ospite;lordo\n"
               "Casa Blu;2030-01-01;2030-01-03;Anna;120,50\n"
               "Casa Nessuna;2030-02-01;2030-02-03;Bea;10\n");
    dialogs::queue_file(q(file.string()));
    // The preview first, accepted as it is.
    dialogs::queue_modal([](QDialog& d) { d.accept(); });
    tab()->csv_button->click();
    ASSERT_EQ(dialogs::shown().size(), 3u);
    EXPECT_EQ(dialogs::shown()[0].kind, "open");
    EXPECT_EQ(dialogs::shown()[0].filter, "CSV (*.csv);;Tutti i file (*.*)");
    EXPECT_EQ(dialogs::shown()[1].kind, "dialog");
    EXPECT_EQ(dialogs::shown()[1].title, "Importa CSV");
    EXPECT_EQ(last_shown().kind, "information");
    EXPECT_EQ(last_shown().title, "CSV");
    EXPECT_EQ(last_shown().text, "Prenotazioni importate: 1\nRighe saltate: 1 (senza immobile: 1)");
    auto rows = store.all("SELECT guest, gross = 120.5 FROM bookings");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at(1).text(), "1");
    EXPECT_EQ(ctx.refreshes, 1);  // once, after the import

    // Cancelled dialog: nothing, and nothing to redraw.
    dialogs::clear_shown();
    tab()->csv_button->click();
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].kind, "open");
    EXPECT_EQ(ctx.refreshes, 1);
}

TEST_F(ChannelTabTest, CsvFileThatCannotBeReadGivesTheCsvErrorBoxWithTheReason) {
    insert_property("Casa Blu");
    fs::path file = dir / "rotto.csv";
    write_file(file, std::string("immobile;checkin;checkout\nCasa Blu;2030-01-01;\0\n", 48));
    dialogs::queue_file(q(file.string()));
    tab()->csv_button->click();
    EXPECT_EQ(last_shown().kind, "error");
    EXPECT_EQ(last_shown().title, "CSV");
    FileImportResult direct = channel_import_csv(store, file);
    EXPECT_EQ(last_shown().text, q(direct.notice.text));
    EXPECT_FALSE(last_shown().text.isEmpty());
    EXPECT_TRUE(store.all("SELECT id FROM bookings").empty());
}

TEST_F(ChannelTabTest, IcalImportIntoTheChosenApartment) {
    insert_property("Casa Blu");
    std::int64_t verde = insert_property("Casa Verde");
    fs::path file = dir / "cal.ics";
    write_file(file,
               "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:ev-1\r\nDTSTART;VALUE=DATE:20300707\r\n"
               "DTEND;VALUE=DATE:20300710\r\nSUMMARY:Ospite\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    dialogs::queue_file(q(file.string()));
    tab()->ical_button->click();
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].filter, "Calendario iCal (*.ics);;Tutti i file (*.*)");
    IcalImportWindow* w = tab()->ical_window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Importa iCal");
    EXPECT_EQ(w->apartment->currentText(), "Casa Blu");  // preset to the first
    w->apartment->setCurrentText("Casa Verde");
    w->import_button->click();
    EXPECT_EQ(last_shown().kind, "information");
    EXPECT_EQ(last_shown().title, "iCal");
    EXPECT_EQ(last_shown().text, "Eventi importati: 1");
    auto rows = store.all("SELECT property_id, checkin, checkout FROM bookings");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at(0).text(), std::to_string(verde));
    EXPECT_EQ(rows[0].at(1).text(), "2030-07-07");
    EXPECT_EQ(rows[0].at(2).text(), "2030-07-10");
    EXPECT_TRUE(wait_until([&] { return tab()->ical_window() == nullptr; }));
}

TEST_F(ChannelTabTest, IcalWithoutApartmentsWarns) {
    fs::path file = dir / "cal.ics";
    write_file(file, "BEGIN:VCALENDAR\nEND:VCALENDAR\n");
    dialogs::queue_file(q(file.string()));
    tab()->ical_button->click();
    EXPECT_EQ(last_shown().kind, "warning");
    EXPECT_EQ(last_shown().title, "iCal");
    EXPECT_EQ(last_shown().text, "Crea prima almeno un immobile.");
    EXPECT_EQ(tab()->ical_window(), nullptr);
}

TEST_F(ChannelTabTest, LogViewShowsTheNewest80EntriesOfTheCurrentProviderOnly) {
    for (int i = 0; i < 100; ++i) channel_log(store, "Smoobu", "OK", "voce " + std::to_string(i));
    for (int i = 0; i < 5; ++i) channel_log(store, "Beds24", "ERRORE", "beds " + std::to_string(i));
    ChannelManagerTab* t = tab();
    QStringList lines = log_lines();
    ASSERT_EQ(lines.size(), 80);
    EXPECT_TRUE(lines.front().startsWith("["));
    EXPECT_TRUE(lines.front().endsWith("] OK: voce 99"));
    EXPECT_TRUE(lines.back().endsWith("] OK: voce 20"));
    EXPECT_FALSE(log_text(t).contains("beds"));
    t->ch_provider_cb->setCurrentText("Beds24");
    lines = log_lines();
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines.front().endsWith("] ERRORE: beds 4"));
    EXPECT_EQ(t->ch_log->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// The main window: the ticked providers with a key are synchronised after
// start, without a box.
class ChannelStartupTest : public ::testing::Test {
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

    // The quiet runs start at the first turn of the event loop.
    void SetUp() override {
        dialogs::clear_shown();
        start_up_delay = App::set_start_up_delay(0);
    }
    void TearDown() override {
        window.reset();
        wait_until([] { return BackgroundTask::workers() == 0; });
        App::set_start_up_delay(start_up_delay);
    }
    void configure(const std::string& provider, const std::string& key, bool auto_sync) {
        ChannelFields f;
        f.provider = provider;
        f.key = key;
        f.base = server.base() + "/api";
        f.auto_sync = auto_sync;
        channel_save_config(*store, f, true);
    }
};

TEST_F(ChannelStartupTest, TickedProvidersWithAKeyAreSynchronisedQuietly) {
    configure("Smoobu", "k-1", true);
    configure("Beds24", "  ", true);     // no key
    configure("Guesty", "k-3", false);   // not ticked
    configure("Hostaway", "k-4", true);  // nothing mapped
    store->run("INSERT INTO properties (name) VALUES ('Casa Blu')");
    std::int64_t apt = store->last_insert_id();
    ChannelPropertyPage page;
    page.records = json_parse(R"([{"id": 11, "name": "Blu"}])");
    channel_store_properties(*store, "Smoobu", page);
    channel_store_properties(*store, "Hostaway", page);
    channel_save_mapping(*store, "Smoobu", "Casa Blu", {{"Blu  [ID 11]", "11"}}, "Blu  [ID 11]");
    store->run("DELETE FROM channel_sync_log");
    server.answer("/api/reservations", Answer{.body = ONE_BOOKING, .held = true});

    window = std::make_unique<QMainWindow>();
    app = new App(*store, window.get());
    window->show();
    EXPECT_TRUE(server.requests().empty());  // not before the timer
    QStatusBar* bar = window->statusBar();
    ASSERT_TRUE(wait_until(
        [&] { return bar->currentMessage().startsWith("Sincronizzazione automatica Smoobu"); }));
    ASSERT_NE(BackgroundTask::newest(), nullptr);
    EXPECT_EQ(BackgroundTask::newest()->dialog(), nullptr);
    server.release();
    ASSERT_TRUE(wait_until([&] {
        return !channel_log_entries(*store, "Hostaway", 1).empty() &&
               BackgroundTask::running() == 0;
    }));
    EXPECT_TRUE(dialogs::shown().empty());
    auto rows = store->all("SELECT property_id FROM bookings");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at(0).text(), std::to_string(apt));
    EXPECT_EQ(channel_log_entries(*store, "Smoobu", 1).front().level, "OK");
    auto hostaway = channel_log_entries(*store, "Hostaway", 5);
    ASSERT_EQ(hostaway.size(), 1u);
    EXPECT_EQ(hostaway[0].level, "ATTENZIONE");
    EXPECT_EQ(hostaway[0].message, "Associa almeno un immobile Hostaway.");
    EXPECT_TRUE(channel_log_entries(*store, "Beds24").empty());
    EXPECT_TRUE(channel_log_entries(*store, "Guesty").empty());
    for (const auto& r : server.requests()) EXPECT_EQ(r.path, "/api/reservations");
    // The documented list (another shape here), then the older request.
    EXPECT_EQ(server.requests().size(), 2u);
    // The page shows the outcome.
    auto* t = app->tab<ChannelManagerTab>();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(log_text(t).contains("OK: Sync Smoobu: 1 nuove"));
}

TEST_F(ChannelStartupTest, RunsAfterTheLodgifyRunHasEnded) {
    LodgifyFields lod;
    lod.key = "k-lod";
    lod.base = server.base();
    lod.auto_sync = true;
    lodgify_save_config(*store, lod, true);
    store->run("INSERT INTO properties (name) VALUES ('Casa Blu')");
    std::int64_t apt = store->last_insert_id();
    store->run("INSERT INTO lodgify_properties (lodgify_id, name) VALUES ('1001', 'Blu')");
    store->run("INSERT INTO lodgify_property_mapping VALUES (?, '1001', 'Blu')", {apt});
    configure("Smoobu", "k-1", true);
    ChannelPropertyPage page;
    page.records = json_parse(R"([{"id": 11, "name": "Blu"}])");
    channel_store_properties(*store, "Smoobu", page);
    channel_save_mapping(*store, "Smoobu", "Casa Blu", {{"Blu  [ID 11]", "11"}}, "Blu  [ID 11]");
    server.answer("/v2/reservations/bookings", Answer{.body = R"({"items": []})", .held = true});
    server.answer("/api/reservations", Answer{200, ONE_BOOKING});

    window = std::make_unique<QMainWindow>();
    app = new App(*store, window.get());
    window->show();
    // While Lodgify holds its answer, the other provider waits.
    ASSERT_TRUE(wait_until([&] { return server.held() > 0; }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    for (const auto& r : server.requests()) EXPECT_NE(r.path, "/api/reservations");
    EXPECT_TRUE(lodgify_log_entries(*store, 1).empty());
    server.release();
    ASSERT_TRUE(wait_until([&] {
        for (const auto& r : server.requests())
            if (r.path == "/api/reservations") return true;
        return false;
    }));
    // By the time the other provider is asked, the Lodgify run has ended.
    EXPECT_FALSE(lodgify_log_entries(*store, 1).empty());
    ASSERT_TRUE(wait_until([&] {
        return store->all("SELECT id FROM bookings WHERE external_source = 'Smoobu'").size() == 1 &&
               BackgroundTask::running() == 0;
    }));
    EXPECT_TRUE(dialogs::shown().empty());
    auto reqs = server.requests();
    ASSERT_FALSE(reqs.empty());
    // The Lodgify requests first, the other provider's last (its documented
    // list, then the older request).
    ASSERT_GE(reqs.size(), 2u);
    EXPECT_EQ(reqs.back().path, "/api/reservations");
    EXPECT_EQ(reqs[reqs.size() - 2].path, "/api/reservations");
    for (std::size_t i = 0; i + 2 < reqs.size(); ++i) EXPECT_NE(reqs[i].path, "/api/reservations");
}

TEST_F(ChannelStartupTest, QuietFailureGoesToTheLogOnly) {
    configure("Smoobu", "k-1", true);  // every path answers 404
    window = std::make_unique<QMainWindow>();
    app = new App(*store, window.get());
    window->show();
    ASSERT_TRUE(wait_until([&] { return !channel_log_entries(*store, "Smoobu", 1).empty(); }));
    ASSERT_TRUE(BackgroundTask::wait_idle(10000));
    EXPECT_TRUE(dialogs::shown().empty());
    auto log = channel_log_entries(*store, "Smoobu", 5);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().level, "ERRORE");  // the property import
}

}  // namespace
}  // namespace rr
