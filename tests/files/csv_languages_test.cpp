// Booking.com's reservations list in the languages its extranet writes:
// each header row as the independent readers of these files quote it
// (files/csv_headers.cpp names them), saved as people save it.
#include <gtest/gtest.h>

#include <fstream>

#include "channels/channel_fixture.h"
#include "files/csv_plan.h"
#include "files/file_import.h"

namespace rr {
namespace {

namespace fs = std::filesystem;

const std::string ITALIAN_HEADER =
    "N\xB0 di prenotazione;Prenotato da;Nome ospite(i);Arrivo;Partenza;Data di prenotazione;"
    "Stato;Camere/unit\xE0;Persone;Adulti;Bambini;Et\xE0 dei bambini;Prezzo;% commissione;"
    "Importo commissione;Stato del pagamento;Dispositivo;Durata (notti);Data di cancellazione";
const std::string GERMAN_HEADER =
    "Buchungsnummer,Gebucht von,G\xC3\xA4stename(n) ,Anreise,Abreise,Gebucht am,Status,Zimmer,"
    "Personen,Erwachsene,Kinder,Alter der Kinder,Preis,Kommission %,Kommissionsbetrag,"
    "Zahlungsstatus,Art der Wohneinheit,Aufenthaltsdauer (N\xC3\xA4"
    "chte),Stornierungsdatum";
// "Arrivée" and "Départ" with the no-break space the download leaves after them.
const std::string FRENCH_HEADER =
    "Num\xC3\xA9ro de r\xC3\xA9servation,R\xC3\xA9serv\xC3\xA9 par,Nom du client,"
    "Arriv\xC3\xA9\x65\xC2\xA0,D\xC3\xA9part\xC2\xA0,R\xC3\xA9serv\xC3\xA9 le,Statut,"
    "H\xC3\xA9\x62\x65rgements,Personnes,Adultes,Enfants,\xC3\x82ges des enfants,Tarif,% comm.,"
    "Montant de la commission,Statut du paiement,Type d'h\xC3\xA9\x62\x65rgement,"
    "Dur\xC3\xA9\x65 (nuits),Date d'annulation";
const std::string SPANISH_HEADER =
    "N\xC3\xBAmero de reserva,Reservado por,Nombre del cliente (o clientes),Entrada,Salida,"
    "Estado,Personas,Adultos,Ni\xC3\xB1os,Precio,Comisi\xC3\xB3n %,Importe de la comisi\xC3\xB3n,"
    "Tipo de unidad,Duraci\xC3\xB3n (noches)";

std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == sep)
            out.emplace_back();
        else
            out.back().push_back(c);
    }
    return out;
}

