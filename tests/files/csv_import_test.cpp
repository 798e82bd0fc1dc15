// CSV files as the platforms write them, through the plan, its preview and
// the import.
#include <gtest/gtest.h>

#include <fstream>

#include "channels/channel_fixture.h"
#include "files/csv_plan.h"
#include "files/file_import.h"
#include "model/calc.h"

namespace rr {
namespace {

namespace fs = std::filesystem;

// Shaped as Airbnb's reservations export: US dates, euro amounts in the
// English form, its status words.
const char* const AIRBNB =
    "Confirmation code,Status,Guest name,Contact,# of adults,# of children,# of infants,Start "
    "date,End date,# of nights,Booked,Listing,Earnings\n"
    "HMABCD1234,Confirmed,Giulia Bianchi,+39 333 1234567,2,0,0,9/2/2026,9/5/2026,3,8/1/2026,"
    "Mare,\"\xE2\x82\xAC"
    "1,250.00\"\n"
    "HMEFGH5678,Canceled by guest,John Smith,,2,0,0,9/14/2026,9/18/2026,4,8/2/2026,Mare,"
    "\xE2\x82\xAC"
    "0.00\n"
    "HMIJKL9012,Past guest,Anna Rossi,,1,0,0,10/12/2026,10/15/2026,3,9/1/2026,Citt\xC3\xA0,"
    "\xE2\x82\xAC"
    "480.50\n"
    "HMMNOP3456,Confirmed,Luca Neri,,1,0,0,10/20/2026,10/22/2026,2,9/1/2026,Chalet,"
    "\xE2\x82\xAC"
    "200.00\n"
    "HMQRST7890,Confirmed,Senza Date,,1,0,0,,,0,9/1/2026,Mare,\xE2\x82\xAC"
    "0.00\n";

// Shaped as Booking.com's extranet reservations list: "450 EUR", its
// status codes, the unit type in place of an apartment of ours.
const char* const BOOKING =
    "Book number,Booked by,Guest name(s),Check-in,Check-out,Booked on,Status,Rooms,Persons,"
    "Adults,Children,Price,Commission %,Commission amount,Remarks,Booker country,Travel "
    "purpose,Device,Unit type,Duration (nights)\n"
    "4012345678,\"Muller, Hans\",Hans Muller,2026-07-01,2026-07-04,2026-05-02 10:11:12,ok,1,2,2,"
    "0,450 EUR,15,67.5 EUR,,de,Leisure,Desktop,Appartamento con vista mare,3\n"
    "4012345679,Jane Doe,Jane Doe,2026-07-10,2026-07-12,2026-05-03 09:00:00,cancelled_by_guest,"
    "1,1,1,0,300 EUR,15,45 EUR,,gb,Leisure,Mobile,Appartamento con vista mare,2\n"
    "4012345680,Ana Lopez,Ana Lopez,2026-08-01,2026-08-08,2026-05-04 08:00:00,ok,1,3,2,1,"
    "\"1,234.50 EUR\",15,185.18 EUR,,es,Leisure,Desktop,Appartamento con vista mare,7\n";

// An Italian spreadsheet saved by Excel: semicolons, Windows-1252 ("à" is
// E0, "€" is 80), the Italian number form, "Annullata".
const std::string ITALIAN =
    "Codice;Cliente;Immobile;Arrivo;Partenza;Subtotale;Stato\r\n"
    "IT-1;Niccol\xF2 S\xE0;Citt\xE0;05/03/2026;08/03/2026;\x80 1.234,50;Confermata\r\n"
    "IT-2;Verdi;Mare;15/03/2026;18/03/2026;\x80 320,00;Annullata\r\n"
    "IT-3;Bianchi;Mare;20/03/2026;22/03/2026;\x80 95,00;Confermata\r\n";

class CsvImport : public test::ChannelTest {
  protected:
    test::TempDir files;
    std::int64_t mare = 0, citta = 0;
    void SetUp() override {
        mare = db.property("Mare",
                           {{"platform", 12}, {"booking_platform", 17}, {"airbnb_platform", 3}});
        citta = db.property("Città");
    }
    fs::path write(const std::string& name, const std::string& bytes) {
        fs::path p = files / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // The stored CSV bookings as the preview shows them before the import.
    std::vector<CsvPreviewRow> stored() {
        std::vector<CsvPreviewRow> out;
        for (const Row& r :
             s.all("SELECT p.name, b.external_id, b.checkin, b.checkout, b.guest, b.platform, "
                   "b.gross, b.guests FROM bookings b JOIN properties p ON p.id = b.property_id "
                   "WHERE b.external_source = 'CSV' ORDER BY b.id"))
            out.push_back({r["name"].text(), r["external_id"].text(), r["checkin"].text(),
                           r["checkout"].text(), r["guest"].text(), r["platform"].text(),
                           r["gross"].as_real(), r["guests"].as_int(), "nuova"});
        return out;
    }
    // The preview's rows that the import will store.
    static std::vector<CsvPreviewRow> news(const CsvPreview& p) {
        std::vector<CsvPreviewRow> out;
        for (const CsvPreviewRow& r : p.rows)
            if (r.status == "nuova") out.push_back(r);
        return out;
    }
    static std::vector<std::string> statuses(const CsvPreview& p) {
        std::vector<std::string> out;
        for (const CsvPreviewRow& r : p.rows) out.push_back(r.status);
        return out;
    }
};

TEST_F(CsvImport, AirbnbExportWithUsDatesAndEnglishAmounts) {
    fs::path f = write("airbnb.csv", AIRBNB);
    CsvPlan plan = csv_plan_file(f);
    EXPECT_EQ(plan.encoding, TextEncoding::utf8);
    EXPECT_EQ(plan.date_order, DateOrder::mdy);
    EXPECT_EQ(plan.number_form, NumberForm::en);
    EXPECT_EQ(plan.rows, 5);
    EXPECT_EQ(plan.header[11], "Listing");
    EXPECT_EQ(plan.of(CsvField::apartment), std::vector<std::size_t>{11});
    EXPECT_FALSE(plan.error);

    CsvPreview p = csv_preview(s, f, plan);
    const std::vector<CsvPreviewRow> want = {
        {"Mare", "HMABCD1234", "2026-09-02", "2026-09-05", "Giulia Bianchi", "Airbnb", 1250, 2,
         "nuova"},
        {"Città", "HMIJKL9012", "2026-10-12", "2026-10-15", "Anna Rossi", "Airbnb", 480.5, 1,
         "nuova"},
    };
    EXPECT_EQ(news(p), want);
    EXPECT_EQ(statuses(p),
              (std::vector<std::string>{"nuova", "saltata: cancellate", "nuova",
                                        "saltata: senza immobile", "saltata: senza date"}));
    EXPECT_EQ(csv_preview_text(p),
              "Righe da importare: 2\nRighe saltate: 3 (senza immobile: 1, senza date: 1, "
              "cancellate: 1)");
    EXPECT_TRUE(stored().empty());  // the preview writes nothing

    FileImportResult r = channel_import_csv(s, f);
    EXPECT_EQ(r.notice, Notice::info("Prenotazioni importate: 2\nRighe saltate: 3 (senza "
                                     "immobile: 1, senza date: 1, cancellate: 1)",
                                     "CSV"));
    EXPECT_EQ(stored(), want);
    // Airbnb's commission, in the stored row and in its figures.
    auto row = s.one("SELECT * FROM bookings WHERE external_id = 'HMABCD1234'");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->get("platform_pct").as_real(), 3);
    EXPECT_DOUBLE_EQ(calc(s, *row).platform, calc(s, *row).base * 3 / 100);
    // Airbnb collects the rent and withholds on it itself.
    EXPECT_EQ(row->get("rent_collected_by").text(), "portal");

