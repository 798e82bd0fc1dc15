// Spreadsheets as people save them: rows known by what they are, the party
// size, the exports in their languages, Excel's Unicode text and the rows of
// an earnings export that are no stay.
#include <gtest/gtest.h>

#include <fstream>

#include "base/clock.h"
#include "channels/channel_fixture.h"
#include "files/csv_plan.h"
#include "files/file_import.h"
#include "model/calc.h"

namespace rr {
namespace {

namespace fs = std::filesystem;

class CsvIdentity : public test::ChannelTest {
  protected:
    test::TempDir files;
    std::int64_t mare = 0, citta = 0;
    void SetUp() override {
        mare = db.property("Mare", {{"city_tax_pppn", 3}, {"tax_exempt_age", 12}});
        citta = db.property("Città");
    }
    fs::path write(const std::string& name, const std::string& bytes) {
        fs::path p = files / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // guest|checkin|checkout|gross|platform|guests of every CSV booking.
    std::vector<std::string> stored() {
        std::vector<std::string> out;
        for (const Row& r :
             s.all("SELECT guest, checkin, checkout, gross, platform, guests FROM bookings "
                   "WHERE external_source = 'CSV' ORDER BY checkin, guest"))
            out.push_back(r["guest"].text() + "|" + r["checkin"].text() + "|" +
                          r["checkout"].text() + "|" + std::to_string(r["gross"].as_real()) + "|" +
                          r["platform"].text() + "|" + std::to_string(r["guests"].as_int()));
        return out;
    }
    double gross_sum() {
        return s.one("SELECT coalesce(sum(gross), 0) FROM bookings")->at(0).as_real();
    }
};

// A list without a booking-number column: the same export downloaded again
// under another name, re-sorted, with a new row on top and an old one gone,
// adds only the row never seen.
TEST_F(CsvIdentity, TheSameExportRenamedResortedOrGrownAddsOnlyNewRows) {
    const std::string header = "immobile;arrivo;partenza;ospite;lordo\n";
    const std::string a = "Mare;01/05/2026;04/05/2026;Mario Rossi;300,00\n";
    const std::string b = "Mare;10/05/2026;12/05/2026;Anna Bianchi;200,00\n";
    const std::string c = "Città;15/05/2026;20/05/2026;Luca Verdi;500,00\n";
    const std::string d = "Città;21/05/2026;23/05/2026;Sara Neri;150,00\n";
    EXPECT_EQ(channel_import_csv(s, write("export.csv", header + a + b + c)).count, 3);
    EXPECT_DOUBLE_EQ(gross_sum(), 1000);
    struct Case {
        const char* name;
        std::string text;
        std::int64_t added;
    } cases[] = {
        {"export.csv", header + a + b + c, 0},
        {"export (1).csv", header + a + b + c, 0},
        {"riordinato.csv", header + c + a + b, 0},
        // The guest written as another program writes it.
        {"maiuscole.csv", header + "Mare;01/05/2026;04/05/2026;  MÀRIO   rossi ;300,00\n", 0},
        {"export (2).csv", header + d + a + c, 1},
    };
    for (const Case& k : cases) {
        FileImportResult r = channel_import_csv(s, write(k.name, k.text));
        EXPECT_TRUE(r.ok) << k.name << ": " << r.notice.text;
        EXPECT_EQ(r.count, k.added) << k.name;
    }
    EXPECT_DOUBLE_EQ(gross_sum(), 1150);
    EXPECT_EQ(stored().size(), 4u);

    // Without a guest the amount tells two stays of the same dates apart.
    const std::string no_guest = "immobile;arrivo;partenza;lordo\n";
    EXPECT_EQ(
        channel_import_csv(s, write("n.csv", no_guest + "Mare;01/06/2026;03/06/2026;90\n")).count,
        1);
    EXPECT_EQ(
        channel_import_csv(s, write("n (1).csv", no_guest + "Mare;01/06/2026;03/06/2026;90\n"
                                                            "Mare;01/06/2026;03/06/2026;95\n"))
            .count,
        1);
}

// Bookings an earlier version stored as "csv-FILE-N" are that file's rows:
// read again, under any name, they take the row's key and nothing is
// doubled; a stay that differs (another guest) is a new row.
TEST_F(CsvIdentity, RowsImportedUnderTheFileNameAndACountAreTakenOver) {
    db.booking(mare, {{"checkin", "2026-05-01"},
                      {"checkout", "2026-05-04"},
                      {"guest", "Mario Rossi"},
                      {"gross", 300.0},
                      {"external_id", "csv-export.csv-0"},
                      {"external_source", "CSV"},
                      {"platform", "CSV"}});
    db.booking(mare, {{"checkin", "2026-05-10"},
                      {"checkout", "2026-05-12"},
                      {"guest", "Anna Bianchi"},
                      {"gross", 200.0},
                      {"external_id", "csv-export.csv-1"},
                      {"external_source", "CSV"},
                      {"platform", "CSV"}});
    // Another program's identifier of the same form stays as it is.
    db.booking(mare, {{"checkin", "2026-07-01"},
                      {"checkout", "2026-07-02"},
                      {"guest", "Altro"},
                      {"gross", 0.0},
                      {"external_id", "csv-2"},
                      {"external_source", "CSV"},
                      {"platform", "CSV"}});
    fs::path f = write("export (1).csv",
                       "immobile;arrivo;partenza;ospite;lordo\n"
                       "Mare;10/05/2026;12/05/2026;Anna Bianchi;200,00\n"
                       "Mare;01/05/2026;04/05/2026;mario rossi;300,00\n"
                       "Mare;01/05/2026;04/05/2026;Giulia Neri;310,00\n");
    CsvPreview p = csv_preview(s, f, csv_plan_file(f));
    ASSERT_EQ(p.rows.size(), 3u);
    EXPECT_EQ(p.rows[0].status, "già importata (" + p.rows[0].id + ")");
    EXPECT_EQ(p.rows[2].status, "nuova");
    EXPECT_EQ(
        s.one("SELECT count(*) FROM bookings WHERE external_id LIKE 'csv-export%'")->at(0).as_int(),
        2);  // the preview writes nothing

    FileImportResult r = channel_import_csv(s, f);
    // Giulia Neri's stay is Mario Rossi's dates: a new overlap, as any.
    EXPECT_EQ(r.notice.text,
              "Prenotazioni importate: 1\nRighe saltate: 2 (già importate: 2)\nSovrapposizioni "
              "nuove: 1");
    EXPECT_EQ(stored(),
              (std::vector<std::string>{"Giulia Neri|2026-05-01|2026-05-04|310.000000|CSV|1",
                                        "Mario Rossi|2026-05-01|2026-05-04|300.000000|CSV|1",
                                        "Anna Bianchi|2026-05-10|2026-05-12|200.000000|CSV|1",
                                        "Altro|2026-07-01|2026-07-02|0.000000|CSV|1"}));
    CsvBooking rossi;
    rossi.checkin = "2026-05-01";
    rossi.checkout = "2026-05-04";
    rossi.guest = "Mario Rossi";
    EXPECT_TRUE(
        s.one("SELECT 1 FROM bookings WHERE external_id = ?", {csv_content_key(mare, rossi)}));
    EXPECT_FALSE(s.one("SELECT 1 FROM bookings WHERE external_id LIKE 'csv-export%'"));
    EXPECT_TRUE(s.one("SELECT 1 FROM bookings WHERE external_id = 'csv-2'"));
    // And once more: nothing.
    EXPECT_EQ(channel_import_csv(s, f).count, 0);

    // A list whose booking numbers were not read then: the stored row takes
    // its number.
    db.booking(citta, {{"checkin", "2026-08-01"},
                       {"checkout", "2026-08-05"},
                       {"guest", "Hans Muller"},
                       {"gross", 450.0},
                       {"platform", "CSV"},
                       {"external_id", "csv-Check-in_2026.csv-0"},
                       {"external_source", "CSV"}});
    fs::path g = write("Check-in_2026 (1).csv",
                       "Book number,Guest name(s),Check-in,Check-out,Status,Price,Unit type\n"
                       "4012345678,Hans Muller,2026-08-01,2026-08-05,ok,450 EUR,Città\n");
    r = channel_import_csv(s, g);
    EXPECT_EQ(r.notice.text, "Prenotazioni importate: 0\nRighe saltate: 1 (già importate: 1)");
    EXPECT_TRUE(s.one("SELECT 1 FROM bookings WHERE external_id = '4012345678'"));
    EXPECT_FALSE(s.one("SELECT 1 FROM bookings WHERE external_id LIKE 'csv-Check-in%'"));
}

// The party as the booking form counts it, and the city tax it gives at
// 3 euros a night a person, children under 12 exempt.
TEST_F(CsvIdentity, PartySizeFillsTheGuestCountsAsTheForm) {
    auto party = [](std::optional<std::int64_t> adults, std::optional<std::int64_t> children,
                    std::optional<std::int64_t> infants, std::optional<std::int64_t> persons,
                    std::vector<std::int64_t> ages = {}) {
        CsvBooking b;
        b.adults = adults;
        b.children = children;
        b.infants = infants;
        b.persons = persons;
        b.children_ages = std::move(ages);
        return b;
    };
    using N = std::optional<std::int64_t>;
    struct Case {
        const char* what;
        CsvBooking b;
        Composition want;  // adults, minors taxable, minors exempt, other exempt, guests
    } cases[] = {
        {"2 adults", party(2, N(), N(), N()), {2, 0, 0, 0, 2}},
        {"Airbnb 2+1+1", party(2, 1, 1, N()), {2, 1, 1, 0, 4}},
        {"children without ages are taxable", party(2, 2, 0, N()), {2, 2, 0, 0, 4}},
        {"ages under the exempt age", party(2, 2, N(), N(), {5, 14}), {2, 1, 1, 0, 4}},
        {"persons alone", party(N(), N(), N(), 3), {3, 0, 0, 0, 3}},
        {"Booking persons 3, adults 2, children 1", party(2, 1, N(), 3), {2, 1, 0, 0, 3}},
        {"persons beyond the counts are adults", party(1, N(), N(), 3), {3, 0, 0, 0, 3}},
        {"zeros", party(0, 0, 0, N()), {1, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        std::optional<Composition> got = csv_party(c.b, 12);
        ASSERT_TRUE(got) << c.what;
        EXPECT_EQ(*got, c.want) << c.what;
    }
    EXPECT_FALSE(csv_party(CsvBooking{}, 12));

    // Through a file: 2 adults for 7 nights is 42 euros of city tax, not 21.
    fs::path f = write("airbnb.csv",
                       "Confirmation code,Status,Guest name,# of adults,# of children,# of "
                       "infants,Start date,End date,# of nights,Listing,Earnings\n"
                       "HMAAAA1111,Confirmed,Coppia,2,0,0,6/13/2026,6/20/2026,7,Mare,700.00\n"
                       "HMBBBB2222,Confirmed,Famiglia,2,1,1,7/13/2026,7/20/2026,7,Mare,900.00\n");
    CsvPreview p = csv_preview(s, f, csv_plan_file(f));
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(p.rows[0].guests, 2);
    EXPECT_EQ(p.rows[1].guests, 4);
    EXPECT_EQ(csv_preview_texts(p.rows[1])[7], "4");
    EXPECT_EQ(csv_preview_text(p), "Righe da importare: 2");
    ASSERT_TRUE(channel_import_csv(s, f).ok);
    auto coppia = s.one("SELECT * FROM bookings WHERE external_id = 'HMAAAA1111'");
    ASSERT_TRUE(coppia);
    EXPECT_DOUBLE_EQ(calc(s, *coppia).city_tax, 42);
    auto famiglia = s.one("SELECT * FROM bookings WHERE external_id = 'HMBBBB2222'");
    ASSERT_TRUE(famiglia);
    EXPECT_EQ(famiglia->get("guests").as_int(), 4);
    EXPECT_EQ(famiglia->get("minors_exempt").as_int(), 1);
    EXPECT_DOUBLE_EQ(calc(s, *famiglia).city_tax, 3.0 * 7 * 3);
}

// Airbnb's exports in Italian and French, and Booking.com's list saved by
// an Italian Excel (";" and Windows-1252): recognised whole, platform
// included. The headers are those of the table of the exports.
TEST_F(CsvIdentity, ExportsInTheirLanguages) {
    rr::set_clock_local(2026, 3, 1);
    struct Case {
        const char* name;
        std::string text;
        const char* platform;
        std::vector<std::string> want;
    } cases[] = {
        {"airbnb_it.csv",
         "Codice di conferma,Stato,Nome dell'ospite,Data di inizio,Data di fine,Annuncio,"
         "Guadagni\n"
         "HMITIT0001,Confermata,Giulia Bianchi,02/09/2026,05/09/2026,Mare,\"300,00 "
         "\xE2\x82\xAC\"\n",
         "Airbnb",
         {"Giulia Bianchi|2026-09-02|2026-09-05|300.000000|Airbnb|1"}},
        // The transaction history in French: start and nights, no end; the
        // payout's line is no stay.
        {"airbnb_fr.csv",
         "date,type,code de confirmation,début,nuits,devise,montant,frais d'hôte,détails\n"
         "03/10/2026,Réservation,HMFRFR0001,01/10/2026,3,EUR,\"420,00\",\"12,60\",\n"
         "03/10/2026,Versement,,,,EUR,\"420,00\",,Virement\n",
         "Airbnb",
         {"|2026-10-01|2026-10-04|420.000000|Airbnb|1"}},
        {"booking_it.csv",
         "Book number;Booked by;Guest name(s);Check-in;Check-out;Status;Persons;Adults;Children;"
         "Price;Unit type\r\n"
         "4055555555;M\xFCller;J\xFCrgen M\xFCller;2026-11-01;2026-11-03;ok;2;2;0;320,00 EUR;"
         "Citt\xE0\r\n",
         "Booking.com",
         {"Jürgen Müller|2026-11-01|2026-11-03|320.000000|Booking.com|2"}},
    };
    for (const Case& c : cases) {
        s.run("DELETE FROM bookings");
        fs::path f = write(c.name, c.text);
        CsvPlan plan = csv_plan_file(f);
        EXPECT_EQ(plan.platform, c.platform) << c.name;
        if (std::string(c.name) == "airbnb_fr.csv") {
            // No guest column of the table: the user may name one.
            ASSERT_TRUE(plan.of(CsvField::guest).empty());
            ASSERT_TRUE(plan.of(CsvField::apartment).empty());
            plan.property = "Mare";
        }
        FileImportResult r = channel_import_csv(s, f, plan);
        EXPECT_TRUE(r.ok) << c.name << ": " << r.notice.text;
        EXPECT_EQ(stored(), c.want) << c.name << ": " << r.notice.text;
    }
    rr::reset_clock();
}

// Excel's "Testo Unicode": UTF-16 with its byte-order mark, tab-separated.
TEST_F(CsvIdentity, Utf16TextFromExcel) {
    const std::u16string text =
        u"immobile\tcheckin\tcheckout\tospite\tlordo\r\n"
        u"Citt\u00E0\t2026-05-01\t2026-05-03\tRen\u00E9e \U0001F600\t1.234,50\r\n"
        u"Mare\t2026-06-01\t2026-06-02\tZo\u00EB\t80\r\n";
    for (bool big : {false, true}) {
        s.run("DELETE FROM bookings");
        std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t u : text) {
            const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
            bytes += big ? std::string{hi, lo} : std::string{lo, hi};
        }
        fs::path f = write(big ? "be.txt" : "le.txt", bytes);
        CsvPlan plan = csv_plan_file(f);
        EXPECT_EQ(plan.encoding, big ? TextEncoding::utf16be : TextEncoding::utf16le);
        EXPECT_EQ(plan.dialect.delimiter, '\t');
        EXPECT_EQ(plan.header.at(0), "immobile");
        FileImportResult r = channel_import_csv(s, f, plan);
        EXPECT_EQ(r.notice.text, "Prenotazioni importate: 2") << big;
        EXPECT_EQ(stored(), (std::vector<std::string>{
                                "Renée \xF0\x9F\x98\x80|2026-05-01|2026-05-03|1234.500000|CSV|1",
                                "Zoë|2026-06-01|2026-06-02|80.000000|CSV|1"}))
            << big;
    }
    // In memory too.
    CsvTable t =
        csv_read(std::string("\xFF\xFE"
                             "a\0;\0b\0\n\0"
                             "1\0;\0"
                             "2\0\n\0",
                             18));
    EXPECT_EQ(t.header, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0], (std::vector<std::string>{"1", "2"}));
}

// Airbnb's transaction history in English: only the reservation lines are
// stays; payouts, adjustments, resolutions and cancellation fees are
// counted by reason, and the row's nights give its check-out.
TEST_F(CsvIdentity, EarningsRowsThatAreNoStayAreSkippedByReason) {
    fs::path f = write(
        "transactions.csv",
        "Date,Type,Confirmation Code,Start Date,Nights,Guest,Listing,Details,Reference,Currency,"
        "Amount,Paid Out,Host Fee,Gross Earnings\n"
        "06/17/2026,Reservation,HMENEN0001,06/15/2026,2,Tom Smith,Mare,,,EUR,194.00,,6.00,"
        "200.00\n"
        "06/03/2026,Payout,,,,,,Transfer to IBAN,,EUR,,194.00,,\n"
        "06/05/2026,Resolution Adjustment,HMENEN0001,,,Tom Smith,Mare,,,EUR,-20.00,,,\n"
        "06/07/2026,Cancellation Fee,HMENEN0002,07/01/2026,3,Ann Lee,Mare,,,EUR,50.00,,,50.00\n"
        "06/08/2026,Reservation,HMENEN0003,07/10/2026,0,Zero Night,Mare,,,EUR,0,,,0\n"
        "06/17/2026,Pass Through Tot,HMENEN0001,06/15/2026,2,Tom Smith,Mare,,,EUR,8.00,,,\n");
    CsvPlan plan = csv_plan_file(f);
    EXPECT_EQ(plan.platform, "Airbnb");
    CsvPreview p = csv_preview(s, f, plan);
    EXPECT_EQ(csv_preview_text(p),
              "Righe da importare: 1\nRighe saltate: 5 (pagamenti: 1, rettifiche: 1, penali di "
              "cancellazione: 1, non soggiorni: 2)\nnumero ospiti non presente nel file: 1 per "
              "prenotazione");
    ASSERT_EQ(p.rows.size(), 6u);
    EXPECT_EQ(p.rows[1].status, "saltata: pagamenti");
    EXPECT_EQ(p.rows[3].status, "saltata: penali di cancellazione");
    EXPECT_EQ(p.rows[3].id, "HMENEN0002");
    FileImportResult r = channel_import_csv(s, f, plan);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(stored(),
              (std::vector<std::string>{"Tom Smith|2026-06-15|2026-06-17|200.000000|Airbnb|1"}));
}

}  // namespace
}  // namespace rr
