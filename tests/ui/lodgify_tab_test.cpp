#include "ui/pages/lodgify_tab.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableView>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app_fixture.h"
#include "model/calc.h"
#include "net/fake_server.h"
#include "store/lodgify_tables.h"
#include "tab_fixture.h"
#include "ui/frame/background_task.h"

namespace rr {
namespace {

using test::Answer;
using test::FakeServer;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Presses a button whose requests run on a worker thread, and waits until
// its outcome is back on the interface thread.
void press(QPushButton* b) {
    b->click();
    ASSERT_TRUE(BackgroundTask::wait_idle(20000));
}

// The choices that the drop-down list offers.
QStringList choices(QComboBox* cb) {
    QStringList out;
    auto* view = qobject_cast<QListView*>(cb->view());
    for (int i = 0; i < cb->count(); ++i)
        if (!view || !view->isRowHidden(i)) out << cb->itemText(i);
    return out;
}

void choose(QComboBox* cb, const QString& text) {
    int i = cb->findText(text, Qt::MatchExactly);
    ASSERT_GE(i, 0) << text.toStdString();
    cb->setCurrentIndex(i);
}

class LodgifyTabTest : public test::TabFixture {
  protected:
    test::TempDir keys;
    CredentialVault vault{keys / "credentials.key"};
    FakeServer server;
    std::unique_ptr<LodgifyTab> tab_;

