#include "files/file_import.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/dates.h"
#include "channels/channel_fixture.h"
#include "files/ical_import.h"
#include "model/platform_defaults.h"

namespace rr {
namespace {

namespace fs = std::filesystem;

class FileImport : public test::ChannelTest {
  protected:
    test::TempDir files;
    std::int64_t mare = 0, citta = 0;
    void SetUp() override {
        mare = db.property("Mare", {{"platform", 12},
                                    {"booking_platform", 16},
                                    {"pm", 25},
                                    {"cedolare", 21},
                                    {"cleaning", 30}});
        citta = db.property("Città", {{"platform", 9}});
    }
    fs::path write(const std::string& name, const std::string& bytes) {
        fs::path p = files / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::vector<Row> bookings() { return s.all("SELECT * FROM bookings ORDER BY id"); }
    // The identity of a row without an identifier column.
    static std::string key(std::int64_t pid, const char* in, const char* out, const char* guest,
                           double gross = 0) {
        CsvBooking b;
        b.checkin = in;
        b.checkout = out;
        b.guest = guest;
        b.gross = gross;
        return csv_content_key(pid, b);
    }
};

TEST_F(FileImport, SemicolonsDecimalCommaAndTheColumnsOfANewBooking) {
    fs::path f = write("export.csv",
                       "Immobile;Check-In;Check-Out;Ospite;Piattaforma;Lordo;ID\n"
                       "Mare;2024-05-01;2024-05-04;Rossi, Mario;Booking;120,50;B1\n"
                       "Mare;2024-06-01;2024-06-03;Verdi;;1.234,50;B2\n"
                       "Città;05/07/2024;08/07/2024;;;€ 90;B3\n");
    FileImportResult r = channel_import_csv(s, f);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.refresh);
    EXPECT_EQ(r.notice, Notice::info("Prenotazioni importate: 3", "CSV"));
    auto rows = bookings();
    ASSERT_EQ(rows.size(), 3u);
    const Row& b = rows[0];
    EXPECT_EQ(b["property_id"].as_int(), mare);
    EXPECT_EQ(b["platform"].text(), "Booking");
    EXPECT_EQ(b["guest"].text(), "Rossi, Mario");
    EXPECT_EQ(b["gross"].as_real(), 120.5);
    EXPECT_EQ(b["platform_pct"].as_real(), 16);
    EXPECT_EQ(b["pm_pct"].as_real(), 25);
    EXPECT_EQ(b["cedolare_pct"].as_real(), 21);
    EXPECT_EQ(b["clean_cost"].as_real(), 30);
    EXPECT_EQ(b["notes"].text(), "Importata da CSV");
    EXPECT_EQ(b["created"].text(), iso_date(today()));
    EXPECT_EQ(b["guests"].as_int(), 1);
    EXPECT_EQ(b["external_id"].text(), "B1");
    EXPECT_EQ(b["external_source"].text(), "CSV");
    EXPECT_TRUE(b["external_property_id"].is_null());
    EXPECT_TRUE(b["external_status"].is_null());
    EXPECT_EQ(b["last_synced_at"].text().size(), 26u);
    // A thousands separator and a currency sign are read.
    EXPECT_EQ(rows[1]["gross"].as_real(), 1234.5);
    EXPECT_EQ(rows[1]["platform"].text(), "CSV");
    EXPECT_EQ(rows[1]["platform_pct"].as_real(), 12);
    EXPECT_EQ(rows[2]["gross"].as_real(), 90);
    EXPECT_EQ(rows[2]["guest"].text(), "");
    EXPECT_EQ(rows[2]["property_id"].as_int(), citta);
    // Day/month/year is stored as year-month-day.
    EXPECT_EQ(rows[2]["checkin"].text(), "2024-07-05");
    EXPECT_EQ(rows[2]["checkout"].text(), "2024-07-08");

