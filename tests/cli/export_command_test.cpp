// The headless export: `rorora-rovorez export pdf|csv KIND FILE [filters]`.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/names.h"
#include "base/numbers.h"
#include "model/dashboard_rows.h"
#include "model/pm_rows.h"
#include "model/report_docs.h"
#include "model/report_rows.h"
#include "model/snapshot.h"
#include "reports/csv/csv_export.h"
#include "store/store.h"
#include "support/pdf_text.h"
#include "support/run_binary.h"
#include "support/store_files.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> MARCH = {"--property", "Casa & <Blu>", "--month",
                                        "3",          "--year",       "2024"};

class ExportCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        Store s(Store::default_file());
        s.run("INSERT INTO properties (name, owner, address) VALUES (?, ?, ?)",
              {"Casa & <Blu>", "Mario Rossi", "Via Roma 1"});
        casa = s.last_insert_id();
        s.run("INSERT INTO property_settings (property_id, city_tax_pppn, pm) VALUES (?, 2.5, 20)",
              {casa});
        s.run("INSERT INTO properties (name) VALUES ('Solo')");
        s.run(
            "INSERT INTO owner_contracts (property_id, owner_name, iban, payment_day, start_date,"
            " end_date) VALUES (?, 'Anna Bianchi', 'IT60X054', 15, '2024-01-01', '2025-12-31')",
            {casa});
        s.run(
            "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross,"
            " adults_taxable, guests) VALUES (?, 'Airbnb', 'Neri', '2024-03-01', '2024-03-04',"
            " 500, 2, 2)",
            {casa});
        s.run(
            "INSERT INTO expenses (property_id, date, category, description, amount, charged_to)"
            " VALUES (?, '2024-03-05', 'Manutenzione', 'Caldaia <rotta> & co', 120.5, 'owner')",
            {casa});
    }

    test::RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), "export");
        return test::run_binary(args, home);
    }
    // Runs the export into a file of the folder and gives its text.
    std::string pdf(const std::string& kind, const std::vector<std::string>& filters) {
        const fs::path file = home / (kind + ".pdf");
        std::vector<std::string> args = {"pdf", kind, file.string()};
        args.insert(args.end(), filters.begin(), filters.end());
        const auto r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, file.string() + "\n");
        return test::pdf_text(file);
    }
    Snapshot snap() {
        Store s(Store::default_file());
        return Snapshot::load(s);
    }

    test::TempDir home;
    test::ScopedEnv env{"LOCALAPPDATA", home.path().string()};
    std::int64_t casa = 0;
};

void expect_all(const std::string& text, const std::vector<std::string>& parts,
                const std::string& kind) {
    for (const auto& p : parts) EXPECT_NE(text.find(p), std::string::npos) << kind << ": " << p;
}

TEST_F(ExportCommand, EveryPdfKindShowsItsTitlesHeadingsAndFigures) {
    const Snapshot sn = snap();
    const PeriodFilter f{"Casa & <Blu>", "3", "2024"};
    const PeriodTotals t = totals(sn, f);
    const BookingRec* b = filtered_bookings(sn, f).at(0);

    std::vector<std::string> report = {"Report economico", "Casa & <Blu> \u2014 mese 3, anno 2024",
                                       "Spese proprietario", "Netto proprietario", "Voce"};
    // Amounts and short labels (a long label may wrap inside its cell).
    for (const auto& r : report_rows(sn, f))
        if (r[1].size() < 20) report.push_back(r[1]);
    std::vector<std::string> pm = {"Rendiconto Property Manager", "Metodo", "Base", "Netto PM"};
    const auto pm_table = pm_rows(sn, f);
    for (const auto& cell : pm_table.at(0))
        if (cell.size() < 20) pm.push_back(cell);

    struct Case {
        std::string kind;
        std::vector<std::string> parts;
    };
    const std::vector<Case> cases = {
        {"dashboard",
         {"Dashboard gestionale", "Ambito: Casa & <Blu> \u2014 Mese 3/2024", "Voce", "Valore",
          "Periodo visualizzato", "Netto stimato", euro(t.gross), euro(t.city_tax), euro(t.pm),
          euro(t.final)}},
        {"bookings",
         {"Elenco prenotazioni", "Casa & <Blu> \u2014 mese 3, anno 2024", "Appartamento",
          "Piattaforma", "Ospite", "Check-in", "Check-out", "Lordo", "Tassa", "Netto", "Neri",
          "Airbnb", "2024-03-04", "500,00 \u20ac", euro(b->figures.pm), euro(b->figures.net)}},
        {"expenses",
         {"Registro spese", "Ambito: Casa & <Blu>", "Immobile", "Descrizione", "A carico di",
          "Caldaia <rotta> & co", "Proprietario", "120,50 \u20ac", "Totale spese: 120,50 \u20ac"}},
        {"pm", pm},
        {"report", report},
        {"city_tax",
         {"Rendiconto tassa di soggiorno", "Notti tass.", "Soggetti", "Esenti", "Tariffa",
          "2,50 \u20ac", "15,00 \u20ac", "Totale tassa di soggiorno: 15,00 \u20ac"}},
        {"owner",
         {"Rendiconto mensile proprietario", "Casa & <Blu> \u2014 periodo: mese 3, anno 2024",
          "Dati contratto", "Anna Bianchi", "Via Roma 1", "2024-01-01 / 2025-12-31", "IT60X054",
          "PM + pulizie", "Compenso PM complessivo", "Netto finale proprietario", euro(t.final),
          "Dettaglio spese", "Caldaia <rotta> & co", "120,50 \u20ac"}},
    };
    for (const auto& c : cases) {
        const std::string text = pdf(c.kind, MARCH);
        expect_all(text, c.parts, c.kind);
        expect_all(text, {"Varnolt Rorora Rovorez", "Generato il ", "Pagina 1"}, c.kind);
    }
}