    LodgifyTab* tab() {
        if (!tab_) tab_ = std::make_unique<LodgifyTab>(ctx, nullptr, vault);
        return tab_.get();
    }
    // The fields aimed at the fake server.
    void connect_to_server(const std::string& key = "k-123") {
        tab()->lod_key->setText(q(key));
        tab()->lod_base->setText(q(server.base()));
    }
    void expect_only_shown(const char* kind, const std::string& text) {
        ASSERT_EQ(dialogs::shown().size(), 1u) << text;
        EXPECT_EQ(dialogs::shown()[0].kind, kind);
        EXPECT_EQ(dialogs::shown()[0].title, "Lodgify");
        EXPECT_EQ(dialogs::shown()[0].text, q(text));
        dialogs::clear_shown();
    }
    // The newest entry of the log view.
    SourceLogEntry newest_shown() {
        const auto& rows = tab()->log_model()->rows();
        return rows.empty() ? SourceLogEntry{} : rows.front();
    }
    void add_lodgify_property(const std::string& id, const std::string& name) {
        store.run(
            "INSERT INTO lodgify_properties (lodgify_id, name, raw_json, updated_at) "
            "VALUES (?, ?, '{}', '')",
            {id, name});
    }
    std::vector<SourceMappingRow> mappings_shown() { return tab()->mapping_model()->rows(); }
};

TEST_F(LodgifyTabTest, FieldsStartAtTheDefaultsTheKeyIsMaskedAndASavedConfigurationComesBack) {
    LodgifyFields start = tab()->fields();
    EXPECT_EQ(start, (LodgifyFields{"", "https://api.lodgify.com", "3650", "730", false}));
    EXPECT_EQ(tab()->title(), "Lodgify");

    tab()->lod_key->setText("abc-key");
    EXPECT_EQ(tab()->lod_key->displayText(), QString::fromUtf8("●●●●●●●"));
    tab()->lod_base->setText("https://h/api//");
    tab()->lod_past->setText("45,7");
    tab()->lod_future->setText("");
    tab()->lod_auto->setChecked(true);
    tab()->save_config_button->click();
    expect_only_shown("information", "Configurazione salvata");

    LodgifyTab again(ctx, nullptr, vault);
    EXPECT_EQ(again.fields(), (LodgifyFields{"abc-key", "https://h/api", "45", "730", true}));
    EXPECT_TRUE(dialogs::shown().empty());
}

TEST_F(LodgifyTabTest, ConnectionTestShowsTheOutcomeAndLogsIt) {
    const std::string three_404 =
        "Nessun endpoint Lodgify ha risposto.\n/v2/properties: HTTP 404: Not Found\n"
        "/v1/properties: HTTP 404: Not Found\n/properties: HTTP 404: Not Found";
    const std::string no_key =
        "Nessun endpoint Lodgify ha risposto.\n/v2/properties: Inserisci la API Key Lodgify\n"
        "/v1/properties: Inserisci la API Key Lodgify\n/properties: Inserisci la API Key Lodgify";
    struct Case {
        const char* name;
        std::vector<std::string> answering;  // paths that answer 200
        std::string key;
        const char* kind;
        std::string text;
        std::string level;
        std::string logged;
        std::size_t requests;
    } cases[] = {
        {"first path",
         {"/v2/properties"},
         "k-1",
         "information",
         "Connessione riuscita.\nEndpoint: /v2/properties\nRisposta valida ricevuta.",
         "OK",
         "Connessione riuscita tramite /v2/properties.",
         1},
        {"last path",
         {"/properties"},
         "k-1",
         "information",
         "Connessione riuscita.\nEndpoint: /properties\nRisposta valida ricevuta.",
         "OK",
         "Connessione riuscita tramite /properties.",
         3},
        {"none answers", {}, "k-1", "error", three_404, "ERRORE", three_404, 3},
        {"empty key", {"/v2/properties"}, "   ", "error", no_key, "ERRORE", no_key, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer own;
        for (const std::string& p : c.answering) own.answer(p, "limit=1", Answer{200, "[]"});
        tab()->lod_key->setText(q(c.key));
        tab()->lod_base->setText(q(own.base()));
        press(tab()->test_button);
        expect_only_shown(c.kind, c.text);
        EXPECT_EQ(newest_shown(), (SourceLogEntry{newest_shown().created_at, c.level, c.logged}));
        EXPECT_EQ(own.requests().size(), c.requests);
        for (const auto& r : own.requests()) EXPECT_EQ(r.query, "limit=1");
    }

    // Nothing listening: the network layer's reason, per path.
    tab()->lod_key->setText("k-1");
    tab()->lod_base->setText(q("http://127.0.0.1:" + std::to_string(test::closed_port())));
    press(tab()->test_button);
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].kind, "error");
    EXPECT_TRUE(dialogs::shown()[0].text.startsWith(
        "Nessun endpoint Lodgify ha risposto.\n/v2/properties: Connessione non riuscita: "));
    EXPECT_EQ(dialogs::shown()[0].text.count("Connessione non riuscita: "), 3);
}

TEST_F(LodgifyTabTest, ImportStoresTheFirstPageAndOffersEachPropertyByItsLabel) {
    server.answer("/v2/properties", "limit=100&offset=0", Answer{200, R"({"items": [
        {"id": 7, "name": "Casa Mare"},
        {"id": "a9", "title": "Attico"},
        {"name": "Senza id"},
        {"propertyId": 12}
    ]})"});
    connect_to_server();
    press(tab()->import_button);
    expect_only_shown("information", "Immobili Lodgify trovati: 4");
    EXPECT_EQ(choices(tab()->lod_remote),
              QStringList({"Attico  [ID a9]", "Casa Mare  [ID 7]", "Immobile 12  [ID 12]"}));
    EXPECT_EQ(tab()->remote_values().at("Casa Mare  [ID 7]"), "7");
    EXPECT_EQ(newest_shown().message,
              "Importati/aggiornati 4 immobili Lodgify tramite /v2/properties.");
    // The documented list (another shape here), then the older request.
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].query, "limit=100&offset=0");
    // The fields were saved before asking.
    EXPECT_EQ(store.one("SELECT base_url FROM lodgify_settings")->get("base_url").text(),
              server.base());

    // A failed import: the box and the log say why, the stored list stays.
    FakeServer down;
    for (const char* p : {"/v2/properties", "/v1/properties", "/properties"})
        down.answer(p, Answer{500, "giù"});
    tab()->lod_base->setText(q(down.base()));
    press(tab()->import_button);
    const std::string why =
        "Nessun endpoint Lodgify ha risposto.\n/v2/properties: HTTP 500: giù\n"
        "/v1/properties: HTTP 500: giù\n/properties: HTTP 500: giù";
    expect_only_shown("error", why);
    EXPECT_EQ(newest_shown().level, "ERRORE");
    EXPECT_EQ(newest_shown().message, why);
    EXPECT_EQ(choices(tab()->lod_remote).size(), 3);
}