    // Twice: nothing more.
    r = channel_import_csv(s, f);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.notice.text, "Prenotazioni importate: 0\nRighe saltate: 3 (già importate: 3)");
    EXPECT_EQ(bookings().size(), 3u);
}

TEST_F(FileImport, HeaderNamesBomApartmentMatchingAndFallbackIdentifiers) {
    fs::path f = write("con bom.csv",
                       "\xEF\xBB\xBFimmobile,  Check-In ,checkout,property,guest,gross\n"
                       "Mare,2024-05-01,2024-05-02,,Uno,10\n"
                       "Mare ,2024-05-03,2024-05-04,,Spazio,10\n"
                       ",2024-05-05,2024-05-06,Città,Tre,10\n"
                       "mare,2024-05-07,2024-05-08,,Minuscolo,10\n"
                       "Tutti gli appartamenti,2024-05-07,2024-05-08,,Tutti,10\n"
                       "Mare,2024-05-09,,,Senza uscita,10\n"
                       "Mare,strano valore,2024-05-12,,Data strana,10\n");
    FileImportResult r = channel_import_csv(s, f);
    EXPECT_EQ(r.count, 2);
    auto rows = bookings();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["guest"].text(), "Uno");
    EXPECT_EQ(rows[0]["external_id"].text(), key(mare, "2024-05-01", "2024-05-02", "Uno"));
    EXPECT_EQ(rows[1]["guest"].text(), "Tre");
    EXPECT_EQ(rows[1]["property_id"].as_int(), citta);
    EXPECT_EQ(rows[1]["external_id"].text(), key(citta, "2024-05-05", "2024-05-06", "Tre"));
    // A date that reads as no day is no stay.
    EXPECT_NE(r.notice.text.find("data non valida: 1"), std::string::npos) << r.notice.text;

    // The key is the row's own: the file grown by a row on top adds that row.
    fs::path grown = write("con bom.csv",
                           "immobile,checkin,checkout,guest,gross\n"
                           "Mare,2024-09-01,2024-09-02,Nuovo,10\n"
                           "Mare,2024-05-01,2024-05-02,Uno,10\n");
    FileImportResult again = channel_import_csv(s, grown);
    EXPECT_EQ(again.count, 1);
    EXPECT_EQ(again.notice.text, "Prenotazioni importate: 1\nRighe saltate: 1 (già importate: 1)");
}

// Every row that cannot be a stay or whose amount cannot be read is passed
// over with its reason; the rest of the file is imported.
TEST_F(FileImport, ImpossibleDatesAndUnreadableAmountsAreSkippedWithTheirReason) {
    struct Row_ {
        const char *checkin, *checkout, *gross;
        bool stored;
    };
    const Row_ rows[] = {
        {"2024-05-01", "2024-04-28", "100,00", false},  // check-out before check-in
        {"2024-05-01", "2024-05-01", "100,00", false},  // no night
        {"0000-01-01", "2024-05-01", "100,00", false},
        {"2026-02-31", "2026-03-03", "100,00", false},
        {"2024-05-01", "10000-01-01", "100,00", false},  // would be cut to 10000-01-0
        {"1999-12-30", "2000-01-02", "100,00", false},
        {"2024-01-01", "2025-01-02", "100,00", false},  // 367 nights
        {"2024-05-01", "2024-05-03", "=1+1", false},
        {"2024-05-01", "2024-05-03", "abc", false},
        {"2024-05-01", "2024-05-03", "nan", false},
        {"2024-05-01", "2024-05-03", "1e999", false},
        {"2024-05-01", "2024-05-03", "99999999999999999999", false},
        {"2024-05-01", "2024-05-03", "", true},  // empty: 0, counted apart
        {"2024-05-05", "2024-05-07", "  ", true},
        {"2024-06-01", "2024-06-04", "1.250,50", true},
        {"2025-01-01", "2026-01-01", "10", true},  // 365 nights
    };
    std::string csv = "immobile;checkin;checkout;lordo;id\n";
    int n = 0;
    for (const Row_& r : rows)
        csv += std::string("Mare;") + r.checkin + ";" + r.checkout + ";" + r.gross + ";R" +
               std::to_string(n++) + "\n";
    // The preview says it before anything is written.
    const fs::path f = write("errori.csv", csv);
    const CsvPreview p = csv_preview(s, f, csv_plan_file(f));
    EXPECT_EQ(csv_preview_text(p),
              "Righe da importare: 4\n"
              "Righe saltate: 12 (data non valida: 7, importo non leggibile: 5)\n"
              "Prenotazioni senza importo: 2\n"
              "numero ospiti non presente nel file: 1 per prenotazione");
    const FileImportResult r = channel_import_csv(s, f);
    EXPECT_TRUE(r.ok) << r.notice.text;
    EXPECT_EQ(r.notice.text,
              "Prenotazioni importate: 4\n"
              "Righe saltate: 12 (data non valida: 7, importo non leggibile: 5)\n"
              "Prenotazioni senza importo: 2");
    const auto stored = bookings();
    std::vector<std::string> ids;
    for (const auto& b : stored) ids.push_back(b["external_id"].text());
    std::vector<std::string> want;
    for (std::size_t i = 0; i < std::size(rows); ++i)
        if (rows[i].stored) want.push_back("R" + std::to_string(i));
    EXPECT_EQ(ids, want);
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[0]["gross"].as_real(), 0);
    EXPECT_EQ(stored[2]["gross"].as_real(), 1250.5);
}

