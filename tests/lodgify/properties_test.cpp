#include "lodgify/properties.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base/names.h"
#include "model/model_fixture.h"
#include "model/property_records.h"
#include "net/fake_server.h"
#include "store/lodgify_tables.h"

namespace rr {
namespace {

using test::Answer;
using test::FakeServer;

namespace fs = std::filesystem;

class LodgifyTab : public ::testing::Test {
  protected:
    // Must stay above vault: members are initialised in declaration order, and the vault's path is
    // built from this folder.
    test::TempDir keys;
    CredentialVault vault{keys / "credentials.key"};
    test::ModelDb db;
    Store& s = db.store();

    LodgifyFields fields(const FakeServer& server, const std::string& key = "k-123") {
        LodgifyFields f;
        f.key = key;
        f.base = server.base();
        return f;
    }
    Row settings_row() { return *s.one("SELECT * FROM lodgify_settings WHERE id = 1"); }
    std::vector<SourceLogEntry> log() { return lodgify_log_entries(s); }
};

TEST_F(LodgifyTab, SaveAndLoadConfiguration) {
    struct Case {
        const char* field;
        // Zero, empty and non-numeric text fall back to the default of 3650. A comma is read as
        // the decimal mark and the fraction is dropped, so "45,7" gives 45. A negative number is
        // kept.
        std::int64_t past;
    } days[] = {{"0", 3650}, {"", 3650}, {"abc", 3650}, {"45,7", 45}, {" 12 ", 12}, {"-5", -5}};
    for (const Case& c : days) {
        LodgifyFields f;
        f.past = c.field;
        f.future = c.field;
        f.base = " https://api.lodgify.com// ";
        f.key = "  my-key  ";
        EXPECT_EQ(lodgify_save_config(s, f, false, vault),
                  Notice::info("Configurazione salvata", LODGIFY_TITLE));
        Row r = settings_row();
        EXPECT_EQ(r.get("days_past").as_int(), c.past) << c.field;
        // Both fields get the same text but have different defaults. An expected 3650 marks the
        // fallback cases, where the future range becomes 730.
        EXPECT_EQ(r.get("days_future").as_int(), c.past == 3650 ? 730 : c.past) << c.field;
        EXPECT_EQ(r.get("base_url").text(), "https://api.lodgify.com");
        EXPECT_TRUE(CredentialVault::is_protected(r.get("api_key").text()));
    }
    LodgifyFields f;
    // Nothing is left after trimming the space and the slash, so the default address is stored.
    f.base = " / ";
    f.auto_sync = true;
    EXPECT_FALSE(lodgify_save_config(s, f, true, vault));  // quiet: no box
    Row r = settings_row();
    EXPECT_EQ(r.get("base_url").text(), "https://api.lodgify.com");
    // These fields carry no key, so the one saved by the loop is replaced. An empty key is stored
    // as empty text, not as a protected value.
    EXPECT_EQ(r.get("api_key").text(), "");
    EXPECT_EQ(r.get("auto_sync").as_int(), 1);

    f.key = "my-key";
    f.past = "100";
    f.base = "https://h/api/";
    lodgify_save_config(s, f, true, vault);
    LodgifyFields loaded;
    // The load has to overwrite this value; if it survived, the comparison below would fail.
    loaded.key = "stale";
    ConfigLoad l = lodgify_load_config(s, loaded, vault);
    EXPECT_TRUE(l.loaded);
    EXPECT_FALSE(l.key_unreadable);
    EXPECT_FALSE(l.notice);
    EXPECT_EQ(loaded, (LodgifyFields{"my-key", "https://h/api", "100", "730", true}));

    // Empty or zero stored values load as the defaults; a plain legacy key
    // is used unchanged.
    s.run(
        "UPDATE lodgify_settings SET api_key = 'plain', base_url = '', days_past = 0, "
        "days_future = NULL, auto_sync = NULL");
    lodgify_load_config(s, loaded, vault);
    EXPECT_EQ(loaded, (LodgifyFields{"plain", "https://api.lodgify.com", "3650", "730", false}));
    // Successful saves and loads leave no log entry, in quiet mode or not.
    EXPECT_TRUE(log().empty());
}

TEST_F(LodgifyTab, MissingRowKeepsTheFields) {
    s.run("DELETE FROM lodgify_settings");
    // Each value differs from its default, so a load that reset the fields instead of leaving them
    // alone would be noticed.
    LodgifyFields f{"k", "https://x", "1", "2", true};
    EXPECT_FALSE(lodgify_load_config(s, f, vault).loaded);
    EXPECT_EQ(f, (LodgifyFields{"k", "https://x", "1", "2", true}));
}

TEST_F(LodgifyTab, UnreadableStoredKeyIsReportedAndKeptUntilASave) {
    LodgifyFields f;
    f.key = "secret-key-1";
    lodgify_save_config(s, f, true, vault);
    std::string stored = settings_row().get("api_key").text();

    // This vault cannot decrypt what the fixture's vault wrote, which is how an unreadable key is
    // produced here.
    CredentialVault other(keys / "other.key");  // the key file is another one
    LodgifyFields loaded;
    ConfigLoad l = lodgify_load_config(s, loaded, other);
    EXPECT_TRUE(l.key_unreadable);
    EXPECT_EQ(loaded.key, "");
    EXPECT_EQ(l.notice,
              Notice::warning("La chiave API salvata non può essere letta: inseriscila di nuovo.",
                              LODGIFY_TITLE));
    auto entries = log();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, "ATTENZIONE");
    EXPECT_EQ(entries[0].message, KEY_UNREADABLE);
    // A failed load must leave the stored value as it was, because the vault that wrote it can
    // still read it.
    EXPECT_EQ(settings_row().get("api_key").text(), stored);

