#include "ui/tabs/expenses_tab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <memory>

#include "app/app.h"
#include "base/dates.h"
#include "base/names.h"
#include "base/numbers.h"
#include "tab_fixture.h"
#include "ui/models/expense_table_model.h"
#include "ui/widgets/month_dialog.h"

namespace rr {
namespace {

using Dates = std::vector<std::string>;
using Ids = std::vector<std::int64_t>;

QString q(const char* s) { return QString::fromUtf8(s); }

class ExpensesTabTest : public test::TabFixture {
  protected:
    void SetUp() override {
        blu = insert_property("Casa Blu");
        verde = insert_property("Casa Verde");
        tab = std::make_unique<ExpensesTab>(ctx, nullptr);
        // What the window's refresh does for this tab.
        ctx.on_refresh = [this] {
            std::vector<std::string> names = ctx.prop_map().names();
            std::vector<std::string> with_all{ALL}, with_general{GENERAL};
            with_all.insert(with_all.end(), names.begin(), names.end());
            with_general.insert(with_general.end(), names.begin(), names.end());
            set_choices(tab->eviewcombo, with_all);
            set_choices(tab->ecombo, with_general);
            tab->refresh_expenses();
        };
        ctx.refresh();
        ctx.refreshes = 0;
    }

    std::int64_t expense(std::optional<std::int64_t> pid, const std::string& date, double amount,
                         const char* charged = "owner", const char* desc = "Caldaia") {
        store.run(
            "INSERT INTO expenses (property_id, date, category, description, amount, charged_to) "
            "VALUES (?, ?, 'Manutenzione', ?, ?, ?)",
            {pid ? Value(static_cast<long long>(*pid)) : Value(), date, desc, amount, charged});
        return store.last_insert_id();
    }
    void fill(const char* prop, const char* date, const char* amount,
              const char* charged = "Proprietario") {
        tab->ecombo->setCurrentText(q(prop));
        tab->e_date->setText(q(date));
        tab->e_description->setText("Caldaia");
        tab->e_amount->setText(q(amount));
        tab->e_charged->setCurrentText(q(charged));
    }
    // The next month dialog: types the year, ticks exactly these months and
    // presses "Conferma".
    static void pick(const char* year, std::vector<int> months) {
        MonthDialog::queue_action([year, months](MonthDialog& d) {
            d.year->setText(q(year));
            for (int m = 1; m <= 12; ++m)
                d.months[static_cast<std::size_t>(m - 1)]->setChecked(
                    std::find(months.begin(), months.end(), m) != months.end());
            d.confirm_button->click();
        });
    }
    Dates dates() {
        Dates out;
        for (const Row& r : store.all("SELECT date FROM expenses ORDER BY date, id"))
            out.push_back(r.get("date").text());
        return out;
    }
    Ids listed() const {
        Ids ids;
        for (int r = 0; r < tab->model->rowCount(); ++r) ids.push_back(tab->model->id_at(r));
        return ids;
    }
    QString cell(int row, int col) const {
        return tab->model->data(tab->model->index(row, col)).toString();
    }
    void select(const Ids& ids) {
        auto* sel = tab->et->selectionModel();
        sel->clearSelection();
        for (int r = 0; r < tab->model->rowCount(); ++r)
            if (std::find(ids.begin(), ids.end(), tab->model->id_at(r)) != ids.end())
                sel->select(tab->model->index(r, 0),
                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void load(std::int64_t id) {
        select({id});
        tab->edit_button->click();
    }
    void expect_only(const char* kind, const char* title, const char* text) {
        ASSERT_EQ(dialogs::shown().size(), 1u);
        EXPECT_EQ(dialogs::shown()[0].kind, kind);
        EXPECT_EQ(dialogs::shown()[0].title, q(title));
        EXPECT_EQ(dialogs::shown()[0].text, q(text));
        dialogs::clear_shown();
    }
    void expect_cleared_form() {
        EXPECT_FALSE(tab->expense_edit_id);
        EXPECT_EQ(tab->e_date->text(), QString::fromStdString(iso_date(today())));
        EXPECT_EQ(tab->e_category->text(), "Manutenzione");
        EXPECT_EQ(tab->e_description->text(), "");
        EXPECT_EQ(tab->e_amount->text(), "");
        EXPECT_EQ(tab->e_charged->currentText(), "Proprietario");
        EXPECT_TRUE(tab->exp_repeat_months.empty());
        EXPECT_EQ(tab->exp_repeat_label(), "Nessuna ripetizione");
        EXPECT_EQ(tab->save_button->text(), "Aggiungi spesa");
    }

    std::int64_t blu = 0, verde = 0;
    std::unique_ptr<ExpensesTab> tab;
};

TEST_F(ExpensesTabTest, StartsInAddModeWithTheDefaultsAndTheColumns) {
    expect_cleared_form();
    EXPECT_EQ(tab->findChild<QComboBox*>("eviewcombo"), tab->eviewcombo);
    EXPECT_EQ(tab->findChild<QComboBox*>("ecombo"), tab->ecombo);
    EXPECT_EQ(tab->findChild<QTableView*>("et"), tab->et);
    EXPECT_EQ(tab->eviewcombo->currentText(), q(ALL));
    EXPECT_EQ(tab->eviewcombo->count(), 3);
    EXPECT_EQ(tab->ecombo->currentText(), q(GENERAL));
    EXPECT_EQ(tab->ecombo->itemText(1), "Casa Blu");
    EXPECT_EQ(tab->e_charged->count(), 2);
    EXPECT_EQ(tab->e_charged->itemText(1), "Property Manager");
    QStringList heads;
    for (int c = 0; c < tab->model->columnCount(); ++c)
        heads << tab->model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(heads, (QStringList{"ID", "Immobile", "Data", "Categoria", "Descrizione",
                                  "A carico di", "Importo"}));
    // Its delete removes one expense: one row at a time.
    EXPECT_EQ(tab->et->selectionMode(), QAbstractItemView::SingleSelection);
    tab->pdf_button->click();
    EXPECT_EQ(ctx.exports, std::vector<std::string>{"expenses"});
}

TEST_F(ExpensesTabTest, RepeatedEntryTakesTheLastDayOfShorterMonths) {
    struct Case {
        const char* year;
        Dates expected;
        const char* info;
    };
    const Case cases[] = {
        {"2025",
         {"2025-02-28", "2025-04-30", "2025-05-31"},
         "Create correttamente 3 spese nei mesi "
         "selezionati.\n\n28/02/2025\n30/04/2025\n31/05/2025"},
        {"2024",
         {"2024-02-29", "2024-04-30", "2024-05-31"},
         "Create correttamente 3 spese nei mesi "
         "selezionati.\n\n29/02/2024\n30/04/2024\n31/05/2024"},
    };
    for (const Case& c : cases) {
        store.run("DELETE FROM expenses");
        fill("Casa Blu", "31/01/2025", "40");
        pick(c.year, {2, 4, 5});
        tab->months_button->click();
        EXPECT_EQ(tab->exp_repeat_label(),
                  QString("Ripetizione impostata su 3 mesi: 02/%1, 04/%1, 05/%1").arg(c.year));
        tab->save_button->click();
        expect_only("information", "Spese", c.info);
        EXPECT_EQ(dates(), c.expected);
        expect_cleared_form();
        // Kept: the apartment of the entry.
        EXPECT_EQ(tab->ecombo->currentText(), "Casa Blu");
        ASSERT_EQ(tab->model->rowCount(), 3);
        // Stored as ISO days, listed as gg/mm/aaaa.
        const QString iso = QString::fromStdString(c.expected[2]);
        EXPECT_EQ(cell(0, 2), iso.mid(8, 2) + "/" + iso.mid(5, 2) + "/" + iso.left(4));
        EXPECT_EQ(cell(2, 1), "Casa Blu");
        EXPECT_EQ(cell(2, 6), q("40,00 €"));
    }
    EXPECT_EQ(ctx.refreshes, 2);
}

TEST_F(ExpensesTabTest, MonthDialogPresetsAndItsButtons) {
    // No repetition, a date that does not read: this year and this month.
    tab->e_date->setText("2025-02-30");
    MonthChoice seen;
    MonthDialog::queue_action([&](MonthDialog& d) {
        seen = d.choice();
        EXPECT_EQ(d.windowTitle(), "Ripeti spesa nei mesi scelti");
        EXPECT_EQ(d.months[0]->text(), "Gennaio");
        EXPECT_EQ(d.months[11]->text(), "Dicembre");
        EXPECT_EQ(d.findChild<QPushButton*>("onlyDate")->text(), "Solo data inserita");
        d.cancel_button->click();
    });
    tab->months_button->click();
    EXPECT_EQ(seen.year, std::to_string(today().year));
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(seen.ticked[static_cast<std::size_t>(m - 1)], m == today().month) << m;
    EXPECT_EQ(tab->exp_repeat_label(), "Nessuna ripetizione");

    // A year outside 1 to 9999 is refused over the dialog, which stays open.
    tab->e_date->setText("15/03/2025");
    MonthDialog::queue_action([&](MonthDialog& d) {
        EXPECT_EQ(d.year->text(), "2025");
        EXPECT_TRUE(d.months[2]->isChecked());
        for (const char* y : {"0", "10000", "abc", "2025.0", ""}) {
            d.year->setText(q(y));
            d.confirm_button->click();
            EXPECT_FALSE(d.finished()) << y;
            expect_only("warning", "Ripetizione spesa", "Inserisci un anno valido.");
        }
        d.year->setText("2026");
        d.months[2]->setChecked(false);
        d.confirm_button->click();
        EXPECT_FALSE(d.finished());
        expect_only("warning", "Ripetizione spesa", "Seleziona almeno un mese.");
        d.months[5]->setChecked(true);
        d.months[0]->setChecked(true);
        d.confirm_button->click();
        EXPECT_TRUE(d.finished());
    });
    tab->months_button->click();
    EXPECT_EQ(tab->exp_repeat_months, (std::vector<std::string>{"2026-01", "2026-06"}));
    EXPECT_EQ(tab->exp_repeat_label(), "Ripetizione impostata su 2 mesi: 01/2026, 06/2026");
    EXPECT_TRUE(dialogs::shown().empty());

    // Opened again: the chosen months of the base date's year.
    MonthDialog::queue_action([&](MonthDialog& d) {
        seen = d.choice();
        d.cancel_button->click();
    });
    tab->e_date->setText("2026-08-01");
    tab->months_button->click();
    EXPECT_EQ(seen.year, "2026");
    EXPECT_TRUE(seen.ticked[0] && seen.ticked[5] && !seen.ticked[7]);
    // "Annulla" (or no answer at all) changes nothing.
    tab->months_button->click();
    EXPECT_EQ(tab->exp_repeat_months.size(), 2u);

    MonthDialog::queue_action([](MonthDialog& d) { d.only_date_button->click(); });
    tab->months_button->click();
    EXPECT_TRUE(tab->exp_repeat_months.empty());
    EXPECT_EQ(tab->exp_repeat_label(), "Nessuna ripetizione");
}

TEST_F(ExpensesTabTest, EditStaysInItsMonthOrMovesToTheFirstChosen) {
    struct Case {
        std::vector<int> months;
        const char* own_date;
        Dates all;
        const char* info;
    };
    const Case cases[] = {
        {{3, 6, 9},
         "2025-03-15",
         {"2025-03-15", "2025-06-15", "2025-09-15"},
         "Spesa modificata correttamente.\n\nCreate anche 2 nuove occorrenze:\n15/06/2025\n"
         "15/09/2025"},
        {{6, 9},
         "2025-06-15",
         {"2025-06-15", "2025-09-15"},
         "Spesa modificata correttamente.\n\nCreate anche 1 nuove occorrenze:\n15/09/2025"},
    };
    for (const Case& c : cases) {
        store.run("DELETE FROM expenses");
        std::int64_t id = expense(blu, "2025-03-15", 40);
        tab->refresh_expenses();
        load(id);
        EXPECT_TRUE(dialogs::shown().empty());
        EXPECT_EQ(tab->expense_edit_id, id);
        EXPECT_EQ(tab->save_button->text(), "Salva modifica");
        EXPECT_EQ(tab->exp_repeat_label(), "Modifica singola spesa selezionata");
        EXPECT_EQ(tab->form_texts(), (ExpenseFormTexts{"Casa Blu", "2025-03-15", "Manutenzione",
                                                       "Caldaia", "40,00", "Proprietario"}));
        pick("2025", c.months);
        tab->months_button->click();
        tab->save_button->click();
        expect_only("information", "Spese", c.info);
        EXPECT_EQ(store.one("SELECT date FROM expenses WHERE id = ?", {id})->at(0).text(),
                  c.own_date);
        EXPECT_EQ(dates(), c.all);
        expect_cleared_form();
    }
}

TEST_F(ExpensesTabTest, EditCreatesOnlyTheMissingOccurrences) {
    std::int64_t id = expense(blu, "2025-03-15", 40);
    expense(blu, "2025-06-15", 40);
    expense(blu, "2025-09-15", 40);
    tab->refresh_expenses();
    load(id);
    pick("2025", {3, 6, 9, 12});
    tab->months_button->click();
    tab->save_button->click();
    expect_only("information", "Spese",
                "Spesa modificata correttamente.\n\nCreate anche 1 nuove occorrenze:\n15/12/2025"
                "\n\n2 occorrenze già esistenti non sono state duplicate.");
    EXPECT_EQ(dates(), (Dates{"2025-03-15", "2025-06-15", "2025-09-15", "2025-12-15"}));

    load(id);
    pick("2025", {3, 6, 9});
    tab->months_button->click();
    tab->save_button->click();
    expect_only("information", "Spese",
                "Spesa modificata correttamente.\n\n2 occorrenze selezionate esistevano già e non "
                "sono state duplicate.");
    EXPECT_EQ(dates().size(), 4u);
}

TEST_F(ExpensesTabTest, ChecksRefuseAndKeepTheForm) {
    struct Case {
        const char* prop;
        const char* date;
        const char* amount;
        const char* charged;
        const char* text;
    };
    const Case cases[] = {
        {GENERAL, "2025-01-10", "40", "Property Manager",
         "Per una spesa a carico del Property Manager seleziona l'immobile, così il software può "
         "applicare la percentuale PM corretta."},
        {"Casa Blu", "2025-01-10", "0", "Proprietario", "Inserisci un importo maggiore di zero."},
        {"Casa Blu", "2025-01-10", "abc", "Property Manager",
         "Importo non valido: scrivi per esempio 1.200,50.\nCampo: Importo"},
        {"Casa Blu", "2025-01-10", "-1.250,00", "Proprietario",
         "Inserisci un importo maggiore di zero."},
        {"Casa Blu", "2025-02-30", "40", "Proprietario",
         "Inserisci una data valida nel formato AAAA-MM-GG."},
    };
    for (const Case& c : cases) {
        fill(c.prop, c.date, c.amount, c.charged);
        const ExpenseFormTexts before = tab->form_texts();
        tab->save_button->click();
        expect_only("warning", "Spese", c.text);
        EXPECT_EQ(tab->form_texts(), before);
    }
    EXPECT_TRUE(dates().empty());
    EXPECT_EQ(ctx.refreshes, 0);
}

TEST_F(ExpensesTabTest, GeneralOwnerExpenseAndCommaAmount) {
    fill(GENERAL, "5/3/2025", "12,50");
    tab->save_button->click();
    expect_only("information", "Spese", "Spesa aggiunta correttamente.");
    Row r = *store.one("SELECT * FROM expenses");
    EXPECT_TRUE(r["property_id"].is_null());
    EXPECT_EQ(r["amount"], Value(12.5));
    EXPECT_EQ(r["date"].text(), "2025-03-05");
    EXPECT_EQ(r["charged_to"].text(), "owner");
    ASSERT_EQ(tab->model->rowCount(), 1);
    EXPECT_EQ(cell(0, 1), "Spesa generale");
    EXPECT_EQ(cell(0, 5), "Proprietario");
    EXPECT_EQ(cell(0, 6), q("12,50 €"));
    // The same expense twice is two rows.
    fill(GENERAL, "5/3/2025", "12,50");
    tab->save_button->click();
    EXPECT_EQ(dates(), (Dates{"2025-03-05", "2025-03-05"}));
    // Thousands grouped the Italian way.
    dialogs::clear_shown();
    fill(GENERAL, "6/3/2025", "1.250,00");
    tab->save_button->click();
    expect_only("information", "Spese", "Spesa aggiunta correttamente.");
    EXPECT_EQ(store.one("SELECT amount FROM expenses ORDER BY id DESC LIMIT 1")->at(0),
              Value(1250.0));
}

TEST_F(ExpensesTabTest, AnExpenseInAClosedMonthAsksFirst) {
    store.run(
        "INSERT INTO owner_settlements (property_id, year, month, property_name, closed_at) "
        "VALUES (?, 2025, 1, 'Casa Blu', '2025-02-02T10:00:00')",
        {Value(static_cast<long long>(blu))});
    fill("Casa Blu", "2025-01-10", "40");
    tab->save_button->click();  // No
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].title, q("Mese gi\u00e0 chiuso"));
    EXPECT_TRUE(dialogs::shown()[0].text.startsWith(
        q("La liquidazione di gennaio 2025 di Casa Blu \u00e8 gi\u00e0 chiusa")));
    EXPECT_FALSE(store.one("SELECT 1 FROM expenses"));
    dialogs::clear_shown();
    dialogs::queue_answer(true);
    tab->save_button->click();
    ASSERT_EQ(dialogs::shown().size(), 2u);
    EXPECT_EQ(dialogs::shown()[1].text, q("Spesa aggiunta correttamente."));
    EXPECT_TRUE(store.one("SELECT 1 FROM expenses"));
}

TEST_F(ExpensesTabTest, AFailedTransactionStoresNoneOfTheRepeatedExpenses) {
    store.run(
        "CREATE TRIGGER third_row BEFORE INSERT ON expenses "
        "WHEN (SELECT count(*) FROM expenses) >= 2 BEGIN SELECT RAISE(ABORT, 'spazio esaurito'); "
        "END");
    fill("Casa Blu", "2025-01-10", "40", "Property Manager");
    pick("2025", {1, 2, 3, 4});
    tab->months_button->click();
    const ExpenseFormTexts before = tab->form_texts();
    tab->save_button->click();
    expect_only("error", "Spese",
                "Non è stato possibile salvare le spese ripetute.\n\nspazio esaurito");
    EXPECT_TRUE(dates().empty());
    EXPECT_EQ(tab->form_texts(), before);
    EXPECT_EQ(tab->exp_repeat_months.size(), 4u);
    EXPECT_EQ(ctx.refreshes, 0);

    // Rows dropped without an error: the count afterwards tells.
    store.run("DROP TRIGGER third_row");
    store.run(
        "CREATE TRIGGER skip_march BEFORE INSERT ON expenses WHEN NEW.date = '2025-03-10' "
        "BEGIN SELECT RAISE(IGNORE); END");
    tab->save_button->click();
    expect_only("error", "Spese", "Salvataggio incompleto: create 3 spese su 4 richieste.");
    EXPECT_EQ(tab->model->rowCount(), 3);
    EXPECT_EQ(tab->form_texts(), before);
}

TEST_F(ExpensesTabTest, SavingAnEditWhoseExpenseIsGoneWritesNothing) {
    std::int64_t id = expense(blu, "2025-03-15", 40);
    tab->refresh_expenses();
    load(id);
    pick("2025", {3, 4});
    tab->months_button->click();
    store.run("DELETE FROM expenses WHERE id = ?", {static_cast<long long>(id)});
    tab->save_button->click();
    expect_only("warning", "Modifica spesa", "La spesa selezionata non esiste più.");
    EXPECT_TRUE(dates().empty());
    EXPECT_EQ(tab->model->rowCount(), 0);
    // Still in edit mode: "Annulla modifica" leaves it.
    EXPECT_EQ(tab->expense_edit_id, id);
    tab->cancel_edit_button->click();
    expect_cleared_form();
    EXPECT_EQ(tab->ecombo->currentText(), "Casa Blu");
}

TEST_F(ExpensesTabTest, ListNewestFirstAndTheApartmentFilter) {
    std::int64_t a = expense(blu, "2025-01-10", 10);
    std::int64_t g = expense(std::nullopt, "2025-03-01", 20, "pm");
    std::int64_t b = expense(verde, "2025-03-01", 30);
    std::int64_t gone = expense(999, "2024-12-31", 5);
    tab->refresh_expenses();
    EXPECT_EQ(listed(), (Ids{b, g, a, gone}));
    EXPECT_EQ(cell(1, 1), "Spesa generale");
    EXPECT_EQ(cell(1, 5), "Property Manager");
    EXPECT_EQ(cell(3, 1), "Spesa generale");

    tab->eviewcombo->setCurrentText("Casa Blu");
    emit tab->eviewcombo->activated(tab->eviewcombo->currentIndex());
    EXPECT_EQ(listed(), (Ids{a}));
    tab->eviewcombo->setCurrentText(q(ALL));
    emit tab->eviewcombo->activated(0);
    EXPECT_EQ(listed().size(), 4u);
}

TEST_F(ExpensesTabTest, AmountsAndChargedToWholeTheTextsShareTheRestAndFollowTheRowsShown) {
    const std::string name = "Appartamento Panoramico Sul Lago Maggiore";
    store.run("UPDATE properties SET name = ? WHERE id = ?", {name, blu});
    const std::string long_text(200, 'x');
    store.run(
        "INSERT INTO expenses (property_id, date, category, description, amount, charged_to) "
        "VALUES (?, '2025-01-10', 'Manutenzione straordinaria impianti', ?, 1234567.89, 'pm')",
        {blu, long_text});
    expense(verde, "2025-01-11", 5);
    ctx.refresh();
    tab->resize(1150, 600);
    tab->show();
    QApplication::processEvents();
    QHeaderView* h = tab->et->horizontalHeader();
    const QFontMetrics fm = tab->et->fontMetrics();
    const int room = tab->et->viewport()->width();
    EXPECT_GT(h->sectionSize(6), fm.horizontalAdvance(QString::fromUtf8("1234567,89 €")));
    EXPECT_GT(h->sectionSize(5), fm.horizontalAdvance("Property Manager"));
    EXPECT_LE(h->sectionViewportPosition(6) + h->sectionSize(6), room) << "no sideways scroll";
    EXPECT_GT(h->sectionSize(1), fm.horizontalAdvance(QString::fromStdString(name)))
        << "the name whole while there is room";
    // The description is cut; its whole text on pointing at it.
    EXPECT_LT(h->sectionSize(4), fm.horizontalAdvance(QString::fromStdString(long_text)));
    EXPECT_EQ(tab->model->data(tab->model->index(1, 4), Qt::ToolTipRole).toString(),
              QString::fromStdString(long_text));
    // The widths follow the rows shown: a small amount needs less room.
    const int amount = h->sectionSize(6);
    tab->eviewcombo->setCurrentText("Casa Verde");
    emit tab->eviewcombo->activated(tab->eviewcombo->currentIndex());
    EXPECT_EQ(listed().size(), 1u);
    EXPECT_LT(h->sectionSize(6), amount);
    // A narrower window: the texts give way, the amount stays inside.
    tab->eviewcombo->setCurrentText(q(ALL));
    emit tab->eviewcombo->activated(0);
    tab->resize(800, 600);
    QApplication::processEvents();
    EXPECT_GT(h->sectionSize(6), fm.horizontalAdvance(QString::fromUtf8("1234567,89 €")));
    EXPECT_LE(h->sectionViewportPosition(6) + h->sectionSize(6), tab->et->viewport()->width());
}

TEST_F(ExpensesTabTest, LoadNeedsASelectionAndTakesTheFirstRow) {
    std::int64_t older = expense(verde, "2025-01-10", 10, "PM");
    std::int64_t newer = expense(blu, "2025-02-10", 20);
    tab->refresh_expenses();
    tab->edit_button->click();
    expect_only("warning", "Modifica spesa", "Seleziona una spesa da modificare.");

    select({older, newer});
    tab->edit_button->click();
    EXPECT_EQ(tab->expense_edit_id, newer);

    select({older});
    emit tab->et->doubleClicked(tab->model->index(1, 0));
    EXPECT_EQ(tab->expense_edit_id, older);
    EXPECT_EQ(tab->ecombo->currentText(), "Casa Verde");
    EXPECT_EQ(tab->e_charged->currentText(), "Property Manager");
    EXPECT_EQ(tab->e_amount->text(), "10,00");
    EXPECT_TRUE(dialogs::shown().empty());
}

TEST_F(ExpensesTabTest, ALoadedLongDescriptionShowsItsStart) {
    const std::string text =
        "Sostituzione caldaia a condensazione e verifica dell'impianto idraulico del bagno "
        "padronale nell'appartamento di Castiglioni di Sant'Agata";
    const std::int64_t id = expense(blu, "2025-01-10", 10, "owner", text.c_str());
    tab->refresh_expenses();
    select({id});
    tab->edit_button->click();
    EXPECT_EQ(tab->e_description->text(), QString::fromStdString(text));
    EXPECT_EQ(tab->e_description->cursorPosition(), 0);
}

TEST_F(ExpensesTabTest, DeleteAsksAndRemovesTheFirstSelectedOnly) {
    std::int64_t a = expense(blu, "2025-01-10", 10);
    std::int64_t b = expense(blu, "2025-02-10", 20);
    tab->refresh_expenses();
    tab->delete_button->click();
    EXPECT_TRUE(dialogs::shown().empty());

    select({a, b});
    dialogs::queue_answer(false);
    tab->delete_button->click();
    expect_only("question", "Elimina", "Eliminare spesa?");
    EXPECT_EQ(dates().size(), 2u);

    dialogs::queue_answer(true);
    tab->delete_button->click();
    dialogs::clear_shown();
    EXPECT_EQ(listed(), (Ids{a}));
    EXPECT_EQ(ctx.refreshes, 1);
}

TEST_F(ExpensesTabTest, AStoreFailureIsAnErrorBoxAndTheTabGoesOn) {
    std::int64_t a = expense(blu, "2025-01-10", 10);
    tab->refresh_expenses();
    store.run(
        "CREATE TRIGGER keep BEFORE DELETE ON expenses BEGIN SELECT RAISE(ABORT, 'bloccata'); END");
    select({a});
    dialogs::queue_answer(true);
    tab->delete_button->click();
    ASSERT_EQ(dialogs::shown().size(), 2u);
    EXPECT_EQ(dialogs::shown()[1].kind, "error");
    EXPECT_EQ(dialogs::shown()[1].title, "Spese");
    EXPECT_EQ(dialogs::shown()[1].text, "bloccata");
    dialogs::clear_shown();
    EXPECT_EQ(dates().size(), 1u);

    // A failed edit (one transaction) leaves the expense and adds nothing.
    store.run(
        "CREATE TRIGGER no_june BEFORE INSERT ON expenses WHEN NEW.date LIKE '2025-06-%' "
        "BEGIN SELECT RAISE(ABORT, 'giugno chiuso'); END");
    load(a);
    tab->e_amount->setText("99");
    pick("2025", {1, 6});
    tab->months_button->click();
    tab->save_button->click();
    expect_only("error", "Spese", "giugno chiuso");
    EXPECT_EQ(store.one("SELECT amount FROM expenses")->at(0), Value(10.0));
    EXPECT_EQ(tab->expense_edit_id, a);
    EXPECT_EQ(tab->e_amount->text(), "99");
}

}  // namespace
}  // namespace rr
