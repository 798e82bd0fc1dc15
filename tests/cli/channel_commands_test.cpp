#include "cli/channel_commands.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "channels/config.h"
#include "files/ical_import.h"
#include "net/fake_server.h"
#include "net/json.h"
#include "sources/instant_waits.h"
#include "sources/service_fakes.h"
#include "store/store.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

namespace fs = std::filesystem;

class ChannelCommands : public ::testing::Test {
  protected:
    test::TempDir home;
    test::ScopedEnv env{"LOCALAPPDATA", home.path().string()};

    void SetUp() override {
        Store s(Store::default_file());
        s.run("INSERT INTO properties (name) VALUES ('Mare')");
    }
    fs::path write(const std::string& name, const std::string& bytes) {
        fs::path p = home / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::int64_t count(const std::string& source) {
        Store s(Store::default_file());
        return s.one("SELECT count(*) AS n FROM bookings WHERE external_source = ?", {source})
            ->get("n")
            .as_int();
    }
};

TEST_F(ChannelCommands, ImportCsvPrintsTheCountAndAddsNothingTheSecondTime) {
    fs::path f = write("b.csv",
                       "immobile;checkin;checkout;lordo\nMare;2024-05-01;2024-05-03;"
                       "120,50\nMare;2024-06-01;2024-06-03;80\n");
    test::RunResult r = test::run_binary({"import", "csv", f.string()}, home);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Prenotazioni importate: 2\n");
    EXPECT_EQ(count("CSV"), 2);
    r = test::run_binary({"import", "csv", f.string()}, home);
    EXPECT_EQ(r.out, "Prenotazioni importate: 0\nRighe saltate: 2 (già importate: 2)\n");
}

// Two runs of the program started together, each with its own stderr.
std::vector<test::RunResult> run_together(const std::vector<std::string>& args,
                                          const test::TempDir& home) {
    auto quote = [](const std::string& s) {
        std::string q = "'";
        for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    };
    std::vector<FILE*> pipes;
    for (int i = 0; i < 2; ++i) {
        std::string cmd = "LOCALAPPDATA=" + quote(home.path().string()) + " " + quote(RR_BINARY);
        for (const auto& a : args) cmd += " " + quote(a);
        cmd += " 2>" + quote((home / ("err" + std::to_string(i) + ".txt")).string());
        pipes.push_back(popen(cmd.c_str(), "r"));
    }
    std::vector<test::RunResult> out(2);
    for (int i = 0; i < 2; ++i) {
        if (!pipes[i]) continue;
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, pipes[i])) > 0) out[i].out.append(buf, n);
        int st = pclose(pipes[i]);
        out[i].status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        std::ifstream in(home / ("err" + std::to_string(i) + ".txt"));
        out[i].err.assign(std::istreambuf_iterator<char>(in), {});
    }
    return out;
}

// Both runs meet rows the other has just written: each counts them as
// there already, and every row is imported once.
TEST_F(ChannelCommands, TwoImportsOfOneFileAtOnceBothSucceed) {
    constexpr int ROWS = 3000;
    std::string text = "immobile;checkin;checkout;id\n";
    for (int i = 0; i < ROWS; ++i)
        text += "Mare;2024-05-01;2024-05-03;B" + std::to_string(i) + "\n";
    fs::path f = write("big.csv", text);
    std::vector<test::RunResult> r = run_together({"import", "csv", f.string()}, home);
    std::int64_t total = 0;
    for (const test::RunResult& one : r) {
        EXPECT_EQ(one.status, 0) << one.err;
        EXPECT_EQ(one.err, "");
        ASSERT_TRUE(one.out.starts_with("Prenotazioni importate: ")) << one.out;
        total += std::stoll(one.out.substr(std::string("Prenotazioni importate: ").size()));
    }
    EXPECT_EQ(total, ROWS);
    EXPECT_EQ(count("CSV"), ROWS);
}

TEST_F(ChannelCommands, UnclosedQuoteAndNulBytesAreFailures) {
    fs::path f = write("open.csv",
                       "immobile;checkin;checkout;id\nMare;2024-05-01;2024-05-02;B1\n"
                       "Mare;\"2024-05-01;2024-05-02;B2\nMare;2024-06-01;2024-06-02;B3\n");
    test::RunResult r = test::run_binary({"import", "csv", f.string()}, home);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Virgolette non chiuse dalla riga 3.\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(count("CSV"), 0);  // not even the row before it

    fs::path ics = write("nul.ics", std::string("BEGIN:VEVENT\nUID:a\0b\nDTSTART:20240507\n"
                                                "DTEND:20240510\nEND:VEVENT\n",
                                                64));
    r = test::run_binary({"import", "ical", ics.string(), "--property", "Mare"}, home);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Il file contiene caratteri nulli: non è un file iCalendar.\n");
    EXPECT_EQ(count("iCal"), 0);
}