    CredentialVault missing(keys / "none.key");
    EXPECT_TRUE(lodgify_load_config(s, loaded, missing).key_unreadable);
    EXPECT_EQ(settings_row().get("api_key").text(), stored);

    loaded.key = "new-key";
    // Saving protects the new key with the vault passed in, so the same vault can read it back and
    // the unreadable state ends.
    lodgify_save_config(s, loaded, true, other);
    EXPECT_FALSE(lodgify_load_config(s, loaded, other).key_unreadable);
    EXPECT_EQ(loaded.key, "new-key");
}

TEST_F(LodgifyTab, ConnectionTest) {
    FakeServer server;
    server.answer("/v2/properties", Answer{404, "no"});
    server.answer("/v1/properties", Answer{200, "{\"items\": []}"});
    EXPECT_EQ(lodgify_test(s, fields(server), vault),
              Notice::info("Connessione riuscita.\nEndpoint: /v1/properties\nRisposta "
                           "valida ricevuta.",
                           LODGIFY_TITLE));
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].path, "/v2/properties");
    EXPECT_EQ(reqs[0].query, "limit=1");
    EXPECT_EQ(reqs[1].path, "/v1/properties");
    EXPECT_EQ(log()[0], (SourceLogEntry{log()[0].created_at, "OK",
                                        "Connessione riuscita tramite /v1/properties."}));
    // The fields were saved first.
    EXPECT_EQ(settings_row().get("base_url").text(), server.base());
}

TEST_F(LodgifyTab, ConnectionTestWithoutKeySendsNothing) {
    FakeServer server;
    const std::string text =
        "Nessun endpoint Lodgify ha risposto.\n/v2/properties: Inserisci la API Key Lodgify\n"
        "/v1/properties: Inserisci la API Key Lodgify\n/properties: Inserisci la API Key Lodgify";
    // A key of spaces counts as missing. Each endpoint still gets its line in the message, yet no
    // request leaves the program.
    EXPECT_EQ(lodgify_test(s, fields(server, "   "), vault), Notice::error(text, LODGIFY_TITLE));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(log()[0].level, "ERRORE");
    EXPECT_EQ(log()[0].message, text);
}

