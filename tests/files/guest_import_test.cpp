#include "files/guest_import.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "model/guest_fixture.h"
#include "model/guests.h"
#include "model/model_fixture.h"
#include "support/store_files.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

void write(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

TEST(AlloggiatiTables, EachFileToldByItsContentAndCounted) {
    test::ModelDb db;
    Store& s = db.store();
    // Given in another order than the tables', with other names.
    CodeTableImport r = import_alloggiati_tables(
        s, {test::alloggiati_data("Tipi_Alloggiato.csv"), test::alloggiati_data("Luoghi.csv"),
            test::alloggiati_data("Tipi_Documento.csv")});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.lines,
              (std::vector<std::string>{"Tipi_Alloggiato: 5", "Luoghi: 11 (di cui 2 soppressi)",
                                        "Tipi_Documento: 3"}));
    EXPECT_EQ(s.one("SELECT name FROM alloggiati_places WHERE code = '408040012'")->at(0).text(),
              "FORLÌ");
    EXPECT_EQ(s.one("SELECT ends FROM alloggiati_places WHERE code = '406030016'")->at(0).text(),
              "2014-01-31");
    EXPECT_EQ(s.one("SELECT count(*) FROM alloggiati_imports")->at(0).as_int(), 3);
    EXPECT_EQ(grouped_count(8123), "8.123");
    EXPECT_EQ(grouped_count(1204567), "1.204.567");
    EXPECT_EQ(grouped_count(12), "12");
}

TEST(AlloggiatiTables, ALaterImportReplacesTheTableWholeAndABadFileWritesNothing) {
    test::ModelDb db;
    Store& s = db.store();
    test::TempDir dir;
    ASSERT_TRUE(import_alloggiati_tables(s, {test::alloggiati_data("Luoghi.csv")}).ok);
    write(dir / "nuovi.txt",
          "\xEF\xBB\xBF"
          "405058091;ROMA;RM;\n100000100;ITALIA;ES;\n");
    CodeTableImport r = import_alloggiati_tables(s, {dir / "nuovi.txt"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.lines, std::vector<std::string>{"Luoghi: 2 (di cui 0 soppressi)"});
    EXPECT_EQ(s.one("SELECT count(*) FROM alloggiati_places")->at(0).as_int(), 2);

    const std::pair<std::string, std::string> bad[] = {
        {"Codice;Descrizione\nABC;Tre lettere\n", "tipi.csv: non è una tabella di Alloggiati Web."},
        {"405058091;ROMA;RM;32/13/2020\n", "tipi.csv, riga 1: DataFineVal non valida."},
        {"IDENT;Carta\nPAS;Corto\n",
         "tipi.csv, riga 2: codice di lunghezza diversa dalle altre righe."},
        {"", "tipi.csv: nessuna riga da importare."},
    };
    for (const auto& [bytes, want] : bad) {
        write(dir / "tipi.csv", bytes);
        // The good file before it is not written either.
        CodeTableImport b = import_alloggiati_tables(
            s, {test::alloggiati_data("Tipi_Documento.csv"), dir / "tipi.csv"});
        EXPECT_FALSE(b.ok);
        EXPECT_EQ(b.error, want);
        EXPECT_EQ(s.one("SELECT count(*) FROM alloggiati_document_types")->at(0).as_int(), 0);
        EXPECT_EQ(s.one("SELECT count(*) FROM alloggiati_places")->at(0).as_int(), 2);
    }
}

TEST(AlloggiatiTables, ThePortalsZipOfTheTables) {
    test::ModelDb db;
    Store& s = db.store();
    CodeTableImport r = import_alloggiati_tables(s, {test::alloggiati_data("tabelle.zip")});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.lines, (std::vector<std::string>{"Luoghi: 11 (di cui 2 soppressi)",
                                                 "Tipi_Documento: 3", "Tipi_Alloggiato: 5"}));
    EXPECT_EQ(s.one("SELECT name FROM alloggiati_places WHERE code = '408040012'")->at(0).text(),
              "FORLÌ");
    // Cut short: nothing written.
    test::TempDir dir;
    const std::string whole = test::read_bytes(test::alloggiati_data("tabelle.zip"));
    write(dir / "rotto.zip", whole.substr(0, whole.size() / 2));
    s.run("DELETE FROM alloggiati_places");
    CodeTableImport bad = import_alloggiati_tables(s, {dir / "rotto.zip"});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error, "rotto.zip: archivio zip non leggibile.");
    EXPECT_EQ(s.one("SELECT count(*) FROM alloggiati_places")->at(0).as_int(), 0);
}