TEST_F(FileImport, ReimportOfRowsWithAndWithoutIdentifierAddsNothing) {
    fs::path f = write("misto.csv",
                       "immobile;checkin;checkout;id\n"
                       "Mare;2024-05-01;2024-05-02;X1\n"
                       "Mare;2024-05-03;2024-05-04;\n"
                       "Mare;2024-05-05;2024-05-06;   \n");
    EXPECT_EQ(channel_import_csv(s, f).count, 3);
    auto rows = bookings();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1]["external_id"].text(), key(mare, "2024-05-03", "2024-05-04", ""));
    // Blanks are no identifier.
    EXPECT_EQ(rows[2]["external_id"].text(), key(mare, "2024-05-05", "2024-05-06", ""));
    EXPECT_EQ(channel_import_csv(s, f).count, 0);
    EXPECT_EQ(bookings().size(), 3u);
}

TEST_F(FileImport, QuotedFieldsTabsAndDialects) {
    fs::path f = write("tab.tsv",
                       "immobile\tcheckin\tcheckout\tospite\tid\r\n"
                       "Mare\t2024-05-01\t2024-05-02\t\"Rossi\tMario\r\nsecondo rigo\"\tT1\r\n"
                       "\r\n"
                       "\"Mare\"\t2024-05-03\t2024-05-04\t\"detto \"\"Il Rosso\"\"\"\tT2\r\n");
    FileImportResult r = channel_import_csv(s, f);
    EXPECT_EQ(r.count, 2);
    auto rows = bookings();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["guest"].text(), "Rossi\tMario\nsecondo rigo");
    EXPECT_EQ(rows[1]["guest"].text(), "detto \"Il Rosso\"");

    struct Case {
        const char* sample;
        char delimiter;
        char quote;
        bool skip;
    } cases[] = {
        {"a;b;c\n1;2,5;3\n", ';', '"', false},
        {"a,b,c\n1,\"2;5\",3\n", ',', '"', false},
        {"a,b\n'x,y',2\n", ',', '\'', false},
        {"a; b; c\n1; 2; 3\n", ';', '"', true},
        {"a\tb\n1\t2\n", '\t', '"', false},
        {"a;b\n1;2\n3;4\n5", ';', '"', false},  // the cut last line is not judged
    };
    for (const Case& c : cases) {
        EXPECT_EQ(csv_sniff(c.sample), (CsvDialect{c.delimiter, c.quote, c.skip})) << c.sample;
    }
    CsvTable t = csv_read("immobile; checkin; checkout\nMare; 2024-01-01; 2024-01-02\n");
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0][0], "Mare");
    EXPECT_EQ(t.header[1], "checkin");
}