TEST_F(LodgifyTab, PropertyImport) {
    FakeServer server;
    server.answer("/v2/properties", Answer{500, "down"});
    // This answer belongs to one exact query. The records sit two levels down, under data and
    // items, and the import has to unwrap them.
    server.answer("/v1/properties", "limit=100&offset=0", Answer{200, R"({"data": {"items": [
        {"id": 11, "name": "Casa Blu", "città": "Roma"},
        {"propertyId": "22", "title": ""},
        {"name": "Senza id"},
        {"id": 0, "property_id": 33, "property_name": "Trentatré"},
        "not an object"
    ]}})"});
    PropertyImport imp = lodgify_fetch_properties(s, fields(server), false, vault);
    // The count covers every entry in the list, including the one without an id and the plain
    // string. The notice and the log use this number too, although fewer rows are stored.
    EXPECT_EQ(imp.records.size(), 5u);
    EXPECT_EQ(imp.notice, Notice::info("Immobili Lodgify trovati: 5", LODGIFY_TITLE));
    auto rows = s.all("SELECT * FROM lodgify_properties ORDER BY lodgify_id");
    // Three entries have a usable id: 11, 22 and 33. In the fourth record the id 0 is passed over
    // in favour of property_id 33.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].get("lodgify_id").text(), "11");
    EXPECT_EQ(rows[0].get("name").text(), "Casa Blu");
    // The raw record is stored compactly, with its key order and accented letters intact.
    EXPECT_EQ(rows[0].get("raw_json").text(), R"({"id":11,"name":"Casa Blu","città":"Roma"})");
    // An empty title is no name, so one is made from the id.
    EXPECT_EQ(rows[1].get("name").text(), "Immobile 22");
    EXPECT_EQ(rows[2].get("lodgify_id").text(), "33");
    EXPECT_EQ(rows[2].get("name").text(), "Trentatré");
    // One time stamp for the whole import.
    EXPECT_EQ(rows[0].get("updated_at").text(), rows[2].get("updated_at").text());
    // A stamp with microseconds such as 2025-03-01T10:00:00.000000 has 26 characters.
    EXPECT_EQ(rows[0].get("updated_at").text().size(), 26u);
    EXPECT_EQ(log()[0].message, "Importati/aggiornati 5 immobili Lodgify tramite /v1/properties.");
    // The documented list first (not there), then the older requests.
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[0].query, "includeCount=true&page=1&size=50");
    EXPECT_EQ(reqs[1].query, "limit=100&offset=0");

    // A re-import renames; a vanished property stays.
    server.answer("/v1/properties", "limit=100&offset=0",
                  Answer{200, R"([{"id": 11, "name": "Casa Verde"}])"});
    // This time the answer is a bare array instead of nested objects, and quiet mode suppresses
    // the notice.
    EXPECT_FALSE(lodgify_fetch_properties(s, fields(server), true, vault).notice);
    auto opts = lodgify_property_options(s);
    // Properties 22 and 33 are missing from the second answer but remain available, so a partial
    // answer cannot remove them.
    ASSERT_EQ(opts.size(), 3u);
    EXPECT_EQ(opts[0].label, "Casa Verde  [ID 11]");
    EXPECT_EQ(opts[1].label, "Immobile 22  [ID 22]");
    EXPECT_EQ(opts[2].label, "Trentatré  [ID 33]");
}

TEST_F(LodgifyTab, FailedImportLogsAndKeepsRows) {
    FakeServer server;
    s.run("INSERT INTO lodgify_properties (lodgify_id, name) VALUES ('1', 'Vecchio')");
    // No answers are prepared, so each endpoint returns 404 and the message lists all three
    // failures.
    PropertyImport imp = lodgify_fetch_properties(s, fields(server), false, vault);
    EXPECT_TRUE(imp.records.empty());
    const std::string text =
        "Nessun endpoint Lodgify ha risposto.\n/v2/properties: HTTP 404: Not Found\n"
        "/v1/properties: HTTP 404: Not Found\n/properties: HTTP 404: Not Found";
    EXPECT_EQ(imp.notice, Notice::error(text, LODGIFY_TITLE));
    EXPECT_EQ(log()[0].level, "ERRORE");
    EXPECT_EQ(log()[0].message, text);
    EXPECT_EQ(s.all("SELECT * FROM lodgify_properties").size(), 1u);

    imp = lodgify_fetch_properties(s, fields(server), true, vault);
    EXPECT_FALSE(imp.notice);
    // Quiet mode drops the notice but not the log entry, so the second failure is recorded as
    // well.
    EXPECT_EQ(log().size(), 2u);
}