TEST_F(LodgifyTabTest, StaysWhoseListingHasNoApartmentAreListedUnderTheAssociations) {
    tab()->lodgify_refresh_ui();
    EXPECT_FALSE(tab()->lod_unassociated->isVisibleTo(tab()));
    store.run(
        "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross, "
        "external_id, external_source, external_property_id) VALUES (NULL, 'Airbnb', 'Rossi', "
        "'2026-07-01', '2026-07-04', 300, 'L-9', 'Lodgify', '4242')");
    // Another source's stay is that source's to list.
    store.run(
        "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross, "
        "external_id, external_source, external_property_id) VALUES (NULL, 'Airbnb', 'Verdi', "
        "'2026-07-01', '2026-07-04', 300, 'H-9', 'Hostaway', '77')");
    tab()->lodgify_refresh_ui();
    EXPECT_TRUE(tab()->lod_unassociated->isVisibleTo(tab()));
    EXPECT_EQ(tab()->lod_unassociated->toolTip(),
              QString::fromUtf8("Prenotazioni da associare: 1\nRossi 2026-07-01 - 2026-07-04: ") +
                  QString::fromStdString(unassociated_text("4242")));
}

TEST_F(LodgifyTabTest, MappingSaveMoveRefuseAndRemove) {
    insert_property("Casa Blu");
    insert_property("Casa Verde");
    add_lodgify_property("1", "Duplex");
    add_lodgify_property("2", "Duplex");
    add_lodgify_property("5", "Strano  [ID x] nome");
    tab()->lodgify_refresh_ui();
    EXPECT_EQ(choices(tab()->lod_local), QStringList({"Casa Blu", "Casa Verde"}));
    EXPECT_EQ(choices(tab()->lod_remote),
              QStringList({"Duplex  [ID 1]", "Duplex  [ID 2]", "Strano  [ID x] nome  [ID 5]"}));
    EXPECT_EQ(tab()->lod_local->currentText(), "");

    auto map = [&](const char* local, const char* remote) {
        if (*local) choose(tab()->lod_local, local);
        if (*remote) choose(tab()->lod_remote, remote);
        tab()->save_mapping_button->click();
    };
    tab()->save_mapping_button->click();
    expect_only_shown("warning", "Seleziona entrambi gli immobili");

    map("Casa Blu", "Duplex  [ID 1]");
    expect_only_shown("information", "Associazione salvata");
    EXPECT_EQ(mappings_shown(), (std::vector<SourceMappingRow>{{"Casa Blu", "1", "Duplex"}}));
    map("Casa Blu", "Duplex  [ID 1]");  // the same pair again
    expect_only_shown("information", "Associazione salvata");

    map("Casa Verde", "Duplex  [ID 1]");
    expect_only_shown("error", "Questo immobile Lodgify è già associato a un altro appartamento.");
    EXPECT_EQ(mappings_shown(), (std::vector<SourceMappingRow>{{"Casa Blu", "1", "Duplex"}}));

    // Moving Casa Blu frees property 1 for Casa Verde.
    map("Casa Blu", "Duplex  [ID 2]");
    expect_only_shown("information", "Associazione salvata");
    map("Casa Verde", "Duplex  [ID 1]");
    expect_only_shown("information", "Associazione salvata");
    EXPECT_EQ(mappings_shown(), (std::vector<SourceMappingRow>{{"Casa Blu", "2", "Duplex"},
                                                               {"Casa Verde", "1", "Duplex"}}));

    // Only the label's own "  [ID " is cut from the stored name.
    map("Casa Verde", "Strano  [ID x] nome  [ID 5]");
    expect_only_shown("information", "Associazione salvata");
    EXPECT_EQ(mappings_shown()[1], (SourceMappingRow{"Casa Verde", "5", "Strano  [ID x] nome"}));

    // Removing asks nothing and says nothing.
    choose(tab()->lod_local, "Casa Blu");
    tab()->remove_mapping_button->click();
    EXPECT_TRUE(dialogs::shown().empty());
    EXPECT_EQ(mappings_shown(),
              (std::vector<SourceMappingRow>{{"Casa Verde", "5", "Strano  [ID x] nome"}}));
    tab()->lod_local->setCurrentIndex(-1);
    tab()->remove_mapping_button->click();
    expect_only_shown("warning", "Seleziona un immobile Rorora Rovorez");

    // An apartment deleted elsewhere: its name stays chosen but counts as no
    // choice, and its mapping is no longer shown.
    choose(tab()->lod_local, "Casa Verde");
    store.run("DELETE FROM properties WHERE name = 'Casa Verde'");
    ctx.reload();
    tab()->lodgify_refresh_ui();
    EXPECT_EQ(tab()->lod_local->currentText(), "Casa Verde");
    EXPECT_EQ(choices(tab()->lod_local), QStringList({"Casa Blu"}));
    EXPECT_TRUE(mappings_shown().empty());
    choose(tab()->lod_remote, "Duplex  [ID 2]");
    tab()->save_mapping_button->click();
    expect_only_shown("warning", "Seleziona entrambi gli immobili");
}