TEST_F(ExportCommand, OwnerWithoutContractAndWithoutExpenses) {
    const std::string text = pdf("owner", {"--property", "Solo"});
    expect_all(text, {"Solo \u2014 periodo: mese Tutti, anno", "Non indicato", "- / -"}, "owner");
    EXPECT_NE(text.find("Giorno pagamento"), std::string::npos);
    EXPECT_NE(text.find("Giorno pagamento 10\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Dettaglio spese"), std::string::npos);
}

TEST_F(ExportCommand, EmptyPeriodGivesHeaderOnlyTablesAndZeroTax) {
    const std::vector<std::string> empty = {"--month", "1", "--year", "1999"};
    const std::string bookings = pdf("bookings", empty);
    expect_all(bookings, {"Appartamento", "Check-out", "Netto"}, "bookings");
    EXPECT_EQ(bookings.find("Neri"), std::string::npos);
    const std::string tax = pdf("city_tax", empty);
    expect_all(tax, {"Notti tass.", "Totale tassa di soggiorno: 0,00 \u20ac"}, "city_tax");
    EXPECT_EQ(tax.find("Neri"), std::string::npos);
}

TEST_F(ExportCommand, LongListRepeatsTheHeaderOnEveryPage) {
    {
        Store s(Store::default_file());
        std::vector<Params> rows;
        for (int i = 0; i < 120; ++i)
            rows.push_back({casa, "Ospite " + std::to_string(i), "2024-04-01", "2024-04-03"});
        s.run_many(
            "INSERT INTO bookings (property_id, guest, checkin, checkout, gross) VALUES (?, ?, ?, "
            "?, 100)",
            rows);
    }
    const fs::path file = home / "lunga.pdf";
    ASSERT_EQ(run({"pdf", "bookings", file.string(), "--month", "4"}).status, 0);
    const int pages = test::pdf_pages(file);
    ASSERT_GE(pages, 3);
    for (int p = 1; p <= pages; ++p) {
        const std::string text = test::pdf_text(file, p);
        expect_all(text,
                   {"Varnolt Rorora Rovorez", "Generato il ",
                    "Pagina " + std::to_string(p) + " di " + std::to_string(pages), "Appartamento",
                    "Piattaforma", "Check-out", "Netto"},
                   "page " + std::to_string(p));
    }
    // Every row once, in order.
    const std::string all = test::pdf_text(file);
    std::size_t at = 0;
    for (int i = 0; i < 120; ++i) {
        at = all.find("Ospite " + std::to_string(i) + " ", at);
        ASSERT_NE(at, std::string::npos) << i;
    }
}

