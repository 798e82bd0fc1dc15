#include "model/expense_records.h"

#include <gtest/gtest.h>

#include "base/names.h"
#include "base/numbers.h"
#include "model/model_fixture.h"
#include "model/snapshot.h"
#include "model/totals.h"

namespace rr {
namespace {

using Dates = std::vector<std::string>;
using Keys = std::vector<std::string>;

struct DatesCase {
    const char* field;
    Keys months;
    Dates expected;
};

TEST(ExpenseDates, LastDayOfShorterMonthsSortedWithoutRepeats) {
    const DatesCase cases[] = {
        // No repetition: the field alone, written year-month-day.
        {"2025-03-07", {}, {"2025-03-07"}},
        {"7/3/2025", {}, {"2025-03-07"}},
        // 31 January into February, April and May: the base month is not chosen.
        {"31/01/2025",
         {"2025-02", "2025-04", "2025-05"},
         {"2025-02-28", "2025-04-30", "2025-05-31"}},
        {"31/01/2025",
         {"2024-02", "2024-04", "2024-05"},
         {"2024-02-29", "2024-04-30", "2024-05-31"}},
        {"2025-03-15",
         {"2025-03", "2025-06", "2025-09"},
         {"2025-03-15", "2025-06-15", "2025-09-15"}},
        // Keys in any order or repeated give each date once, ascending.
        {"2025-01-10",
         {"2025-12", "2025-02", "2025-12", "2024-07"},
         {"2024-07-10", "2025-02-10", "2025-12-10"}},
        // A key that is not one is left out.
        {"2025-01-10", {"2025-13", "x", "2025-03"}, {"2025-03-10"}},
        // The date field must read.
        {"2025-02-30", {}, {}},
        {"2025-02-30", {"2025-03"}, {}},
        {"", {}, {}},
        {"2025/03/07", {}, {}},
        {" 2025-03-07", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(expense_dates(c.field, c.months), c.expected) << c.field;
}

TEST(ExpenseMonths, KeysAndRepetitionLine) {
    EXPECT_EQ(month_key(2025, 2), "2025-02");
    EXPECT_EQ(month_key(987, 11), "0987-11");
    EXPECT_EQ(read_month_key("2025-02"), (std::pair{2025, 2}));
    EXPECT_FALSE(read_month_key("2025-00"));
    EXPECT_FALSE(read_month_key("0000-05"));
    EXPECT_FALSE(read_month_key("2025-2"));
    EXPECT_EQ(repeat_label({"2025-02", "2025-04"}),
              "Ripetizione impostata su 2 mesi: 02/2025, 04/2025");
    EXPECT_EQ(repeat_label({"2024-12"}), "Ripetizione impostata su 1 mesi: 12/2024");
}

TEST(ExpenseMonths, DialogStartsOnTheBaseDate) {
    const Date today{2026, 7, 4};
    auto ticked = [](const MonthChoice& c) {
        std::vector<int> m;
        for (int i = 0; i < 12; ++i)
            if (c.ticked[static_cast<std::size_t>(i)]) m.push_back(i + 1);
        return m;
    };
    // No repetition: the base date's month.
    MonthChoice c = month_dialog_start("15/03/2025", {}, today);
    EXPECT_EQ(c.year, "2025");
    EXPECT_EQ(ticked(c), std::vector<int>{3});
    // An invalid date: today's year and month.
    c = month_dialog_start("2025-02-30", {}, today);
    EXPECT_EQ(c.year, "2026");
    EXPECT_EQ(ticked(c), std::vector<int>{7});
    // Chosen months of the base year only; the base month is not added.
    c = month_dialog_start("2025-03-15", {"2025-06", "2024-09", "2025-11"}, today);
    EXPECT_EQ(c.year, "2025");
    EXPECT_EQ(ticked(c), (std::vector<int>{6, 11}));
}

TEST(ExpenseMonths, ConfirmNeedsAYearOfTheCalendarAndOneMonth) {
    MonthChoice c;
    c.ticked[1] = c.ticked[3] = true;
    const char* bad_years[] = {"", "abc", "2024.0", "20x4", "0", "-5", "10000", "99999999999"};
    for (const char* y : bad_years) {
        c.year = y;
        auto r = confirm_months(c);
        ASSERT_TRUE(std::holds_alternative<Notice>(r)) << y;
        EXPECT_EQ(std::get<Notice>(r),
                  (Notice{Notice::Kind::warning, "Ripetizione spesa", "Inserisci un anno valido."}))
            << y;
    }
    for (const char* y : {"1", " 2024 ", "+2024", "9999"}) {
        c.year = y;
        EXPECT_TRUE(std::holds_alternative<Keys>(confirm_months(c))) << y;
    }
    c.year = "2024";
    EXPECT_EQ(std::get<Keys>(confirm_months(c)), (Keys{"2024-02", "2024-04"}));
    c.year = "1";
    EXPECT_EQ(std::get<Keys>(confirm_months(c)), (Keys{"0001-02", "0001-04"}));

    MonthChoice none;
    none.year = "abc";
    // The year is checked first.
    EXPECT_EQ(std::get<Notice>(confirm_months(none)).text, "Inserisci un anno valido.");
    none.year = "2025";
    EXPECT_EQ(std::get<Notice>(confirm_months(none)).text, "Seleziona almeno un mese.");
}

TEST(ExpenseForm, ChecksInOrderAndReadsTheFields) {
    const char* pm_text =
        "Per una spesa a carico del Property Manager seleziona l'immobile, così il software può "
        "applicare la percentuale PM corretta.";
    const char* amount_text = "Inserisci un importo maggiore di zero.";
    const char* unreadable_text =
        "Importo non valido: scrivi per esempio 1.200,50.\nCampo: Importo";
    const char* date_text = "Inserisci una data valida nel formato AAAA-MM-GG.";
    struct Case {
        std::optional<std::int64_t> pid;
        const char* charged;
        const char* amount;
        const char* date;
        const char* expected;  // warning text, or nullptr when it reads
    };
    const Case cases[] = {
        {std::nullopt, "Property Manager", "0", "bad", pm_text},
        {std::nullopt, "Proprietario", "0", "bad", amount_text},
        {4, "Property Manager", "-3", "2025-01-01", amount_text},
        {4, "Property Manager", "abc", "2025-01-01", unreadable_text},
        {4, "Property Manager", "1e999", "2025-01-01", unreadable_text},
        {4, "Property Manager", "", "2025-01-01", amount_text},
        {4, "Property Manager", "-1.234,56", "2025-01-01", amount_text},
        {4, "Property Manager", "1.234,56", "2025-01-01", nullptr},
        {4, "Proprietario", "5", "2025-02-30", date_text},
        {4, "Proprietario", "5", "", date_text},
        {std::nullopt, "Proprietario", "12,50", "2025-01-01", nullptr},
        {4, "Property Manager", "0,01", "1/2/2025", nullptr},
    };
    for (const auto& c : cases) {
        ExpenseFormTexts f;
        f.charged = c.charged;
        f.amount = c.amount;
        f.date = c.date;
        auto r = read_expense_form(f, c.pid, {});
        if (c.expected) {
            ASSERT_TRUE(std::holds_alternative<Notice>(r)) << c.amount << c.date;
            EXPECT_EQ(std::get<Notice>(r), (Notice{Notice::Kind::warning, "Spese", c.expected}));
        } else {
            EXPECT_TRUE(std::holds_alternative<ExpenseEntry>(r)) << c.amount << c.date;
        }
    }

    ExpenseFormTexts f;
    f.date = "5/3/2025";
    f.category = "  Pulizie ";
    f.description = " vetri  ";
    f.amount = "12,50";
    f.charged = "Property Manager";
    ExpenseEntry e = std::get<ExpenseEntry>(read_expense_form(f, 7, {}));
    EXPECT_EQ(e.property_id, 7);
    EXPECT_EQ(e.dates, Dates{"2025-03-05"});
    EXPECT_EQ(e.category, "Pulizie");
    EXPECT_EQ(e.description, "vetri");
    EXPECT_EQ(e.amount, 12.5);
    EXPECT_EQ(e.charged_to, "pm");
    f.charged = "Proprietario";
    EXPECT_EQ(std::get<ExpenseEntry>(read_expense_form(f, 7, {})).charged_to, "owner");
}

TEST(ExpenseForm, ChargedToReadsPmInAnyCase) {
    for (const char* pm : {"pm", "PM", "Pm"}) EXPECT_STREQ(charged_label(pm), "Property Manager");
    for (const char* owner : {"owner", "", " pm", "manager", "OWNER"})
        EXPECT_STREQ(charged_label(owner), "Proprietario") << owner;
}

class ExpenseStoreTest : public ::testing::Test {
  protected:
    test::ModelDb db;
    Store& s = db.store();
    std::int64_t blu = db.property("Casa Blu");

    ExpenseFormTexts form(const char* date, const char* amount = "40",
                          const char* charged = "Proprietario") {
        ExpenseFormTexts f;
        f.date = date;
        f.description = "Caldaia";
        f.amount = amount;
        f.charged = charged;
        return f;
    }
    std::vector<std::string> dates(std::optional<std::int64_t> pid = std::nullopt) {
        std::vector<std::string> out;
        for (const Row& r : s.all("SELECT date, property_id FROM expenses ORDER BY date, id"))
            if (!pid || r.get("property_id") == Value(static_cast<long long>(*pid)))
                out.push_back(r.get("date").text());
        return out;
    }
    std::int64_t count() { return whole(s.one("SELECT count(*) FROM expenses")->at(0)); }
    std::int64_t stored(const char* date, std::int64_t pid, double amount = 40) {
        return db.expense(Value(static_cast<long long>(pid)), date, amount);
    }
};

TEST_F(ExpenseStoreTest, AddWritesEveryDateAndSaysHowMany) {
    auto out = save_expense(s, form("31/01/2025"), blu, {"2025-02", "2025-04", "2025-05"}, {});
    EXPECT_TRUE(out.saved);
    EXPECT_EQ(out.notice, (Notice{Notice::Kind::information, "Spese",
                                  "Create correttamente 3 spese nei mesi selezionati.\n\n"
                                  "28/02/2025\n30/04/2025\n31/05/2025"}));
    EXPECT_EQ(dates(), (Dates{"2025-02-28", "2025-04-30", "2025-05-31"}));
    Row r = *s.one("SELECT * FROM expenses ORDER BY id LIMIT 1");
    EXPECT_EQ(r["property_id"], Value(static_cast<long long>(blu)));
    EXPECT_EQ(r["category"].text(), "Manutenzione");
    EXPECT_EQ(r["description"].text(), "Caldaia");
    EXPECT_EQ(r["charged_to"].text(), "owner");
    EXPECT_EQ(r["amount"], Value(40.0));

    // The same entry again is stored again; the count looks at this entry's
    // rows only, so the earlier ones do not make it "more than created".
    out = save_expense(s, form("31/01/2025"), blu, {"2025-02", "2025-04", "2025-05"}, {});
    EXPECT_EQ(out.notice.text.substr(0, 34), "Create correttamente 3 spese nei m");
    EXPECT_EQ(count(), 6);

    out = save_expense(s, form("2025-06-01", "12,50"), std::nullopt, {}, {});
    EXPECT_EQ(out.notice,
              (Notice{Notice::Kind::information, "Spese", "Spesa aggiunta correttamente."}));
    Row g = *s.one("SELECT * FROM expenses ORDER BY id DESC LIMIT 1");
    EXPECT_TRUE(g["property_id"].is_null());
    EXPECT_EQ(g["amount"], Value(12.5));
}

TEST_F(ExpenseStoreTest, AFailedInsertStoresNothingAndCarriesTheReason) {
    stored("2024-01-01", blu);
    s.run(
        "CREATE TRIGGER third BEFORE INSERT ON expenses WHEN (SELECT count(*) FROM expenses) >= 3 "
        "BEGIN SELECT RAISE(ABORT, 'disco pieno'); END");
    auto out = save_expense(s, form("2025-01-10"), blu, {"2025-01", "2025-02", "2025-03"}, {});
    EXPECT_FALSE(out.saved);
    EXPECT_FALSE(out.redraw_list);
    EXPECT_EQ(out.notice.kind, Notice::Kind::error);
    EXPECT_EQ(out.notice.title, "Spese");
    EXPECT_EQ(out.notice.text, "Non è stato possibile salvare le spese ripetute.\n\ndisco pieno");
    EXPECT_EQ(dates(), Dates{"2024-01-01"});
}

TEST_F(ExpenseStoreTest, RowsDroppedWithoutAnErrorAreReportedAsIncomplete) {
    s.run(
        "CREATE TRIGGER drop_march BEFORE INSERT ON expenses WHEN NEW.date LIKE '2025-03-%' "
        "BEGIN SELECT RAISE(IGNORE); END");
    auto out = save_expense(s, form("2025-01-10"), blu, {"2025-01", "2025-02", "2025-03"}, {});
    EXPECT_FALSE(out.saved);
    EXPECT_TRUE(out.redraw_list);
    EXPECT_EQ(out.notice, (Notice{Notice::Kind::error, "Spese",
                                  "Salvataggio incompleto: create 2 spese su 3 richieste."}));
}

TEST_F(ExpenseStoreTest, EditKeepsItsMonthOrMovesToTheFirstChosen) {
    std::int64_t id = stored("2025-03-15", blu);
    auto out = save_expense(s, form("2025-03-15"), blu, {"2025-03", "2025-06", "2025-09"}, id);
    EXPECT_TRUE(out.saved);
    EXPECT_EQ(out.notice.text,
              "Spesa modificata correttamente.\n\nCreate anche 2 nuove occorrenze:\n"
              "15/06/2025\n15/09/2025");
    EXPECT_EQ(s.one("SELECT date FROM expenses WHERE id = ?", {id})->at(0).text(), "2025-03-15");
    EXPECT_EQ(dates(), (Dates{"2025-03-15", "2025-06-15", "2025-09-15"}));

    std::int64_t other = stored("2026-03-15", blu, 70);
    out = save_expense(s, form("2026-03-15", "70"), blu, {"2026-06", "2026-09"}, other);
    EXPECT_EQ(out.notice.text,
              "Spesa modificata correttamente.\n\nCreate anche 1 nuove occorrenze:\n15/09/2026");
    EXPECT_EQ(s.one("SELECT date FROM expenses WHERE id = ?", {other})->at(0).text(), "2026-06-15");

    // Its own month need not be the first chosen one.
    std::int64_t june = stored("2028-06-20", blu, 60);
    out = save_expense(s, form("2028-06-20", "60"), blu, {"2028-03", "2028-06", "2028-09"}, june);
    EXPECT_EQ(out.notice.text,
              "Spesa modificata correttamente.\n\nCreate anche 2 nuove occorrenze:\n"
              "20/03/2028\n20/09/2028");
    EXPECT_EQ(s.one("SELECT date FROM expenses WHERE id = ?", {june})->at(0).text(), "2028-06-20");

    // A stored date that does not start with year-month: the first date.
    std::int64_t typed = stored("15/03/2027", blu, 80);
    save_expense(s, form("2027-03-15", "80"), blu, {"2027-03", "2027-05"}, typed);
    EXPECT_EQ(s.one("SELECT date FROM expenses WHERE id = ?", {typed})->at(0).text(), "2027-03-15");
}

TEST_F(ExpenseStoreTest, EditSkipsOccurrencesThatAreThere) {
    std::int64_t other_prop = db.property("Casa Verde");
    std::int64_t id = stored("2025-03-15", blu);
    s.run("UPDATE expenses SET category = 'Manutenzione', description = 'Caldaia'");
    auto twin = [&](const char* date, std::int64_t pid, const char* desc = "Caldaia") {
        test::insert(s, "expenses",
                     {{"property_id", pid},
                      {"date", date},
                      {"category", "Manutenzione"},
                      {"description", desc},
                      {"amount", 40.0},
                      {"charged_to", "owner"}});
    };
    twin("2025-06-15", blu);
    twin("2025-09-15", other_prop);        // another apartment: not the same
    twin("2025-10-15", blu, "Caldaia 2");  // another text: not the same
    auto out =
        save_expense(s, form("2025-03-15"), blu, {"2025-03", "2025-06", "2025-09", "2025-10"}, id);
    EXPECT_EQ(out.notice.text,
              "Spesa modificata correttamente.\n\nCreate anche 2 nuove occorrenze:\n"
              "15/09/2025\n15/10/2025\n\n1 occorrenze già esistenti non sono state duplicate.");
    EXPECT_EQ(dates(blu),
              (Dates{"2025-03-15", "2025-06-15", "2025-09-15", "2025-10-15", "2025-10-15"}));

    out = save_expense(s, form("2025-03-15"), blu, {"2025-03", "2025-06", "2025-09"}, id);
    EXPECT_EQ(out.notice.text,
              "Spesa modificata correttamente.\n\n2 occorrenze selezionate esistevano già e non "
              "sono state duplicate.");
    out = save_expense(s, form("2025-03-15"), blu, {}, id);
    EXPECT_EQ(out.notice.text, "Spesa modificata correttamente.");
}

TEST_F(ExpenseStoreTest, EditOfAVanishedExpenseWritesNothing) {
    std::int64_t id = stored("2025-03-15", blu);
    s.run("DELETE FROM expenses WHERE id = ?", {static_cast<long long>(id)});
    auto out = save_expense(s, form("2025-03-15"), blu, {"2025-04", "2025-05"}, id);
    EXPECT_FALSE(out.saved);
    EXPECT_TRUE(out.redraw_list);
    EXPECT_EQ(out.notice, (Notice{Notice::Kind::warning, "Modifica spesa",
                                  "La spesa selezionata non esiste più."}));
    EXPECT_EQ(count(), 0);
}

TEST_F(ExpenseStoreTest, AFailedEditLeavesEverythingAsItWas) {
    std::int64_t id = stored("2025-03-15", blu);
    s.run(
        "CREATE TRIGGER no_more BEFORE INSERT ON expenses WHEN NEW.date = '2025-09-15' "
        "BEGIN SELECT RAISE(ABORT, 'rifiutata'); END");
    EXPECT_THROW(
        save_expense(s, form("2025-03-15", "99"), blu, {"2025-03", "2025-06", "2025-09"}, id),
        StoreError);
    EXPECT_EQ(dates(), Dates{"2025-03-15"});
    EXPECT_EQ(s.one("SELECT amount FROM expenses")->at(0), Value(40.0));
}

TEST_F(ExpenseStoreTest, LoadShowsTheStoredValues) {
    std::int64_t id = stored("2025-03-15", blu, 12.5);
    s.run("UPDATE expenses SET charged_to = 'PM', category = 'Pulizie' WHERE id = ?",
          {static_cast<long long>(id)});
    auto f = expense_form_texts(s, id);
    ASSERT_TRUE(f);
    EXPECT_EQ(*f, (ExpenseFormTexts{"Casa Blu", "2025-03-15", "Pulizie", "x", "12,50",
                                    "Property Manager"}));

    std::int64_t general = db.expense(Value(), "01/02/2025", 100, Value());
    f = expense_form_texts(s, general);
    EXPECT_EQ(f->property, "Spesa generale");
    EXPECT_EQ(f->date, "01/02/2025");
    EXPECT_EQ(f->amount, "100,00");
    EXPECT_EQ(f->charged, "Proprietario");

    // The apartment is gone: a general expense on the form.
    std::int64_t orphan = stored("2025-01-01", 999);
    EXPECT_EQ(expense_form_texts(s, orphan)->property, "Spesa generale");
    EXPECT_FALSE(expense_form_texts(s, 12345));
}

TEST_F(ExpenseStoreTest, ListTextsOfARow) {
    stored("2025-03-15", blu, 1234.5);
    db.expense(Value(), "2025-01-01", 7, "pm");
    db.expense(Value(999LL), "", 0.5, "x");
    Snapshot snap = Snapshot::load(s);
    auto rows = filtered_expense_rows(snap, PeriodFilter{ALL, ALL_MONTHS, ""});
    std::vector<std::vector<std::string>> texts;
    for (const ExpenseRec* e : rows) {
        std::vector<std::string> line;
        for (std::size_t c = 0; c < EXPENSE_COLUMNS; ++c) line.push_back(expense_cell_text(*e, c));
        texts.push_back(line);
    }
    EXPECT_EQ(texts,
              (std::vector<std::vector<std::string>>{
                  {"1", "Casa Blu", "2025-03-15", "Varie", "x", "Proprietario", "1234,50 €"},
                  {"2", "Spesa generale", "2025-01-01", "Varie", "x", "Property Manager", "7,00 €"},
                  {"3", "Spesa generale", "", "Varie", "x", "Proprietario", "0,50 €"},
              }));
}

}  // namespace
}  // namespace rr