// Every language's header is Booking.com's shape, with the columns the
// import reads; without the booking number a file is no export of it.
TEST(CsvLanguages, BookingComHeadersAreItsShapeInEveryLanguage) {
    struct Case {
        const char* language;
        std::vector<std::string> header;
        std::size_t id, guest, checkin, checkout, gross, persons, nights;
    } cases[] = {
        {"it", split(windows1252_to_utf8(ITALIAN_HEADER), ';'), 0, 2, 3, 4, 12, 8, 17},
        {"de", split(GERMAN_HEADER, ','), 0, 2, 3, 4, 12, 8, 17},
        {"fr", split(FRENCH_HEADER, ','), 0, 2, 3, 4, 12, 8, 17},
        {"es", split(SPANISH_HEADER, ','), 0, 2, 3, 4, 9, 6, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(csv_guess_platform(c.header), "Booking.com");
        const auto cols = csv_guess_columns(c.header);
        auto first = [&](CsvField f) {
            const auto& v = cols[static_cast<std::size_t>(f)];
            return v.empty() ? std::size_t(99) : v.front();
        };
        EXPECT_EQ(first(CsvField::id), c.id);
        EXPECT_EQ(first(CsvField::guest), c.guest);  // the guests' names before the booker's
        EXPECT_EQ(cols[static_cast<std::size_t>(CsvField::guest)].size(), 2u);
        EXPECT_EQ(first(CsvField::checkin), c.checkin);
        EXPECT_EQ(first(CsvField::checkout), c.checkout);
        EXPECT_EQ(first(CsvField::gross), c.gross);
        EXPECT_EQ(first(CsvField::persons), c.persons);
        EXPECT_EQ(first(CsvField::nights), c.nights);
        EXPECT_EQ(first(CsvField::status), std::string(c.language) == "es" ? 5u : 6u);

        std::vector<std::string> without = c.header;
        without.erase(without.begin());
        EXPECT_EQ(csv_guess_platform(without), "CSV");
    }
    // The column choice finds a name whatever blanks surround it.
    CsvPlan p;
    p.header = split(FRENCH_HEADER, ',');
    ASSERT_TRUE(csv_set_column(p, CsvField::checkout, "d\xC3\xA9part"));
    EXPECT_EQ(p.of(CsvField::checkout), std::vector<std::size_t>{4});
    ASSERT_TRUE(csv_set_column(p, CsvField::guest, "  NOM DU CLIENT\xC2\xA0"));
    EXPECT_EQ(p.of(CsvField::guest), std::vector<std::size_t>{2});
}

class CsvLanguagesImport : public test::ChannelTest {
  protected:
    test::TempDir files;
    void SetUp() override { db.property("Mare", {{"city_tax_pppn", 3}, {"tax_exempt_age", 12}}); }
    fs::path write(const std::string& name, const std::string& bytes) {
        fs::path p = files / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // id|guest|checkin|checkout|gross|platform|guests|minors exempt.
    std::vector<std::string> stored() {
        std::vector<std::string> out;
        for (const Row& r : s.all("SELECT external_id, guest, checkin, checkout, gross, platform, "
                                  "guests, minors_exempt FROM bookings ORDER BY checkin"))
            out.push_back(r["external_id"].text() + "|" + r["guest"].text() + "|" +
                          r["checkin"].text() + "|" + r["checkout"].text() + "|" +
                          std::to_string(r["gross"].as_real()) + "|" + r["platform"].text() + "|" +
                          std::to_string(r["guests"].as_int()) + "|" +
                          std::to_string(r["minors_exempt"].as_int()));
        return out;
    }
};

// Each list as its download writes it: a stay and a cancelled one, amounts
// "208 EUR" with the point, ISO dates. The Italian one as an Italian Excel
// saves it: ";" and Windows-1252.
TEST_F(CsvLanguagesImport, EachLanguagesListImportsItsStays) {
    struct Case {
        const char* name;
        std::string bytes;
        bool apartment_column;
        std::vector<std::string> want;
    } cases[] = {
        {"prenotazioni.csv",
         ITALIAN_HEADER +
             "\r\n5619010403;Tiranti, Francesco;Francesco Tiranti;2026-10-06;2026-10-08;"
             "2026-09-25 12:19:41;ok;1;2;2;0;;208 EUR;18.0;37.44 EUR;Pagamento tramite "
             "Booking.com;Computer;2;\r\n"
             "5519483624;Banasakis, Georgios;Georgios Banasakis;2026-10-08;2026-10-12;"
             "2026-08-06 16:52:40;cancelled_by_guest;1;4;4;0;;518.4 EUR;18.0;;;Mobile;4;"
             "2026-09-16 14:44:40\r\n",
         false,
         {"5619010403|Francesco Tiranti|2026-10-06|2026-10-08|208.000000|Booking.com|2|0"}},
        {"buchungen.csv",
         GERMAN_HEADER +
             "\n4012345678,\"M\xC3\xBCller, J\xC3\xBCrgen\",J\xC3\xBCrgen M\xC3\xBCller,2026-07-01,"
             "2026-07-04,2026-05-02,ok,1,3,2,1,5,450 EUR,15,67.50 EUR,bezahlt,Mare,3,\n"
             "4012345679,\"Weber, Anna\",Anna Weber,2026-07-10,2026-07-12,2026-05-03,"
             "cancelled_by_hotel,1,2,2,0,,200 EUR,15,,,Mare,2,2026-06-01\n",
         true,
         {"4012345678|Jürgen Müller|2026-07-01|2026-07-04|450.000000|Booking.com|3|1"}},
        {"releve.csv",
         FRENCH_HEADER +
             "\n4087654321,\"Dupont, Marie\",Marie Dupont,2026-10-01,2026-10-05,2026-08-20,ok,1,2,"
             "2,0,,667.8 EUR,17,113.5260 EUR,Pay\xC3\xA9,Mare,4,\n",
         true,
         {"4087654321|Marie Dupont|2026-10-01|2026-10-05|667.800000|Booking.com|2|0"}},
        {"reservas.csv",
         "\xEF\xBB\xBF" + SPANISH_HEADER +
             "\n4099999999,\"Garc\xC3\xAD\x61, Luc\xC3\xAD\x61\",Luc\xC3\xAD\x61 Garc\xC3\xAD\x61,"
             "2026-08-03,2026-08-10,ok,4,2,2,295.1 EUR,16,47.22 EUR,Mare,7\n",
         true,
         {"4099999999|Lucía García|2026-08-03|2026-08-10|295.100000|Booking.com|4|0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.run("DELETE FROM bookings");
        fs::path f = write(c.name, c.bytes);
        CsvPlan plan = csv_plan_file(f);
        EXPECT_EQ(plan.platform, "Booking.com");
        if (!c.apartment_column) {
            EXPECT_EQ(plan.encoding, TextEncoding::windows1252);
            EXPECT_EQ(plan.dialect.delimiter, ';');
            plan.property = "Mare";
        }
        FileImportResult r = channel_import_csv(s, f, plan);
        ASSERT_TRUE(r.ok) << r.notice.text;
        EXPECT_EQ(stored(), c.want) << r.notice.text;
        // The same list again adds nothing.
        EXPECT_EQ(channel_import_csv(s, f, plan).count, 0);
        EXPECT_EQ(stored(), c.want);
    }
}

}  // namespace
}  // namespace rr