TEST_F(ChannelCommands, ImportIcalIntoTheNamedApartment) {
    fs::path f = write("c.ics",
                       "BEGIN:VEVENT\nUID:1\nDTSTART:20240507\nDTEND:20240510\nEND:VEVENT\n"
                       "BEGIN:VEVENT\nDTSTART:20240607\nDTEND:20240610\nEND:VEVENT\n");
    test::RunResult r =
        test::run_binary({"import", "ical", f.string(), "--property", "Mare"}, home);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Eventi importati: 2\n");
    EXPECT_EQ(count("iCal"), 2);

    r = test::run_binary({"import", "ical", "--property", "Monti", f.string()}, home);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Immobile non trovato: Monti.\n");
    EXPECT_EQ(r.out, "");
}

// An address read once, then the saved feeds: the summary of each read on
// stdout, each failure on stderr, exit 1 when any failed.
TEST_F(ChannelCommands, ImportIcalAddressAndSyncIcal) {
    test::FakeServer server;
    const std::string cal =
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:u1\r\nDTSTART;VALUE=DATE:20300507\r\n"
        "DTEND;VALUE=DATE:20300510\r\nSUMMARY:Reserved\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    server.answer("/a.ics", {200, cal});
    test::RunResult r =
        test::run_binary({"import", "ical", server.base() + "/a.ics", "--property", "Mare"}, home);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Eventi importati: 1\n");
    EXPECT_EQ(count("iCal"), 1);

    r = test::run_binary({"sync", "ical"}, home);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Nessun calendario iCal salvato.\n");

    {
        Store s(Store::default_file());
        ical_feed_add(s, "Mare", server.base() + "/a.ics", "Airbnb");
        ical_feed_add(s, "Mare", server.base() + "/manca.ics", "Vrbo");
    }
    r = test::run_binary({"sync", "ical"}, home);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "Calendario Airbnb (Mare):\nEventi importati: 0\nRighe saltate: 1 (già importate: "
              "1)\n");
    EXPECT_EQ(r.err.rfind("Calendario Vrbo (Mare):\nHTTP 404", 0), 0u) << r.err;
    EXPECT_EQ(count("iCal"), 1);

    r = test::run_binary({"sync", "ical", "x"}, home);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Argomento in più: x"), std::string::npos) << r.err;
}

// A saved feed that answers an empty calendar after holding stays to come:
// nothing removed, the reason on stderr, exit 1.
TEST_F(ChannelCommands, SyncIcalOfAnEmptyCalendarFails) {
    test::FakeServer server;
    server.answer("/a.ics", {200,
                             "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:u1\r\nDTSTART;VALUE=DATE:"
                             "20300507\r\nDTEND;VALUE=DATE:20300510\r\nSUMMARY:Reserved\r\n"
                             "END:VEVENT\r\nEND:VCALENDAR\r\n"});
    {
        Store s(Store::default_file());
        ical_feed_add(s, "Mare", server.base() + "/a.ics", "Airbnb");
    }
    test::RunResult r = test::run_binary({"sync", "ical"}, home);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count("iCal"), 1);
    server.answer("/a.ics", {200, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n"});
    r = test::run_binary({"sync", "ical"}, home);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Calendario Airbnb (Mare):\n" + std::string(ICAL_EMPTY) + "\n");
    EXPECT_EQ(count("iCal"), 1);
}

TEST_F(ChannelCommands, FailuresAndUsageErrors) {
    fs::path bad = write("bad.csv", "immobile\nMare\n");
    test::RunResult r = test::run_binary({"import", "csv", bad.string()}, home);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("separatore"), std::string::npos);
    EXPECT_EQ(r.out, "");

    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"import"}, "Indica il tipo di file"},
        {{"import", "xls", "f"}, "Tipo di file sconosciuto: xls"},
        {{"import", "csv"}, "Uso errato"},
        {{"import", "csv", "a", "b"}, "Uso errato"},
        {{"import", "ical", "f.ics"}, "--property"},
        {{"import", "ical", "f.ics", "--property"}, "Valore mancante per --property"},
        {{"import", "ical", "f.ics", "--prop", "x"}, "Opzione sconosciuta: --prop"},
    };
    for (const Case& c : cases) {
        r = test::run_binary(c.args, home);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Uso: rorora-rovorez import"), std::string::npos);
    }
    r = test::run_binary({"--help"}, home);
    EXPECT_NE(
        r.out.find(
            "rorora-rovorez import csv FILE [--property NOME] [--platform NOME] [--date-order "
            "dmy|mdy|ymd] [--number-format it|en] [--encoding "
            "utf-8|windows-1252|utf-16le|utf-16be] "
            "[--column CAMPO=COLONNA]... | import ical FILE|URL --property NOME"),
        std::string::npos);
}