TEST_F(LodgifyTab, Mapping) {
    std::int64_t a = db.property("Appartamento A");
    std::int64_t b = db.property("Appartamento B");
    s.run(
        "INSERT INTO lodgify_properties (lodgify_id, name) VALUES ('1', 'Stesso nome'), "
        "('2', 'Stesso nome'), ('3', 'Villa  [ID 9] vista')");
    SourceRemoteValues remote = source_remote_values(lodgify_property_options(s));
    ASSERT_EQ(remote.size(), 3u);
    const std::string one = "Stesso nome  [ID 1]", two = "Stesso nome  [ID 2]";
    const std::string odd = "Villa  [ID 9] vista  [ID 3]";
    ASSERT_TRUE(remote.count(odd));

    const auto saved = Notice::info("Associazione salvata", LODGIFY_TITLE);
    EXPECT_EQ(lodgify_save_mapping(s, "Appartamento A", remote, one), saved);
    EXPECT_EQ(lodgify_save_mapping(s, "Appartamento A", remote, one), saved);  // same pair again
    EXPECT_EQ(lodgify_save_mapping(s, "Appartamento B", remote, one),
              Notice::error(ALREADY_MAPPED, LODGIFY_TITLE));
    EXPECT_EQ(lodgify_save_mapping(s, "Appartamento B", remote, two), saved);
    EXPECT_EQ(lodgify_mapping_rows(s),
              (std::vector<SourceMappingRow>{{"Appartamento A", "1", "Stesso nome"},
                                             {"Appartamento B", "2", "Stesso nome"}}));

    // Moving A frees property 1.
    EXPECT_EQ(lodgify_save_mapping(s, "Appartamento A", remote, odd), saved);
    EXPECT_EQ(lodgify_mapping_rows(s),
              (std::vector<SourceMappingRow>{{"Appartamento A", "3", "Villa  [ID 9] vista"},
                                             {"Appartamento B", "2", "Stesso nome"}}));
    EXPECT_EQ(lodgify_save_mapping(s, "Appartamento B", remote, one), saved);

    const auto both = Notice::warning("Seleziona entrambi gli immobili", LODGIFY_TITLE);
    EXPECT_EQ(lodgify_save_mapping(s, "", remote, one), both);
    EXPECT_EQ(lodgify_save_mapping(s, ALL, remote, one), both);
    EXPECT_EQ(lodgify_save_mapping(s, "Nessuno", remote, one), both);
    EXPECT_EQ(lodgify_save_mapping(s, "Appartamento A", remote, "Altro  [ID 8]"), both);

    // A mapping whose apartment is gone is not shown.
    delete_property(s, b);
    EXPECT_EQ(lodgify_mapping_rows(s),
              (std::vector<SourceMappingRow>{{"Appartamento A", "3", "Villa  [ID 9] vista"}}));
    EXPECT_EQ(lodgify_save_mapping(s, "Appartamento B", remote, two), both);

    EXPECT_EQ(lodgify_remove_mapping(s, ""),
              Notice::warning("Seleziona un immobile Rorora Rovorez", LODGIFY_TITLE));
    EXPECT_FALSE(lodgify_remove_mapping(s, "Appartamento A"));
    EXPECT_FALSE(lodgify_remove_mapping(s, "Appartamento A"));  // none left: nothing happens
    EXPECT_TRUE(lodgify_mapping_rows(s).empty());
    (void)a;
}

TEST_F(LodgifyTab, LabelsAndLogView) {
    EXPECT_EQ(lodgify_label("Casa", "7"), "Casa  [ID 7]");
    // Only the last suffix is cut off, so a name that contains similar text survives.
    EXPECT_EQ(lodgify_label_name("A  [ID x]  [ID 7]"), "A  [ID x]");
    EXPECT_EQ(lodgify_label_name("senza"), "senza");
    for (int i = 1; i <= 130; ++i) lodgify_log(s, "OK", "voce " + std::to_string(i));
    auto entries = log();
    // The view stops at the newest 100 entries. Of 130, entries 130 down to 31 are shown.
    ASSERT_EQ(entries.size(), 100u);
    EXPECT_EQ(entries.front().message, "voce 130");
    EXPECT_EQ(entries.back().message, "voce 31");
}

// Opened in binary mode so that the search sees the exact bytes, without newline translation.
std::string file_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LodgifyCredential, NeverStoredOrShownInClearText) {
    const std::string key = "KEY-4f1e9a7c-clear";
    test::TempDir dir;
    CredentialVault vault(dir / "credentials.key");
    FakeServer server;
    server.answer("/v2/properties", Answer{401, "bad key " + key});
    std::vector<std::string> texts;
    {
        Store s(dir / "data.db");
        LodgifyFields f;
        f.key = key;
        f.base = server.base();
        texts.push_back(lodgify_test(s, f, vault).text);  // fails, the server echoes the key
        texts.push_back(lodgify_fetch_properties(s, f, false, vault).notice.text);
        server.answer("/v2/properties", Answer{200, R"([{"id": 1, "name": "A"}])"});
        texts.push_back(lodgify_test(s, f, vault).text);
        texts.push_back(lodgify_fetch_properties(s, f, false, vault).notice.text);
        for (const SourceLogEntry& e : lodgify_log_entries(s)) texts.push_back(e.message);
        EXPECT_EQ(server.requests()[0].header("x-apikey"), key);
    }
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_NE(
        texts[0].find("/v2/properties: HTTP 401: La chiave API non è valida o non ha i permessi "
                      "necessari. (bad key ***)\n"),
        std::string::npos)
        << texts[0];
    for (const std::string& t : texts) EXPECT_EQ(t.find(key), std::string::npos) << t;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(file_bytes(entry.path()).find(key), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace rr
