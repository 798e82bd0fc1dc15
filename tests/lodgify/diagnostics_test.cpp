#include "lodgify/diagnostics.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "lodgify/properties.h"
#include "model/model_fixture.h"
#include "net/fake_server.h"

namespace rr {
namespace {

using test::Answer;
using test::FakeServer;
namespace fs = std::filesystem;

constexpr const char* KEY = "k-secret-777";

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t nl = text.find('\n', start);
        out.push_back(text.substr(start, nl - start));
        if (nl == std::string::npos) return out;
        start = nl + 1;
    }
}

class LodgifyDiagnostics : public ::testing::Test {
  protected:
    test::TempDir keys, home;
    CredentialVault vault{keys / "credentials.key"};
    test::ModelDb db;
    Store& s = db.store();
    FakeServer server;

    LodgifyFields fields(const std::string& key = KEY) {
        LodgifyFields f;
        f.key = key;
        f.base = server.base() + "/";
        return f;
    }
    DiagnosticsOutcome run(const LodgifyFields& f) {
        std::atomic<bool> cancel{false};
        return lodgify_export_diagnostics(s, f, vault, home.path(), cancel);
    }
    std::vector<SourceLogEntry> log() { return lodgify_log_entries(s); }
};

TEST(LodgifyRedact, BlanksContactDataAtAnyDepth) {
    Json in = json_parse(R"({
        "id": 5, "guest": {"name": "Mario", "mobile_phone": "+39 333", "EmailAddress": "m@x.it",
                           "addresses": [{"street": "Via Roma"}]},
        "rooms": [{"billing_address": {"city": "Roma"}, "people": 2}],
        "access_token": "t", "ApiKey": "k", "notes": "ok", "telephone": null})");
    Json out = lodgify_redact(in);
    EXPECT_EQ(json_compact(out),
              R"({"id":5,"guest":{"name":"Mario","mobile_phone":"***OSCURATO***",)"
              R"("EmailAddress":"***OSCURATO***","addresses":"***OSCURATO***"},)"
              R"("rooms":[{"billing_address":"***OSCURATO***","people":2}],)"
              R"("access_token":"***OSCURATO***","ApiKey":"***OSCURATO***","notes":"ok",)"
              R"("telephone":"***OSCURATO***"})");
    EXPECT_EQ(in["guest"]["mobile_phone"], "+39 333");  // the input is untouched
    EXPECT_EQ(lodgify_redact(Json(3)), Json(3));
}

TEST(LodgifyDiagnosticPlan, NinetyFiveProbesInOrder) {
    auto probes = lodgify_diagnostic_probes(Date{2025, 3, 1});
    ASSERT_EQ(probes.size(), 95u);
    EXPECT_EQ(probes.front().file_name(),
              "v2_reservations_bookings__storico_10_anni__start_end.json");
    EXPECT_EQ(probes.back().file_name(), "bookings__senza_date__none.json");
    EXPECT_EQ(probes[18].description(), "/v2/reservations/bookings | senza_date | none");
    EXPECT_EQ(probes[19].description(), "/v2/reservations | storico_10_anni | start_end");
    EXPECT_EQ(lodgify_url("h", probes[0].endpoint, probes[0].params),
              "h/v2/reservations/bookings?limit=100&offset=0&start_date=2015-03-04&end_date=2027-"
              "03-01");
    EXPECT_EQ(lodgify_url("h", probes[15].endpoint, probes[15].params),
              "h/v2/reservations/bookings?limit=100&offset=0&stay_from=2000-01-01&stay_to=2025-02-"
              "28");
    EXPECT_EQ(probes[11].style, "none");
    EXPECT_EQ(lodgify_url("h", probes[11].endpoint, probes[11].params),
              "h/v2/reservations/bookings?limit=100&offset=0");
    EXPECT_EQ(probes[10].range, "storico_completo");
    EXPECT_EQ(probes[10].style, "created");
}