TEST_F(FileImport, NoDelimiterNulAndAMissingFileAreErrors) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"one.csv", "immobile\nMare\nCittà\n",
         "Impossibile riconoscere il separatore del file CSV (punto e virgola, virgola o "
         "tabulazione)."},
        {"empty.csv", "", "Impossibile riconoscere il separatore"},
        {"nul.csv", std::string("a;b\n1;\0\n", 8), "caratteri nulli"},
    };
    for (const Case& c : cases) {
        FileImportResult r = channel_import_csv(s, write(c.name, c.bytes));
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_FALSE(r.refresh);
        EXPECT_EQ(r.notice.kind, Notice::Kind::error);
        EXPECT_EQ(r.notice.title, "CSV");
        EXPECT_NE(r.notice.text.find(c.reason), std::string::npos) << r.notice.text;
    }
    FileImportResult r = channel_import_csv(s, files / "assente.csv");
    EXPECT_EQ(r.notice, Notice::error("Il file assente.csv non esiste.", "CSV"));
    EXPECT_TRUE(bookings().empty());
}

TEST_F(FileImport, CsvWriteFailureKeepsWhatWasImported) {
    s.run(
        "CREATE TRIGGER refuse BEFORE INSERT ON bookings WHEN NEW.external_id = 'B2' "
        "BEGIN SELECT RAISE(ABORT, 'disco pieno'); END");
    FileImportResult r =
        channel_import_csv(s, write("x.csv",
                                    "immobile;checkin;checkout;id\nMare;2024-05-01;2024-05-02;B1\n"
                                    "Mare;2024-05-01;2024-05-02;B2\n"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.count, 1);
    EXPECT_NE(r.notice.text.find("disco pieno"), std::string::npos);
    EXPECT_EQ(r.notice.title, "CSV");
    EXPECT_EQ(bookings().size(), 1u);
}

// Fields beyond the limit are cut at a character boundary and counted; a
// field and a character may straddle the pieces the file is read in.
TEST_F(FileImport, LongFieldsAreCutAndCountedInTheSummary) {
    std::string two_byte;  // "è" ending exactly at the limit, then more
    for (std::size_t i = 0; i + 1 < FILE_FIELD_CHARS; ++i) two_byte += 'x';
    two_byte += "\xC3\xA8ppp";
    std::string huge;  // three pieces of "à", a character across each edge
    for (int i = 0; i < 1600000; ++i) huge += "\xC3\xA0";
    FileImportResult r = channel_import_csv(
        s, write("long.csv", "immobile;checkin;checkout;ospite;id\nMare;2024-05-01;2024-05-02;" +
                                 two_byte + ";B1\nMare;2024-06-01;2024-06-02;\"" + huge +
                                 "\";B2\nMare;2024-07-01;2024-07-02;Rossi;B3\n"));
    EXPECT_TRUE(r.ok) << r.notice.text;
    EXPECT_EQ(r.notice, Notice::info("Prenotazioni importate: 3\nCampi troncati: 2", "CSV"));
    auto rows = bookings();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["guest"].text(), two_byte.substr(0, two_byte.size() - 3));
    EXPECT_EQ(rows[1]["guest"].text(), huge.substr(0, 2 * FILE_FIELD_CHARS));
    EXPECT_EQ(rows[2]["guest"].text(), "Rossi");
    EXPECT_EQ(rows[2]["external_id"].text(), "B3");

    // A row of far too many fields keeps the first ones.
    r = channel_import_csv(s, write("wide.csv",
                                    "immobile;checkin;checkout;id\n"
                                    "Mare;2024-09-01;2024-09-02;B9" +
                                        std::string(FILE_FIELD_CHARS + 2, ';') + "\n"));
    EXPECT_EQ(r.notice, Notice::info("Prenotazioni importate: 1\nCampi troncati: 6", "CSV"));

    // No cut field: no such line.
    r = channel_import_csv(s, write("short.csv",
                                    "immobile;checkin;checkout;id\n"
                                    "Mare;2024-08-01;2024-08-02;B4\n"));
    EXPECT_EQ(r.notice, Notice::info("Prenotazioni importate: 1", "CSV"));

    r = channel_import_ical(
        s,
        write("long.ics", "BEGIN:VEVENT\r\nUID:" + std::string(3 * 1048576, 'u') +
                              "\r\nDTSTART:20240907\r\nDTEND:20240910\r\nSUMMARY:" + huge +
                              "\r\nEND:VEVENT\r\n"),
        "Mare");
    EXPECT_EQ(r.notice, Notice::info("Eventi importati: 1\nCampi troncati: 2", "iCal"));
    auto last = s.one("SELECT guest, external_id, checkin FROM bookings WHERE platform = 'iCal'");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->at(0).text(), huge.substr(0, 2 * FILE_FIELD_CHARS));
    EXPECT_EQ(last->at(1).text(), std::string(FILE_FIELD_CHARS, 'u'));
    EXPECT_EQ(last->at(2).text(), "2024-09-07");
}