class GuestFile : public ::testing::Test {
  protected:
    void SetUp() override {
        test::load_alloggiati_tables(db.store());
        const auto p = db.property("Casa");
        first = db.booking(p, {{"checkin", "2026-08-01"}, {"checkout", "2026-08-04"}});
        second = db.booking(p, {{"checkin", "2026-08-02"},
                                {"checkout", "2026-08-05"},
                                {"external_source", "Lodgify"},
                                {"external_id", "HM-77"}});
    }
    GuestImport run(const std::string& bytes) {
        write(dir / "ospiti.csv", bytes);
        return import_guests(db.store(), dir / "ospiti.csv");
    }
    test::TempDir keys, dir;
    test::ScopedEnv xdg{"XDG_CONFIG_HOME", keys.path().string()};
    test::ModelDb db;
    std::int64_t first = 0, second = 0;
};

constexpr const char* HEADER =
    "Prenotazione;Ruolo;Cognome;Nome;Sesso;Data di nascita;Comune di nascita;Provincia di "
    "nascita;Stato di nascita;Cittadinanza;Tipo documento;Numero documento;Luogo rilascio\n";

TEST_F(GuestFile, RowsByNameOrCodeReplaceTheGuestsOfEachBookingThatPasses) {
    const std::string rows = std::string(HEADER) +
                             // by id, names of places and roles, dd/mm/yyyy
                             std::to_string(first) +
                             ";Capo famiglia;Bianchi;Luca;M;02/05/1980;Samone;TN;;Italia;"
                             "passaporto ordinario;YA7654321;roma\n" +
                             std::to_string(first) +
                             ";19;Müller;Anna;F;1982-07-09;;;germania;GERMANIA;;;\n"
                             // by the code the channel gave it, and codes
                             "HM-77;16;Rossi;Mario;1;15/03/1975;405058091;RM;100000100;100000100;"
                             "IDENT;CA1234567;405058091\n";
    save_guests(db.store(), first,
                {test::italian_head(ROLE_SINGLE, "Vecchio", "Ospite", 1, "1950-01-01", "Z1")});
    GuestImport r = run(rows);
    ASSERT_TRUE(r.ok) << r.text();
    EXPECT_EQ(r.text(), "Ospiti importati: 3 (prenotazioni: 2)");
    auto g = read_guests(db.store(), first);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].role, ROLE_FAMILY_HEAD);
    EXPECT_EQ(g[0].birth_comune, "404022165");
    EXPECT_EQ(g[0].birth_province, "TN");
    EXPECT_EQ(g[0].birth_state, test::ITALIA);
    EXPECT_EQ(g[0].document_type, "PASSP");
    EXPECT_EQ(g[0].document_place, test::ROMA);
    EXPECT_EQ(g[1].birth_date, "1982-07-09");
    EXPECT_EQ(g[1].citizenship, test::GERMANIA);
    EXPECT_EQ(read_guests(db.store(), second).at(0).surname, "Rossi");
}

TEST_F(GuestFile, ABookingWithARefusedRowKeepsItsGuestsAndTheSummaryCountsByReason) {
    save_guests(db.store(), first,
                {test::italian_head(ROLE_SINGLE, "Vecchio", "Ospite", 1, "1950-01-01", "Z1")});
    const std::string rows =
        std::string(HEADER) + std::to_string(first) +
        ";17;Bianchi;Luca;M;02/05/1980;Samone;;;Italia;IDENT;YA7654321;Roma\n" +
        std::to_string(first) + ";19;Bianchi;Sofia;F;2015-01-30;;;Italia;;;;\n" +
        "999999;16;Verdi;Ada;F;1990-01-01;;;Francia;Francia;IDENT;X1;Roma\n" +
        "HM-77;20;Verdi;Ada;F;1990-01-01;;;Francia;Francia;;;\n";
    GuestImport r = run(rows);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.guests, 0);
    EXPECT_EQ(r.text(),
              "Ospiti importati: 0 (prenotazioni: 0)\n"
              "Righe rifiutate: 4\n"
              "- altre righe della stessa prenotazione rifiutate: 1\n"
              "- luogo ambiguo: 1\n"
              "- prenotazione non trovata: 1\n"
              "- scheda incompleta o non valida: 1\n"
              "Riga 2: Comune di nascita ambiguo: SAMONE (TO), SAMONE (TN).\n"
              "Riga 4: prenotazione non trovata.\n"
              "Riga 5: Prenotazione " +
                  std::to_string(second) + ", ospite 1: Membro gruppo senza Capo gruppo.");
    // Untouched.
    EXPECT_EQ(read_guests(db.store(), first).at(0).surname, "Vecchio");
    for (const char* name : {"Bianchi", "Verdi", "Sofia"})
        EXPECT_EQ(r.text().find(name), std::string::npos);
}

TEST_F(GuestFile, AFileWithoutTheNeededColumnsIsRefused) {
    GuestImport r = run("Prenotazione;Cognome\n1;Rossi\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text(), "Colonna mancante nel file: Ruolo.");
}

}  // namespace
}  // namespace rr