TEST_F(ExportCommand, CsvFilesAreTheCoreFiles) {
    const Snapshot sn = snap();
    const fs::path tax = home / "tassa.csv";
    auto r = run({"csv", "city_tax", tax.string(), "--year", "2024"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, tax.string() + "\n");
    EXPECT_EQ(test::read_bytes(tax), city_tax_csv(sn, {ALL, ALL_MONTHS, "2024"}).text);

    const fs::path pm = home / "pm.csv";
    ASSERT_EQ(run({"csv", "pm", pm.string(), "--month", "3"}).status, 0);
    TextTable rows;
    for (const auto& row : pm_rows(sn, {ALL, "3", ""})) rows.emplace_back(row.begin(), row.end());
    EXPECT_EQ(test::read_bytes(pm), summary_csv("pm", rows));

    // The dashboard's period: nothing, a year alone, a month and a year.
    struct Case {
        std::vector<std::string> args;
        std::string label;
    };
    const std::vector<Case> cases = {{{}, "Totale generale"},
                                     {{"--year", "2024"}, "Anno 2024"},
                                     {{"--month", "3", "--year", "2024"}, "Mese 3/2024"}};
    for (const auto& c : cases) {
        const fs::path dash = home / "dash.csv";
        std::vector<std::string> args = {"csv", "dashboard", dash.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ASSERT_EQ(run(args).status, 0);
        EXPECT_NE(test::read_bytes(dash).find("\r\nPeriodo visualizzato;" + c.label + "\r\n"),
                  std::string::npos)
            << c.label;
    }
}

TEST_F(ExportCommand, ReportAndDashboardCsvCarryNightsOccupancyAdrAndRevpar) {
    // March 2024: three nights of Casa & <Blu> at 485 (500 less 15 of city
    // tax) out of 2 × 31.
    const std::string lines =
        "\r\nNotti vendute;3\r\nOccupazione;4,8 %\r\nADR;161,67 \xE2\x82\xAC\r\n"
        "RevPAR;7,82 \xE2\x82\xAC\r\n";
    for (const char* kind : {"report", "dashboard"}) {
        const fs::path file = home / (std::string(kind) + ".csv");
        ASSERT_EQ(run({"csv", kind, file.string(), "--month", "3", "--year", "2024"}).status, 0);
        const std::string text = test::read_bytes(file);
        EXPECT_NE(text.find(lines), std::string::npos) << kind << "\n" << text;
    }
    // The PM file: two columns more, whole nights and the occupancy.
    const fs::path pm = home / "pm.csv";
    ASSERT_EQ(run({"csv", "pm", pm.string(), "--month", "3", "--year", "2024"}).status, 0);
    const std::string text = test::read_bytes(pm);
    EXPECT_NE(text.find(";Netto PM;Notti;Occupazione\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(";3;9,7 %\r\n"), std::string::npos) << text;
}

// An owner statement carries the IBAN: the file is the owner's only, also
// from a scheduled job with umask 000, and what a killed export left in the
// folder is removed.
TEST_F(ExportCommand, FilesAreTheOwnersOnlyAndLeftoversOfDeadExportsGo) {
    const fs::path out = home / "uscita";
    fs::create_directory(out);
    const fs::path leftover = out / ".owner.pdf.rr-part-999999999-0";
    std::ofstream(leftover) << std::string(100000, 'x');
    const mode_t old = ::umask(0);
    std::vector<std::string> args = {"pdf", "owner", (out / "owner.pdf").string()};
    args.insert(args.end(), MARCH.begin(), MARCH.end());
    const auto pdf_run = run(args);
    const auto csv_run = run({"csv", "city_tax", (out / "tassa.csv").string(), "--year", "2024"});
    ::umask(old);
    ASSERT_EQ(pdf_run.status, 0) << pdf_run.err;
    ASSERT_EQ(csv_run.status, 0) << csv_run.err;
    for (const char* name : {"owner.pdf", "tassa.csv"}) {
        struct stat st {};
        ASSERT_EQ(::stat((out / name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
    EXPECT_FALSE(fs::exists(leftover));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(out)) ++entries;
    EXPECT_EQ(entries, 2u);
}

TEST_F(ExportCommand, UsageErrorsExitTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"pdf", "bookings"},
        {"doc", "bookings", "x.pdf"},
        {"pdf", "nessuno", "x.pdf"},
        {"csv", "bookings", "x.csv"},
        {"pdf", "owner", "x.pdf"},
        {"pdf", "bookings", "x.pdf", "--month", "13"},
        {"csv", "pm", "x.csv", "--colore", "blu"},
    };
    for (const auto& args : cases) {
        const auto r = run(args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        EXPECT_NE(r.err.find("Uso: rorora-rovorez export"), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    EXPECT_FALSE(fs::exists(home / "x.pdf"));
}

TEST_F(ExportCommand, FailuresExitOneWithTheirMessageAndNoFile) {
    auto r = run({"pdf", "owner", (home / "o.pdf").string(), "--property", "Sparita"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Immobile non trovato: Sparita.\n");
    EXPECT_FALSE(fs::exists(home / "o.pdf"));
    // A typo in a scheduled export must not give every apartment's figures.
    r = run({"csv", "report", (home / "r.csv").string(), "--property", "casa blu"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Immobile non trovato: casa blu.\n");
    EXPECT_FALSE(fs::exists(home / "r.csv"));

    for (const std::string format : {"pdf", "csv"}) {
        const fs::path file = home / "manca" / ("f." + format);
        r = run({format, "report", file.string()});
        EXPECT_EQ(r.status, 1) << format;
        EXPECT_NE(r.err.find("Impossibile scrivere il file:\n" + file.string() + "\n\n"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(r.out.empty());
        EXPECT_FALSE(fs::exists(home / "manca"));
    }
    // A name taken by a folder: nothing written beside it either.
    fs::create_directory(home / "cartella.pdf");
    const auto before = std::distance(fs::directory_iterator(home.path()), {});
    r = run({"pdf", "report", (home / "cartella.pdf").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(fs::is_directory(home / "cartella.pdf"));
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path()), {}), before);
}

}  // namespace
}  // namespace rr
