// `import csv FILE` with the choices of the window's preview.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "store/store.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

namespace fs = std::filesystem;

class ImportCsvCommand : public ::testing::Test {
  protected:
    test::TempDir home;
    test::ScopedEnv env{"LOCALAPPDATA", home.path().string()};

    void SetUp() override {
        Store s(Store::default_file());
        s.run("INSERT INTO properties (name) VALUES ('Mare'), ('Città')");
    }
    fs::path write(const std::string& name, const std::string& bytes) {
        fs::path p = home / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::vector<std::string> rows() {
        Store s(Store::default_file());
        std::vector<std::string> out;
        for (const Row& r :
             s.all("SELECT p.name, b.external_id, b.checkin, b.checkout, b.guest, b.gross "
                   "FROM bookings b JOIN properties p ON p.id = b.property_id ORDER BY b.id"))
            // A row's content key is written as its form alone.
            out.push_back(
                r["name"].text() + "|" +
                (r["external_id"].text().starts_with("csv#") && r["external_id"].text().size() == 24
                     ? std::string("csv#KEY")
                     : r["external_id"].text()) +
                "|" + r["checkin"].text() + "|" + r["checkout"].text() + "|" + r["guest"].text() +
                "|" + std::to_string(r["gross"].as_real()));
        return out;
    }
};

TEST_F(ImportCsvCommand, TheChoicesOverrideTheGuesses) {
    // Nothing in the values tells the order or the form: day first and
    // Italian unless told.
    fs::path f = write("ambiguo.csv",
                       "checkin;checkout;guest;gross;status\n3/4/2026;3/6/2026;Rossi;1.234;ok\n"
                       "6/4/2026;8/4/2026;Verdi;10;Annullata\n");
    test::RunResult r = test::run_binary({"import", "csv", f.string(), "--property", "Città",
                                          "--date-order", "mdy", "--number-format", "en"},
                                         home);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Prenotazioni importate: 1\nRighe saltate: 1 (cancellate: 1)\n");
    EXPECT_EQ(rows(), std::vector<std::string>{"Città|csv#KEY|2026-03-04|2026-03-06|"
                                               "Rossi|1.234000"});

    // Headers the program does not know, named on the command line; the
    // status column left out.
    fs::path g = write("nomi.csv",
                       "Casa,Quando,Fino a,Chi,Soldi,Esito\n"
                       "Mare,3/4/2026,5/4/2026,Bianchi,1.234,Annullata\n");
    r = test::run_binary(
        {"import", "csv", g.string(), "--column", "apartment=casa", "--column", "checkin=Quando",
         "--column", "checkout= fino a ", "--column", "guest=Chi", "--column", "gross=Soldi",
         "--column", "status=", "--column", "id="},
        home);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Prenotazioni importate: 1\n");
    EXPECT_EQ(rows().back(), "Mare|csv#KEY|2026-04-03|2026-04-05|Bianchi|1234.000000");
}

TEST_F(ImportCsvCommand, EncodingOfAnItalianExcelFile) {
    fs::path f = write("excel.csv",
                       "Immobile;Cliente;Arrivo;Partenza;Subtotale\r\n"
                       "Citt\xE0;Sant\xE0;05/03/2026;08/03/2026;\x80 1.234,50\r\n");
    test::RunResult r =
        test::run_binary({"import", "csv", f.string(), "--encoding", "utf-8"}, home);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Il file non è un testo UTF-8 valido (byte non valido alla posizione 48).\n");
    EXPECT_TRUE(rows().empty());
    r = test::run_binary({"import", "csv", f.string(), "--encoding", "Windows-1252"}, home);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(rows(),
              std::vector<std::string>{"Città|csv#KEY|2026-03-05|2026-03-08|Santà|1234.500000"});
}

TEST_F(ImportCsvCommand, FailuresAndUsageErrors) {
    fs::path f = write("a.csv", "immobile;checkin;checkout\nMare;2026-01-01;2026-01-02\n");
    struct Failure {
        std::vector<std::string> args;
        const char* err;
    } failures[] = {
        {{"--property", "Monti"}, "Immobile non trovato: Monti.\n"},
        {{"--property", "Tutti gli appartamenti"},
         "Immobile non trovato: Tutti gli appartamenti.\n"},
        {{"--column", "guest=Ospite"}, "Colonna non trovata nel file: Ospite.\n"},
    };
    for (const Failure& c : failures) {
        std::vector<std::string> args = {"import", "csv", f.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        test::RunResult r = test::run_binary(args, home);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    struct Usage {
        std::vector<std::string> args;
        const char* message;
    } usages[] = {
        {{"--date-order", "ddmm"}, "Valore non valido per --date-order: ddmm (dmy, mdy, ymd)"},
        {{"--number-format", "de"}, "Valore non valido per --number-format: de (it, en)"},
        {{"--encoding", "latin1"}, "Valore non valido per --encoding: latin1"},
        {{"--column", "ospite=Nome"}, "Valore non valido per --column: ospite=Nome"},
        {{"--column", "guest"}, "Valore non valido per --column: guest"},
        {{"--property", "Mare", "--column", "apartment=immobile"}, "si escludono"},
        {{"--encoding"}, "Valore mancante per --encoding"},
        {{"--delimiter", ";"}, "Opzione sconosciuta: --delimiter"},
    };
    for (const Usage& c : usages) {
        std::vector<std::string> args = {"import", "csv", f.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        test::RunResult r = test::run_binary(args, home);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Uso: rorora-rovorez import csv FILE [--property NOME]"),
                  std::string::npos);
    }
    EXPECT_TRUE(rows().empty());
}

// A file of a platform the program cannot tell from its columns: the
// platform named for every row, whose commission the stored rows take.
TEST_F(ImportCsvCommand, PlatformForEveryRow) {
    {
        Store s(Store::default_file());
        s.run(
            "UPDATE property_settings SET platform = 10, booking_platform = 17, "
            "airbnb_platform = 3 WHERE property_id = (SELECT id FROM properties WHERE name = "
            "'Mare')");
    }
    fs::path f = write("canale.csv",
                       "immobile;checkin;checkout;ospite;lordo;piattaforma\n"
                       "Mare;2026-01-01;2026-01-03;Rossi;200;Vrbo\n"
                       "Mare;2026-02-01;2026-02-03;Verdi;300;\n");
    test::RunResult r =
        test::run_binary({"import", "csv", f.string(), "--platform", " Booking.com "}, home);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Prenotazioni importate: 2\n");
    Store s(Store::default_file());
    std::vector<std::string> got;
    for (const Row& row : s.all("SELECT platform, platform_pct FROM bookings ORDER BY id"))
        got.push_back(row["platform"].text() + "|" + std::to_string(row["platform_pct"].as_real()));
    // The file's own platform column gives way to the option.
    EXPECT_EQ(got, (std::vector<std::string>{"Booking.com|17.000000", "Booking.com|17.000000"}));

    struct Usage {
        std::vector<std::string> args;
        const char* message;
    } usages[] = {
        {{"--platform", "Airbnb", "--column", "platform=piattaforma"},
         "--platform e --column platform=... si escludono"},
        {{"--platform", " "}, "Valore non valido per --platform"},
        {{"--platform"}, "Valore mancante per --platform"},
    };
    for (const Usage& c : usages) {
        std::vector<std::string> args = {"import", "csv", f.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        r = test::run_binary(args, home);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("[--platform NOME]"), std::string::npos) << r.err;
    }
    EXPECT_EQ(s.one("SELECT COUNT(*) FROM bookings")->at(0).as_int(), 2);
}

}  // namespace
}  // namespace rr