TEST_F(LodgifyDiagnostics, FilesReportAndBestAnswer) {
    server.answer("/v2/properties", Answer{500, "down"});
    server.answer("/v1/properties", Answer{200, R"({"items": [{"id": 1, "phone": "06 123"}]})"});
    // Every style of one path answers with one record; one probe of another
    // path with three; another path echoes the key in its error answer.
    server.answer("/v2/reservations", Answer{200, R"({"items": [{"id": 1, "guest": {"name": "Anna",
                      "mobile_phone": "+39 333"}, "note": "k-secret-777"}]})"});
    server.answer("/v1/bookings", "limit=100&offset=0",
                  Answer{200, R"([{"zeta": 1, "id": 7, "addresses": ["Via Roma 1"], "Árbol": 2},
                                  {"id": 8}, {"id": 9}])"});
    server.answer("/v1/reservations/bookings", Answer{401, "bad key k-secret-777"});
    DiagnosticsOutcome o = run(fields());
    ASSERT_TRUE(o.completed) << o.problem;
    EXPECT_EQ(o.folder.parent_path(), home / "Desktop");
    std::string name = o.folder.filename().string();
    EXPECT_EQ(name.rfind("Varnolt_Lodgify_Diagnostica_", 0), 0u);
    EXPECT_EQ(name.size(), std::string("Varnolt_Lodgify_Diagnostica_20250301_140509").size());
    EXPECT_EQ(o.notice,
              (Notice{Notice::Kind::information, "Diagnostica Lodgify",
                      "Diagnostica completata.\n\nCartella creata sul Desktop:\n" +
                          o.folder.string() + "\n\nComprimi la cartella in ZIP e inviamela."}));
    EXPECT_EQ(log()[0].message, "Diagnostica esportata in " + o.folder.string());
    // The properties, the three documented lists, the 95 probes.
    EXPECT_EQ(server.requests().size(), 2u + 3u + 95u);
    EXPECT_EQ(server.requests()[2].header("x-apikey"), KEY);

    // 19 answers of /v2/reservations, 4 of /v1/bookings (style none under
    // each range), the properties, the documented lists, the best answer and
    // the report.
    auto files = files_in(o.folder);
    EXPECT_EQ(files.size(), 19u + 4u + 4u);
    for (const char* f :
         {"lodgify_properties.json", "lodgify_bookings_MIGLIORE_RISPOSTA.json",
          "lodgify_endpoint_documentati.json", "lodgify_diagnostica.txt",
          "v2_reservations__senza_date__none.json", "v1_bookings__storico_10_anni__none.json"})
        EXPECT_TRUE(std::count(files.begin(), files.end(), f)) << f;

    std::string answer = read(o.folder / "v2_reservations__storico_completo__stay.json");
    EXPECT_EQ(answer,
              "{\n  \"items\": [\n    {\n      \"id\": 1,\n      \"guest\": {\n        \"name\": "
              "\"Anna\",\n        \"mobile_phone\": \"***OSCURATO***\"\n      },\n      \"note\": "
              "\"***\"\n    }\n  ]\n}");
    std::string best = read(o.folder / "lodgify_bookings_MIGLIORE_RISPOSTA.json");
    EXPECT_NE(best.find("\"addresses\": \"***OSCURATO***\""), std::string::npos);
    EXPECT_NE(best.find("Árbol"), std::string::npos);  // non-ASCII as itself
    EXPECT_NE(read(o.folder / "lodgify_properties.json").find("***OSCURATO***"), std::string::npos);

    std::string report = read(o.folder / "lodgify_diagnostica.txt");
    auto lines = lines_of(report);
    ASSERT_GE(lines.size(), 12u + 95u);
    EXPECT_EQ(lines[0], "Varnolt Rorora Rovorez 2.3 - Diagnostica Lodgify");
    EXPECT_EQ(lines[1].rfind("Data: ", 0), 0u);
    EXPECT_EQ(lines[2], "Base API: " + server.base() + "/");  // as typed
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "Endpoint proprietà: /v1/properties");
    EXPECT_EQ(lines[5], "Immobili rilevati: 1");
    // The documented lists as the synchronisation asks them, with the status.
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], "Endpoint documentati:");
    EXPECT_EQ(lines[8],
              " - Prenotazioni v2, tutti i soggiorni: GET " + server.base() +
                  "/v2/reservations/bookings?stayFilter=All&trash=All&includeCount=true&page=1&"
                  "size=50 -> HTTP 404, HTTP 404: Not Found");
    EXPECT_EQ(lines[9].rfind(" - Prenotazioni v1, finestra di sincronizzazione: GET " +
                                 server.base() + "/v1/reservation?periodStart=",
                             0),
              0u)
        << lines[9];
    EXPECT_EQ(lines[10], " - Immobili v2: GET " + server.base() +
                             "/v2/properties?includeCount=true&page=1&size=50 -> HTTP 500, HTTP "
                             "500: down");
    EXPECT_EQ(lines[11], "");
    EXPECT_EQ(
        lines[12],
        "ERRORE /v2/reservations/bookings | storico_10_anni | start_end: HTTP 404: Not Found");
    EXPECT_EQ(lines[12 + 19], "OK /v2/reservations | storico_10_anni | start_end: 1 elementi");
    EXPECT_EQ(lines[12 + 38],
              "ERRORE /v1/reservations/bookings | storico_10_anni | start_end: HTTP 401: La "
              "chiave API non è valida o non ha i permessi necessari. (bad key ***)");
    EXPECT_EQ(lines[12 + 57 + 5], "OK /v1/bookings | storico_10_anni | none: 3 elementi");
    std::vector<std::string> tail(lines.begin() + 12 + 95, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"",
                                              "Migliore risposta: /v1/bookings | "
                                              "storico_10_anni | none",
                                              "Numero elementi migliore risposta: 3",
                                              "Campi primo record:", " - addresses", " - id",
                                              " - zeta", " - Árbol"}));
    EXPECT_NE(report.back(), '\n');

    // The key is in no file.
    for (const auto& e : fs::directory_iterator(o.folder))
        EXPECT_EQ(read(e.path()).find(KEY), std::string::npos) << e.path();
}