TEST_F(LodgifyTabTest, ReImportRenamesTheLabelButNotTheMappedName) {
    insert_property("Casa Blu");
    server.answer("/v2/properties", Answer{200, R"([{"id": 3, "name": "Vecchio"}])"});
    connect_to_server();
    press(tab()->import_button);
    choose(tab()->lod_local, "Casa Blu");
    choose(tab()->lod_remote, "Vecchio  [ID 3]");
    tab()->save_mapping_button->click();
    server.answer("/v2/properties", Answer{200, R"([{"id": 3, "name": "Nuovo"}])"});
    press(tab()->import_button);
    EXPECT_EQ(choices(tab()->lod_remote), QStringList({"Nuovo  [ID 3]"}));
    // The old label stays chosen but is no longer offered.
    EXPECT_EQ(tab()->lod_remote->currentText(), "Vecchio  [ID 3]");
    EXPECT_EQ(mappings_shown(), (std::vector<SourceMappingRow>{{"Casa Blu", "3", "Vecchio"}}));
}

TEST_F(LodgifyTabTest, UnreadableStoredKeyWarnsOnceAndStaysStoredUntilASave) {
    LodgifyFields f;
    f.key = "chiave-segreta";
    lodgify_save_config(store, f, true, vault);
    const std::string stored =
        store.one("SELECT api_key FROM lodgify_settings")->get("api_key").text();

    CredentialVault other(keys / "other.key");
    LodgifyTab t(ctx, nullptr, other);
    EXPECT_EQ(t.lod_key->text(), "");
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    expect_only_shown("warning", KEY_UNREADABLE);
    int warnings = 0;
    for (const SourceLogEntry& e : t.log_model()->rows())
        if (e.level == "ATTENZIONE" && e.message == KEY_UNREADABLE) ++warnings;
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(store.one("SELECT api_key FROM lodgify_settings")->get("api_key").text(), stored);

    t.lod_key->setText("nuova");
    t.save_config_button->click();
    expect_only_shown("information", "Configurazione salvata");
    EXPECT_EQ(
        other.unprotect(store.one("SELECT api_key FROM lodgify_settings")->get("api_key").text()),
        "nuova");
}

TEST_F(LodgifyTabTest, LogViewShowsTheNewestHundredOnOneLineEach) {
    for (int i = 0; i < 130; ++i)
        lodgify_log(store, i % 2 ? "OK" : "ERRORE", "voce " + std::to_string(i));
    lodgify_log(store, "ERRORE", "prima riga\nseconda riga");
    tab()->lodgify_refresh_logs();
    SourceLogModel* m = tab()->log_model();
    ASSERT_EQ(m->rowCount(), 100);
    EXPECT_EQ(m->text(0, 2), "prima riga seconda riga");
    EXPECT_EQ(m->data(m->index(0, 2), Qt::ToolTipRole).toString(), "prima riga\nseconda riga");
    EXPECT_EQ(m->text(1, 1), "OK");
    EXPECT_EQ(m->text(1, 2), "voce 129");
    EXPECT_EQ(m->text(99, 2), "voce 31");
    EXPECT_EQ(m->text(0, 0).size(), 19);  // "YYYY-MM-DD HH:MM:SS"
}