TEST_F(FileImport, UnclosedQuoteIsAnErrorAndNothingIsWritten) {
    FileImportResult r = channel_import_csv(
        s, write("q.csv",
                 "immobile;checkin;checkout;id\r\nMare;2024-05-01;2024-05-02;B1\r\n"
                 "Mare;2024-05-03;2024-05-04;B2\r\n\r\nMare;2024-05-05;\"2024\r\n"
                 "x;y\r\n"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.notice, Notice::error("Virgolette non chiuse dalla riga 5.", "CSV"));
    EXPECT_EQ(bookings().size(), 0u);
    EXPECT_THROW(csv_read("a;b\n\"1;2\n"), ImportError);
    EXPECT_THROW(ical_read(std::string("BEGIN:VEVENT\nUID:\0\n", 19)), ImportError);
}

const char* const CALENDAR =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
    "BEGIN:VEVENT\r\nUID:ev-1@host\r\nDTSTART;VALUE=DATE:20240507\r\n"
    "DTEND;VALUE=DATE:20240510\r\nSUMMARY:Reserved\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:ev-2@host\r\nDTSTART:20240601T220000Z\r\nDTEND:20240603T090000Z\r\n"
    "SUMMARY:Not available\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:ev-3\r\nDTSTART;VALUE=DATE:20240701\r\nDURATION:P3D\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nDTSTART:20240801\r\nDTEND:2024-08-05\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

TEST_F(FileImport, IcalEventsBecomeBookingsOfTheChosenApartment) {
    fs::path f = write("airbnb.ics", CALENDAR);
    FileImportResult r = channel_import_ical(s, f, "Città");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.notice, Notice::info("Eventi importati: 4", "iCal"));
    auto rows = bookings();
    ASSERT_EQ(rows.size(), 4u);
    // All-day 7th to 10th: three nights.
    EXPECT_EQ(rows[0]["checkin"].text(), "2024-05-07");
    EXPECT_EQ(rows[0]["checkout"].text(), "2024-05-10");
    EXPECT_EQ(rows[0]["guest"].text(), "Prenotazione iCal");  // "Reserved"
    EXPECT_EQ(rows[0]["external_id"].text(), "ev-1@host");
    EXPECT_EQ(rows[0]["external_source"].text(), "iCal");
    EXPECT_EQ(rows[0]["platform"].text(), "iCal");
    EXPECT_EQ(rows[0]["property_id"].as_int(), citta);
    EXPECT_EQ(rows[0]["gross"].as_real(), 0);
    EXPECT_EQ(rows[0]["platform_pct"].as_real(), 9);
    EXPECT_EQ(rows[0]["notes"].text(), "Importata da iCal");
    EXPECT_EQ(rows[0]["ical_feed"].text(), "file:airbnb.ics");
    EXPECT_EQ(rows[0]["rent_collected_by"].text(), "manager");  // no platform row for iCal
    // UTC: the local date in Italy, 22:00 UTC being midnight in summer.
    EXPECT_EQ(rows[1]["checkin"].text(), "2024-06-02");
    EXPECT_EQ(rows[1]["checkout"].text(), "2024-06-03");
    EXPECT_EQ(rows[1]["guest"].text(), "Blocco iCal");  // "Not available"
    // DURATION in place of DTEND.
    EXPECT_EQ(rows[2]["external_id"].text(), "ev-3");
    EXPECT_EQ(rows[2]["checkin"].text(), "2024-07-01");
    EXPECT_EQ(rows[2]["checkout"].text(), "2024-07-04");
    // No UID after three imported events: count 3.
    EXPECT_EQ(rows[3]["external_id"].text(), "ical-3-airbnb.ics");
    EXPECT_EQ(rows[3]["guest"].text(), "Prenotazione iCal");
    EXPECT_EQ(rows[3]["checkin"].text(), "2024-08-01");
    EXPECT_EQ(rows[3]["checkout"].text(), "2024-08-05");

    // Twice: nothing more, although the event without UID now meets count 0.
    r = channel_import_ical(s, f, "Città");
    EXPECT_EQ(r.notice,
              Notice::info("Eventi importati: 0\nRighe saltate: 4 (già importate: 4)", "iCal"));
    EXPECT_EQ(bookings().size(), 4u);
    s.run("DELETE FROM bookings WHERE external_id = 'ev-1@host'");
    EXPECT_EQ(channel_import_ical(s, f, "Città").count, 1);  // deleted by hand: back again

    // An event without dates is told apart.
    r = channel_import_ical(s,
                            write("x.ics",
                                  "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:nd\r\nEND:VEVENT\r\n"
                                  "END:VCALENDAR\r\n"),
                            "Città");
    EXPECT_EQ(r.notice,
              Notice::info("Eventi importati: 0\nRighe saltate: 1 (senza date: 1)", "iCal"));
}