TEST_F(LodgifyDiagnostics, EmptyKeyEndsWithAnEmptyFolder) {
    DiagnosticsOutcome o = run(fields("  "));
    EXPECT_FALSE(o.completed);
    EXPECT_EQ(o.notice.kind, Notice::Kind::error);
    EXPECT_EQ(o.notice.title, "Diagnostica Lodgify");
    EXPECT_EQ(o.notice.text.rfind("Nessun endpoint Lodgify ha risposto.\n", 0), 0u);
    EXPECT_TRUE(fs::is_directory(o.folder));
    EXPECT_TRUE(files_in(o.folder).empty());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(log()[0].level, "ERRORE");
    EXPECT_EQ(log()[0].message, "Diagnostica API: " + o.notice.text);
}

TEST_F(LodgifyDiagnostics, EveryProbeFailingOrEmpty) {
    server.answer("/v2/properties", Answer{200, ""});
    DiagnosticsOutcome o = run(fields());
    ASSERT_TRUE(o.completed);
    auto files = files_in(o.folder);
    EXPECT_EQ(files, (std::vector<std::string>{"lodgify_diagnostica.txt",
                                               "lodgify_endpoint_documentati.json",
                                               "lodgify_properties.json"}));
    auto lines = lines_of(read(o.folder / "lodgify_diagnostica.txt"));
    EXPECT_EQ(lines[5], "Immobili rilevati: 0");
    EXPECT_EQ(lines.size(), 12u + 95u);
    EXPECT_EQ(lines.back(), "ERRORE /bookings | senza_date | none: HTTP 404: Not Found");

    // An answer without records is still the best when it comes first.
    server.answer("/bookings", "limit=100&offset=0", Answer{200, "{\"items\": []}"});
    o = run(fields());
    lines = lines_of(read(o.folder / "lodgify_diagnostica.txt"));
    EXPECT_EQ(lines.back(), "Numero elementi migliore risposta: 0");
    EXPECT_EQ(lines[lines.size() - 2], "Migliore risposta: /bookings | storico_10_anni | none");
}

TEST_F(LodgifyDiagnostics, CancelBetweenProbes) {
    server.answer("/v2/properties", Answer{200, "[]"});
    std::atomic<bool> cancel{false};
    std::vector<int> seen;
    DiagnosticsOutcome o = lodgify_export_diagnostics(
        s, fields(), vault, home.path(), cancel, [&](int n, int total, const DiagnosticProbe&) {
            seen.push_back(n);
            EXPECT_EQ(total, 95);
            if (n == 3) cancel = true;
        });
    EXPECT_TRUE(o.cancelled);
    EXPECT_FALSE(o.notice);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    // The third probe is stopped while under way: it may or may not have
    // reached the server; no later probe is sent. Before them: the
    // properties and the three documented lists.
    EXPECT_GE(server.requests().size(), 1u + 3u + 2u);
    EXPECT_LE(server.requests().size(), 1u + 3u + 3u);
    EXPECT_FALSE(fs::exists(o.folder / "lodgify_diagnostica.txt"));
    EXPECT_EQ(log()[0], (SourceLogEntry{log()[0].created_at, "ATTENZIONE",
                                        "Operazione annullata dall'utente."}));
}

TEST_F(LodgifyDiagnostics, FolderThatCannotBeCreated) {
    std::ofstream(home / "Desktop") << "a file, not a folder";
    server.answer("/v2/properties", Answer{200, "[]"});
    DiagnosticsOutcome o = run(fields());
    EXPECT_FALSE(o.completed);
    EXPECT_EQ(o.notice.kind, Notice::Kind::error);
    EXPECT_EQ(o.notice.text.rfind("Impossibile creare la cartella", 0), 0u);
    EXPECT_TRUE(server.requests().empty());
    // The same folder is used again.
    fs::path a = lodgify_diagnostic_folder(keys.path(), "20250301_140509");
    std::ofstream(a / "x.txt") << "x";
    EXPECT_EQ(lodgify_diagnostic_folder(keys.path(), "20250301_140509"), a);
    EXPECT_TRUE(fs::exists(a / "x.txt"));
}

// The answers name guests: the folder and its files are the owner's only,
// whatever the umask.
TEST_F(LodgifyDiagnostics, FolderAndFilesAreTheOwnersOnlyWhateverTheUmask) {
    server.answer("/v2/properties", Answer{200, "[]"});
    server.answer("/v2/reservations", Answer{200, R"({"items": [{"id": 1, "guest": "Anna"}]})"});
    const mode_t old = ::umask(0);
    DiagnosticsOutcome o = run(fields());
    ::umask(old);
    ASSERT_TRUE(o.completed) << o.problem;
    struct stat st {};
    ASSERT_EQ(::stat(o.folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(o.folder)) {
        ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << e.path();
        ++files;
    }
    EXPECT_GT(files, 2u);
}

}  // namespace
}  // namespace rr