// The time as the window shows times, the level whole, a long message on
// one line cut with its whole text as tooltip; a double click shows it whole
// in a box whose "Copia" puts it on the clipboard.
TEST_F(LodgifyTabTest, LogLinesShowTheTimeTheLevelWholeAndTheMessageOnDoubleClick) {
    const std::string longest = "Prenotazione saltata: " + std::string(300, 'x') + "\nfine";
    lodgify_log(store, "ATTENZIONE", longest);
    store.run("UPDATE lodgify_sync_log SET created_at = '2026-12-21 02:11:17'");
    tab()->lodgify_refresh_logs();
    tab()->resize(1150, 600);
    tab()->show();
    QCoreApplication::processEvents();
    SourceLogModel* m = tab()->log_model();
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->text(0, 0), "21/12/2026 02:11:17");
    QTableView* v = tab()->log_table;
    const QFontMetrics fm = v->fontMetrics();
    EXPECT_GT(v->columnWidth(1), fm.horizontalAdvance("ATTENZIONE"));
    EXPECT_GT(v->columnWidth(0), fm.horizontalAdvance("21/12/2026 02:11:17"));
    EXPECT_LT(v->columnWidth(2), fm.horizontalAdvance(m->text(0, 2)));
    EXPECT_LE(v->columnWidth(0) + v->columnWidth(1) + v->columnWidth(2), v->viewport()->width());
    EXPECT_EQ(m->data(m->index(0, 2), Qt::ToolTipRole).toString(), q(longest));

    dialogs::queue_choice(0);
    emit v->doubleClicked(m->index(0, 1));
    ASSERT_EQ(dialogs::shown().size(), 1u);
    const dialogs::Shown& box = dialogs::shown().front();
    EXPECT_EQ(box.kind, "whole_text");
    EXPECT_EQ(box.title, "Lodgify");
    EXPECT_EQ(box.text, q(longest));
    EXPECT_EQ(box.options, (QStringList{"Copia", "Chiudi"}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), q(longest));
}

TEST_F(LodgifyTabTest, KeyNeverShowsInAMessageTheLogOrTheDatabase) {
    const std::string key = "Sup3rSegreta-XYZ";
    for (const char* p : {"/v2/properties", "/v1/properties", "/properties"})
        server.answer(p, Answer{401, "chiave non valida: " + key});
    connect_to_server(key);
    press(tab()->test_button);
    press(tab()->import_button);
    ASSERT_EQ(dialogs::shown().size(), 2u);
    EXPECT_TRUE(dialogs::shown()[0].text.contains(QString::fromUtf8(
        "HTTP 401: La chiave API non è valida o non ha i permessi necessari. (chiave non "
        "valida: ***)")));
    server.answer("/v2/properties", Answer{200, R"([{"id": 1, "name": "Casa"}])"});
    press(tab()->test_button);
    press(tab()->import_button);
    tab()->save_config_button->click();
    ASSERT_EQ(dialogs::shown().size(), 5u);

    const QString k = q(key);
    for (const auto& d : dialogs::shown()) {
        EXPECT_FALSE(d.text.contains(k)) << d.text.toStdString();
        EXPECT_FALSE(d.title.contains(k));
    }
    for (const SourceLogEntry& e : lodgify_log_entries(store, 10000))
        EXPECT_EQ(e.message.find(key), std::string::npos) << e.message;
    SourceLogModel* m = tab()->log_model();
    for (int r = 0; r < m->rowCount(); ++r)
        EXPECT_FALSE(m->data(m->index(r, 2), Qt::ToolTipRole).toString().contains(k));
    EXPECT_FALSE(tab()->lod_key->displayText().contains(k));
    for (const char* name : {"rr.db", "rr.db-wal", "rr.db-journal"}) {
        std::ifstream in(dir / name, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find(key), std::string::npos) << name;
    }
    EXPECT_EQ(
        vault.unprotect(store.one("SELECT api_key FROM lodgify_settings")->get("api_key").text()),
        key);
}

// In the window: built into the Channel Manager's first page, drawn by the
// refresh cycle, and its log view follows the window's log.
class LodgifyInWindowTest : public test::AppFixture {
  protected:
    test::TempDir config;
    test::ScopedEnv env{"XDG_CONFIG_HOME", config.path().string()};
    LodgifyTab* tab() { return app->tab<LodgifyTab>(); }
};

TEST_F(LodgifyInWindowTest, BuiltOnTheLodgifyPageAndFollowsRefreshAndLog) {
    ASSERT_NE(tab(), nullptr);
    EXPECT_EQ(tab()->parentWidget(), app->tlod);
    EXPECT_EQ(app->channels_nb->tabText(0), "Lodgify");

    insert_property("Casa Nuova");
    app->refresh();
    tab()->ensure_drawn();
    EXPECT_EQ(choices(tab()->lod_local), QStringList({"Casa Nuova"}));

    const int draws = tab()->draws();
    app->lodgify_log("OK", "Eliminate localmente 2 prenotazioni; 1 provenivano da Lodgify.");
    EXPECT_EQ(tab()->draws(), draws);  // the log view alone
    ASSERT_FALSE(tab()->log_model()->rows().empty());
    EXPECT_EQ(tab()->log_model()->rows().front().message,
              "Eliminate localmente 2 prenotazioni; 1 provenivano da Lodgify.");
}

}  // namespace
}  // namespace rr