TEST_F(ChannelCommands, SyncChannelUsesTheStoredConfiguration) {
    test::FakeServer server;
    server.answer("/api/reservations",
                  test::Answer{200, R"([{"id":1,"propertyId":"r1","arrival":"2024-05-01",)"
                                    R"("departure":"2024-05-03"},{"id":2,"propertyId":"zz",)"
                                    R"("arrival":"2024-05-01","departure":"2024-05-03"}])"});
    test::TempDir keys;
    CredentialVault vault(keys / "credentials.key");
    Store s(Store::default_file());
    std::ostringstream out, err;
    EXPECT_EQ(run_channel_sync(s, "Hostaway", out, err, vault), 1);
    // No key stored yet: the property import fails first, then the warning.
    EXPECT_EQ(err.str(),
              "Inserisci le credenziali API per Hostaway\nAssocia almeno un immobile Hostaway.\n");

    s.run("UPDATE channel_integrations SET api_key = ?, base_url = ? WHERE provider = 'Hostaway'",
          {vault.protect("tok"), server.base() + "/api"});
    s.run(
        "INSERT INTO channel_properties (provider, remote_id, name) VALUES ('Hostaway', 'r1', "
        "'R')");
    s.run(
        "INSERT INTO channel_property_mapping (provider, property_id, remote_id) VALUES "
        "('Hostaway', 1, 'r1')");
    out.str("");
    err.str("");
    EXPECT_EQ(run_channel_sync(s, "hostaway", out, err, vault), 0) << err.str();
    EXPECT_EQ(out.str(),
              "Sincronizzazione Hostaway completata.\nNuove: 1\nAggiornate: 0\nCancellate: "
              "0\nIgnorate: 1\n");
    EXPECT_EQ(server.requests().at(0).header("authorization"), "Bearer tok");

    server.answer("/api/reservations", test::Answer{500, "giù"});
    err.str("");
    test::InstantWaits waits;
    EXPECT_EQ(run_channel_sync(s, "Hostaway", out, err, vault), 1);
    EXPECT_EQ(err.str(),
              "Sincronizzazione incompleta: letti 0 record (pagina 1: HTTP 500).\nHTTP 500: giù\n");

    EXPECT_EQ(run_channel_sync(s, "Airbnb", out, err, vault), EXIT_USAGE);
}

// The documented lists' first pages for a support request: the stored
// credentials, the token obtained and kept, statuses and shapes as JSON,
// nothing secret in it.
TEST_F(ChannelCommands, DiagnosticsChannelPrintsWhatTheDocumentedListsAnswer) {
    test::HostawayFake hostaway;
    hostaway.require_token("12345", "client-secret");
    hostaway.set_properties({{"40160", "Casa"}});
    hostaway.set_stays(test::stays_for("40160", "H", 3, 5));
    test::TempDir keys;
    CredentialVault vault(keys / "credentials.key");
    Store s(Store::default_file());
    ChannelFields f;
    f.provider = "Hostaway";
    f.key = "12345";
    f.secret = "client-secret";
    f.base = hostaway.base();
    channel_save_config(s, f, true, vault);
    std::ostringstream out, err;
    EXPECT_EQ(run_channel_diagnostics(s, "hostaway", out, err, vault), 0) << err.str();
    Json probes = json_parse(out.str());
    ASSERT_TRUE(probes.is_array());
    ASSERT_EQ(probes.size(), 2u);
    EXPECT_EQ(probes[0]["label"], "Immobili");
    EXPECT_EQ(probes[1]["label"], "Prenotazioni, prima pagina");
    for (const Json& p : probes) {
        EXPECT_EQ(p["status"], 200) << p.dump();
        EXPECT_EQ(p["shape"]["values"]["status"], "success");
    }
    EXPECT_EQ(probes[1]["shape"]["lists"]["result"], 3);
    EXPECT_EQ(out.str().find("client-secret"), std::string::npos);
    EXPECT_EQ(out.str().find("access-"), std::string::npos);  // the fake's tokens
    EXPECT_EQ(hostaway.tokens_issued(), 1);
    // The kept token serves the next run.
    out.str("");
    EXPECT_EQ(run_channel_diagnostics(s, "Hostaway", out, err, vault), 0);
    EXPECT_EQ(hostaway.tokens_issued(), 1);

    EXPECT_EQ(run_channel_diagnostics(s, "Airbnb", out, err, vault), EXIT_USAGE);
}

}  // namespace
}  // namespace rr