TEST_F(FileImport, IcalErrorsAndTheNoApartmentWarning) {
    FileImportResult r = channel_import_ical(s, files / "manca.ics", "Mare");
    EXPECT_EQ(r.notice, Notice::error("Il file manca.ics non esiste.", "iCal"));
    r = channel_import_ical(s, files.path(), "Mare");
    EXPECT_EQ(r.notice.kind, Notice::Kind::error);

    s.run(
        "CREATE TRIGGER refuse BEFORE INSERT ON bookings WHEN NEW.external_id = 'ev-2@host' "
        "BEGIN SELECT RAISE(ABORT, 'disco pieno'); END");
    r = channel_import_ical(s, write("a.ics", CALENDAR), "Mare");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.notice.title, "iCal");
    EXPECT_NE(r.notice.text.find("disco pieno"), std::string::npos);
    EXPECT_EQ(bookings().size(), 1u);

    s.run("DELETE FROM properties");
    r = channel_import_ical(s, write("a.ics", CALENDAR), "Mare");
    EXPECT_EQ(r.notice, Notice::warning("Crea prima almeno un immobile.", "iCal"));
}

}  // namespace
}  // namespace rr

namespace rr {
namespace {

// Who collects the city tax comes from the platform's default when the
// import creates the booking, and is left alone afterwards.
TEST_F(FileImport, NewBookingsTakeThePlatformsCityTaxCollector) {
    save_platform_default(s, {"Airbnb", true, true});
    save_platform_default(s, {"Booking", false, false});
    fs::path f = write("export.csv",
                       "Immobile;Check-In;Check-Out;Piattaforma;Lordo;ID\n"
                       "Mare;2024-05-01;2024-05-04;Airbnb Inc.;120;A1\n"
                       "Mare;2024-06-01;2024-06-03;Booking.com;90;B1\n"
                       "Mare;2024-07-01;2024-07-03;;90;C1\n");
    ASSERT_EQ(channel_import_csv(s, f).count, 3);
    auto by = [&] {
        std::vector<std::string> out;
        for (const Row& r : bookings()) out.push_back(r["city_tax_collected_by"].text());
        return out;
    };
    EXPECT_EQ(by(), (std::vector<std::string>{"portal", "manager", "manager"}));
    // The user changes one booking and the default; a new import changes neither.
    s.run("UPDATE bookings SET city_tax_collected_by = 'manager' WHERE external_id = 'A1'");
    save_platform_default(s, {"Booking", false, true});
    EXPECT_EQ(channel_import_csv(s, f).count, 0);
    EXPECT_EQ(by(), (std::vector<std::string>{"manager", "manager", "manager"}));
}

}  // namespace
}  // namespace rr
