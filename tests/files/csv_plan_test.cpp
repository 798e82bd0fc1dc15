#include "files/csv_plan.h"

#include <gtest/gtest.h>

#include "sources/writes.h"

namespace rr {
namespace {

TEST(CsvPlan, DatesInEachOrder) {
    struct Case {
        const char* value;
        DateOrder order;
        const char* stored;
    } cases[] = {
        {"9/2/2026", DateOrder::dmy, "2026-02-09"},
        {"9/2/2026", DateOrder::mdy, "2026-09-02"},
        {"09/14/2026", DateOrder::mdy, "2026-09-14"},
        {"2026-09-02", DateOrder::mdy, "2026-09-02"},  // four digits first: always a year
        {"2026/09/02", DateOrder::dmy, "2026-09-02"},
        {"05.03.2026", DateOrder::dmy, "2026-03-05"},
        {"5-3-2026", DateOrder::dmy, "2026-03-05"},
        {"5/3/26", DateOrder::dmy, "2026-03-05"},
        {"26/03/05", DateOrder::ymd, "2026-03-05"},
        {"05/03/2026", DateOrder::ymd, "2026-03-05"},  // year last: day first
        {" 05/03/2026 14:00", DateOrder::dmy, "2026-03-05"},
        {"2026-03-05T15:00:00Z", DateOrder::dmy, "2026-03-05"},
        // Not a date in that order: read as before.
        {"13/25/2026", DateOrder::mdy, "13/25/2026"},
        {"25/12/2026", DateOrder::mdy, "2026-12-25"},
        {"31/02/2026", DateOrder::dmy, "31/02/2026"},
        {"5/3/2026/1", DateOrder::dmy, "5/3/2026/1"},
        {"strano valore", DateOrder::dmy, "strano val"},
        {"", DateOrder::dmy, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(csv_date(c.value, c.order), c.stored)
            << c.value << " " << date_order_key(c.order);
}

TEST(CsvPlan, AmountsInEitherForm) {
    struct Case {
        const char* text;
        NumberForm form;
        double value;
    } cases[] = {
        {"\xE2\x82\xAC"
         "1,250.00",
         NumberForm::it, 1250},
        {"450 EUR", NumberForm::it, 450},
        {"EUR 1.234,50", NumberForm::en, 1234.5},
        {"1.234,50", NumberForm::it, 1234.5},
        {"\xE2\x82\xAC 1.234,50", NumberForm::it, 1234.5},
        {"1\xC2\xA0"
         "234,50 \xE2\x82\xAC",
         NumberForm::it, 1234.5},
        {"1.234", NumberForm::it, 1234},
        {"1.234", NumberForm::en, 1.234},
        {"1,234", NumberForm::en, 1234},
        {"1,234", NumberForm::it, 1.234},
        {"120,50", NumberForm::en, 120.5},
        {"120.50", NumberForm::it, 120.5},
        {"0.500", NumberForm::it, 0.5},
        {"1234.567", NumberForm::it, 1234.567},
        {"1.234.567", NumberForm::en, 1234567},
        {"1,234,567.8", NumberForm::it, 1234567.8},
        {"-\xE2\x82\xAC"
         "75.00",
         NumberForm::en, -75},
        {"EUR -1.000,00", NumberForm::it, -1000},
        {"$ 99", NumberForm::en, 99},
        {"1e3", NumberForm::it, 1000},  // as num reads it
        {"1,2,3", NumberForm::it, 0},
        {"1.234,5.6", NumberForm::it, 0},
        {"12abc", NumberForm::it, 0},
        {"abc", NumberForm::it, 0},
        {"", NumberForm::it, 0},
        {"2.000.000.000.000.000", NumberForm::it, 0},  // beyond what num reads
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(csv_amount(c.text, c.form), c.value)
            << c.text << " " << number_form_key(c.form);
}

TEST(CsvPlan, CancellationWords) {
    for (const char* s : {"Canceled by guest", "cancelled_by_guest", "cancelled_by_hotel",
                          "Cancellata", "Annullata", "ANNULLATA dal cliente", "declined",
                          "Annulée par le voyageur", "Storniert", "Stornata", "Cancelada"})
        EXPECT_TRUE(csv_is_cancelled(s)) << s;
    for (const char* s : {"ok", "Confirmed", "Past guest", "no_show", "Confermata", "Confirmée",
                          "Ancien voyageur", "Séjour en cours", ""})
        EXPECT_FALSE(csv_is_cancelled(s)) << s;
}

TEST(CsvPlan, Windows1252AndTheSkippedLine) {
    EXPECT_EQ(windows1252_to_utf8("Citt\xE0 \x80 \x93x\x94 \x81"),
              "Citt\xC3\xA0 \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D \xC2\x81");
    SkipCounts c;
    EXPECT_EQ(skipped_text(c), "");
    c.add(SkipReason::already_imported);
    c.add(SkipReason::no_apartment);
    c.add(SkipReason::already_imported);
    EXPECT_EQ(skipped_text(c), "Righe saltate: 3 (senza immobile: 1, già importate: 2)");
    c.add(SkipReason::no_dates);
    c.add(SkipReason::cancelled);
    EXPECT_EQ(skipped_text(c),
              "Righe saltate: 5 (senza immobile: 1, senza date: 1, già importate: 2, "
              "cancellate: 1)");
}

// The columns of the platforms' own exports, and today's names before them.
TEST(CsvPlan, ColumnsOfTheRealExports) {
    using Cols = std::array<std::vector<std::size_t>, CSV_FIELDS>;
    auto cols = [](std::vector<std::size_t> apartment, std::vector<std::size_t> id,
                   std::vector<std::size_t> in, std::vector<std::size_t> out,
                   std::vector<std::size_t> guest, std::vector<std::size_t> platform,
                   std::vector<std::size_t> gross, std::vector<std::size_t> status,
                   std::vector<std::pair<CsvField, std::size_t>> more = {}) {
        Cols c{apartment, id, in, out, guest, platform, gross, status};
        for (auto [f, col] : more) c[static_cast<std::size_t>(f)].push_back(col);
        return c;
    };
    struct Case {
        std::vector<std::string> header;
        Cols want;
    } cases[] = {
        {{"Confirmation code", "Status", "Guest name", "Contact", "# of adults", "Start date",
          "End date", "# of nights", "Booked", "Listing", "Earnings"},
         cols({9}, {0}, {5}, {6}, {2}, {}, {10}, {1},
              {{CsvField::adults, 4}, {CsvField::nights, 7}})},
        {{"Book number", "Booked by", "Guest name(s)", "Check-in", "Check-out", "Booked on",
          "Status", "Price", "Commission %", "Unit type"},
         cols({9}, {0}, {3}, {4}, {2, 1}, {}, {7}, {6})},
        // Airbnb's transaction history in French: the start and the nights,
        // no end; "date" is the payout's and stands for nothing.
        {{"date", "type", "code de confirmation", "début", "nuits", "devise", "montant",
          "frais d'hôte", "détails"},
         cols({}, {2}, {3}, {}, {}, {}, {6}, {}, {{CsvField::nights, 4}, {CsvField::kind, 1}})},
        // Airbnb's export in Italian.
        {{"Codice di conferma", "Stato", "Nome dell'ospite", "Data di inizio", "Data di fine",
          "Annuncio", "Guadagni lordi"},
         cols({5}, {0}, {3}, {4}, {2}, {}, {6}, {1})},
        // Booking.com's party: persons, adults, children.
        {{"Book number", "Persons", "Adults", "Children", "Check-in", "Check-out"},
         cols({}, {0}, {4}, {5}, {}, {}, {}, {},
              {{CsvField::adults, 2}, {CsvField::children, 3}, {CsvField::persons, 1}})},
        {{"Codice", "Cliente", "Immobile", "Arrivo", "Partenza", "Subtotale", "Totale", "Stato"},
         cols({2}, {0}, {3}, {4}, {1}, {}, {5, 6}, {7})},
        // Today's names come first; a repeated name stands for its last column.
        {{"Property", " IMMOBILE ", "importo", "Lordo", "id", "id", "Amount"},
         cols({1, 0}, {5}, {}, {}, {}, {}, {3, 2, 6}, {})},
    };
    for (const Case& c : cases) EXPECT_EQ(csv_guess_columns(c.header), c.want) << c.header[0];
}

// A plan whose check-in column shows month first, and amounts in the
// English form: the guesses follow the columns read, not the user's choices.
TEST(CsvPlan, GuessesFollowTheColumnsUnlessChosen) {
    CsvPlan p;
    p.header = {"Start date", "Booked", "Earnings", "Importo"};
    p.evidence.resize(4);
    for (const char* v : {"9/2/2026", "10/12/2026"}) p.evidence[0].add(v);
    for (const char* v : {"25/1/2026", "3/2/2026"}) p.evidence[1].add(v);
    for (const char* v : {"\xE2\x82\xAC"
                          "1,250.00",
                          "\xE2\x82\xAC"
                          "80.00",
                          "1,000"})
        p.evidence[2].add(v);
    for (const char* v : {"120,50", "1.234"}) p.evidence[3].add(v);
    p.columns = csv_guess_columns(p.header);
    csv_reguess(p);
    EXPECT_EQ(p.date_order, DateOrder::dmy);  // open: day first
    EXPECT_EQ(p.number_form, NumberForm::en);
    ASSERT_TRUE(csv_set_column(p, CsvField::checkin, "booked"));
    ASSERT_TRUE(csv_set_column(p, CsvField::gross, "IMPORTO"));
    EXPECT_FALSE(csv_set_column(p, CsvField::guest, "Ospite"));
    csv_reguess(p);
    EXPECT_EQ(p.date_order, DateOrder::dmy);
    EXPECT_EQ(p.number_form, NumberForm::it);

    p.evidence[1] = {};
    for (const char* v : {"12/25/2026", "2/3/2026"}) p.evidence[1].add(v);
    csv_reguess(p);
    EXPECT_EQ(p.date_order, DateOrder::mdy);
    p.date_order = DateOrder::dmy;
    p.date_order_chosen = true;
    csv_reguess(p);
    EXPECT_EQ(p.date_order, DateOrder::dmy);

    // Both orders in one column disagree: day first.
    p.evidence[1].add("25/12/2026");
    p.date_order_chosen = false;
    csv_reguess(p);
    EXPECT_EQ(p.date_order, DateOrder::dmy);
    // Only years first: year-month-day.
    p.evidence[1] = {};
    p.evidence[1].add("2026-02-03");
    csv_reguess(p);
    EXPECT_EQ(p.date_order, DateOrder::ymd);
    ASSERT_TRUE(csv_set_column(p, CsvField::checkin, ""));
    csv_reguess(p);
    EXPECT_TRUE(p.of(CsvField::checkin).empty());
    EXPECT_EQ(p.date_order, DateOrder::dmy);  // no date column: day first
}

TEST(CsvPlan, PlatformFromTheShapeOfTheExport) {
    using H = std::vector<std::string>;
    struct Case {
        H header;
        const char* platform;
    } cases[] = {
        {{"Confirmation code", "Status", "Guest name", "Contact", "# of adults", "Start date",
          "End date", "# of nights", "Booked", "Listing", "Earnings"},
         "Airbnb"},
        // Blanks and letter case as spreadsheets leave them; one column missing.
        {{" confirmation CODE ", "Start date", "End date", "Listing"}, "Airbnb"},
        {{"Book number", "Booked by", "Guest name(s)", "Check-in", "Check-out", "Status", "Price",
          "Commission %", "Unit type"},
         "Booking.com"},
        {{"Book number", "Guest name(s)", "Check-in", "Check-out", "Price"}, "Booking.com"},
        // The same exports in the other languages of the table.
        {{"Codice di conferma", "Nome dell'ospite", "Data di inizio", "Data di fine", "Guadagni"},
         "Airbnb"},
        {{"date", "type", "code de confirmation", "début", "nuits", "devise", "montant"}, "Airbnb"},
        {{"Date", "Type", "Confirmation Code", "Start Date", "Nights", "Guest", "Listing", "Amount",
          "Gross Earnings"},
         "Airbnb"},
        // A generic Italian file with a code column is no Airbnb export.
        {{"Codice", "Immobile", "Data di inizio", "Data di fine", "Guadagni"}, "CSV"},
        // Not enough of the export to tell.
        {{"Confirmation code", "Start date", "End date"}, "CSV"},
        {{"Listing", "Start date", "End date", "Earnings"}, "CSV"},  // no identifier
        {{"Book number", "Price"}, "CSV"},
        {{"immobile", "checkin", "checkout", "ospite", "lordo"}, "CSV"},
        {{}, "CSV"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(csv_guess_platform(c.header), c.platform)
            << (c.header.empty() ? "" : c.header.front());
    }

    // The plan's platform for every row without a column; a column's value
    // wins, and its empty cells are CSV.
    CsvPlan plan;
    plan.header = {"immobile", "checkin", "checkout", "piattaforma"};
    plan.columns = csv_guess_columns(plan.header);
    plan.platform = "Airbnb";
    const std::vector<std::string> row = {"Mare", "2026-01-01", "2026-01-03", "Vrbo"};
    EXPECT_EQ(csv_row(plan, row).platform, "Vrbo");
    EXPECT_EQ(csv_row(plan, {"Mare", "2026-01-01", "2026-01-03", ""}).platform, "CSV");
    ASSERT_TRUE(csv_set_column(plan, CsvField::platform, ""));
    EXPECT_EQ(csv_row(plan, row).platform, "Airbnb");
    plan.platform = "  ";
    EXPECT_EQ(csv_row(plan, row).platform, "CSV");
}

}  // namespace
}  // namespace rr