    // Again: the preview and the import both see them there.
    p = csv_preview(s, f, plan);
    EXPECT_TRUE(news(p).empty());
    EXPECT_EQ(p.rows.at(0).status, "già importata (HMABCD1234)");
    EXPECT_EQ(p.skipped.of(SkipReason::already_imported), 2);
    r = channel_import_csv(s, f, plan);
    EXPECT_EQ(r.notice.text,
              "Prenotazioni importate: 0\nRighe saltate: 5 (senza immobile: 1, senza date: 1, "
              "già importate: 2, cancellate: 1)");
}

TEST_F(CsvImport, BookingComExportIntoTheApartmentChosenForEveryRow) {
    fs::path f = write("Check-in_2026.csv", BOOKING);
    CsvPlan plan = csv_plan_file(f);
    EXPECT_EQ(plan.date_order, DateOrder::ymd);
    EXPECT_EQ(plan.number_form, NumberForm::en);
    EXPECT_EQ(plan.of(CsvField::guest), (std::vector<std::size_t>{2, 1}));
    // Its unit type is no apartment of ours.
    CsvPreview p = csv_preview(s, f, plan);
    EXPECT_EQ(p.stored, 0);
    EXPECT_EQ(p.skipped.of(SkipReason::no_apartment), 3);

    ASSERT_TRUE(csv_set_column(plan, CsvField::apartment, ""));
    plan.property = "Mare";
    p = csv_preview(s, f, plan);
    const std::vector<CsvPreviewRow> want = {
        {"Mare", "4012345678", "2026-07-01", "2026-07-04", "Hans Muller", "Booking.com", 450, 2,
         "nuova"},
        {"Mare", "4012345680", "2026-08-01", "2026-08-08", "Ana Lopez", "Booking.com", 1234.5, 3,
         "nuova"},
    };
    EXPECT_EQ(news(p), want);
    EXPECT_EQ(p.skipped, (SkipCounts{{0, 0, 0, 1}}));
    FileImportResult r = channel_import_csv(s, f, plan);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(stored(), want);
    auto pct = s.one("SELECT platform_pct FROM bookings WHERE external_id = '4012345678'");
    EXPECT_EQ(pct->at(0).as_real(), 17);  // the apartment's Booking.com commission
}

TEST_F(CsvImport, ItalianExcelFileInWindows1252) {
    fs::path f = write("prenotazioni.csv", ITALIAN);
    CsvPlan plan = csv_plan_file(f);
    EXPECT_EQ(plan.encoding, TextEncoding::windows1252);
    EXPECT_EQ(plan.dialect.delimiter, ';');
    EXPECT_EQ(plan.date_order, DateOrder::dmy);
    EXPECT_EQ(plan.number_form, NumberForm::it);
    FileImportResult r = channel_import_csv(s, f, plan);
    EXPECT_EQ(r.notice.text, "Prenotazioni importate: 2\nRighe saltate: 1 (cancellate: 1)");
    const std::vector<CsvPreviewRow> want = {
        {"Città", "IT-1", "2026-03-05", "2026-03-08", "Niccolò Sà", "CSV", 1234.5, 1, "nuova"},
        {"Mare", "IT-3", "2026-03-20", "2026-03-22", "Bianchi", "CSV", 95, 1, "nuova"},
    };
    EXPECT_EQ(stored(), want);

    // Asked to read it as UTF-8, it is refused whole, as before.
    EXPECT_THROW(
        {
            try {
                csv_plan_file(f, TextEncoding::utf8);
            } catch (const ImportError& e) {
                EXPECT_STREQ(e.what(),
                             "Il file non è un testo UTF-8 valido (byte non valido alla "
                             "posizione 68).");
                throw;
            }
        },
        ImportError);
    // A UTF-8 file read as Windows-1252 is the user's choice: the preview
    // shows what that gives.
    fs::path u = write("utf8.csv",
                       "immobile;ospite;checkin;checkout\nMare;Citt\xC3\xA0;"
                       "2026-01-01;2026-01-02\n");
    plan = csv_plan_file(u, TextEncoding::windows1252);
    EXPECT_EQ(csv_preview(s, u, plan).rows.at(0).guest, "Citt\xC3\x83\xC2\xA0");
}

TEST_F(CsvImport, NoApartmentColumnAndTheFallbackIdentifiers) {
    fs::path f = write("stanza.csv",
                       "checkin,checkout,guest,gross\n2026-04-01,2026-04-03,Rossi,100\n"
                       "2026-04-05,2026-04-07,Verdi,\"1,000.50\"\n");
    CsvPlan plan = csv_plan_file(f);
    EXPECT_TRUE(plan.of(CsvField::apartment).empty());
    CsvPreview p = csv_preview(s, f, plan);
    EXPECT_EQ(csv_preview_text(p),
              "Righe da importare: 0\nRighe saltate: 2 (senza immobile: 2)\nnumero ospiti non "
              "presente nel file: 1 per prenotazione");
    plan.property = "Mare";
    p = csv_preview(s, f, plan);
    ASSERT_EQ(p.rows.size(), 2u);
    CsvBooking verdi;
    verdi.checkin = "2026-04-05";
    verdi.checkout = "2026-04-07";
    verdi.guest = "Verdi";
    EXPECT_EQ(p.rows[1].id, csv_content_key(mare, verdi));
    EXPECT_EQ(p.rows[1].gross, 1000.5);
    EXPECT_TRUE(channel_import_csv(s, f, plan).ok);
    EXPECT_EQ(stored(), p.rows);
    // The same stays again: there already, by the same keys.
    p = csv_preview(s, f, plan);
    EXPECT_EQ(p.skipped.of(SkipReason::already_imported), 2);
    EXPECT_EQ(p.rows[1].status, "già importata (" + csv_content_key(mare, verdi) + ")");

    // Read in another encoding, the user's choices stay.
    plan.date_order = DateOrder::mdy;
    plan.date_order_chosen = true;
    ASSERT_TRUE(csv_set_column(plan, CsvField::guest, ""));
    CsvPlan again = csv_replan(f, plan, TextEncoding::windows1252);
    EXPECT_EQ(again.encoding, TextEncoding::windows1252);
    EXPECT_EQ(again.property, "Mare");
    EXPECT_EQ(again.date_order, DateOrder::mdy);
    EXPECT_TRUE(again.of(CsvField::guest).empty());
    EXPECT_EQ(again.number_form, NumberForm::en);  // still the guess
}

// The preview shows the first twenty rows exactly as the import stores them.
TEST_F(CsvImport, PreviewRowsAreTheStoredRows) {
    std::string text = "id;immobile;checkin;checkout;ospite;lordo\n";
    for (int i = 0; i < 25; ++i)
        text += "P" + std::to_string(1000 + i) + ";" + (i % 2 ? "Mare" : "Città") + ";0" +
                std::to_string(1 + i % 9) + "/0" + std::to_string(1 + i % 9) + "/2027;1" +
                std::to_string(i % 9) + "/0" + std::to_string(1 + i % 9) + "/2027;Ospite " +
                std::to_string(i) + ";1.234.5" + std::to_string(i % 10) + "0,25\n";
    text += "P1000;Mare;01/01/2027;02/01/2027;Doppione;1\n";
    fs::path f = write("venti.csv", text);
    CsvPlan plan = csv_plan_file(f);
    CsvPreview p = csv_preview(s, f, plan);
    EXPECT_EQ(p.stored, 25);
    ASSERT_EQ(p.rows.size(), CSV_PREVIEW_ROWS);
    EXPECT_EQ(p.skipped, (SkipCounts{{0, 0, 1, 0}}));  // the repeated identifier
    FileImportResult r = channel_import_csv(s, f, plan);
    EXPECT_EQ(r.count, 25);
    std::vector<CsvPreviewRow> all = stored();
    ASSERT_EQ(all.size(), 25u);
    EXPECT_EQ(std::vector<CsvPreviewRow>(all.begin(), all.begin() + 20), p.rows);
    EXPECT_EQ(all[3].gross, 1234530.25);
}

TEST_F(CsvImport, UnclosedQuoteIsShownInThePreviewAndNothingIsWritten) {
    fs::path f = write("aperta.csv",
                       "immobile;checkin;checkout;id\nMare;2026-05-01;2026-05-02;B1\n"
                       "Mare;\"2026-05-03;2026-05-04;B2\nMare;2026-06-01;2026-06-02;B3\n");
    CsvPlan plan = csv_plan_file(f);
    ASSERT_TRUE(plan.error);
    CsvPreview p = csv_preview(s, f, plan);
    EXPECT_EQ(csv_preview_text(p),
              "Virgolette non chiuse dalla riga 3.\nNon verrà importata nessuna prenotazione.");
    EXPECT_TRUE(p.rows.empty());
    FileImportResult r = channel_import_csv(s, f, plan);
    EXPECT_EQ(r.notice, Notice::error("Virgolette non chiuse dalla riga 3.", "CSV"));
    EXPECT_TRUE(stored().empty());

    // A file that lost its closing quote after the preview: still nothing.
    fs::path g = write("poi.csv", "immobile;checkin;checkout;id\nMare;2026-05-01;2026-05-02;B1\n");
    plan = csv_plan_file(g);
    ASSERT_FALSE(plan.error);
    write("poi.csv", "immobile;checkin;checkout;id\nMare;2026-05-01;2026-05-02;B1\n\"Mare\n");
    r = channel_import_csv(s, g, plan);
    EXPECT_EQ(r.notice, Notice::error("Virgolette non chiuse dalla riga 3.", "CSV"));
    EXPECT_TRUE(stored().empty());
}

}  // namespace
}  // namespace rr
