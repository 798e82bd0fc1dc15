#include "ui/tabs/contracts_tab.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTableView>

#include "model/report_docs.h"
#include "tab_fixture.h"
#include "ui/models/contract_table_model.h"

namespace rr {
namespace {

class ContractsTabTest : public test::TabFixture {
  protected:
    ContractsTabTest() {
        tab = new ContractsTab(ctx, &window);
        window.setCentralWidget(tab);
    }

    std::int64_t apartment(const std::string& name, const std::string& owner = "") {
        std::int64_t id = insert_property(name);
        store.run("UPDATE properties SET owner = ? WHERE id = ?", {owner, id});
        return id;
    }
    // Chooses an apartment as the user does, which loads its contract.
    void choose(const QString& name) {
        tab->contract_combo->setCurrentText(name);
        tab->contract_combo->activated(tab->contract_combo->currentIndex());
    }
    void type(std::initializer_list<std::pair<const char*, const char*>> kv) {
        for (const auto& [k, v] : kv) tab->field(k)->setText(QString::fromUtf8(v));
    }
    std::optional<Row> contract(std::int64_t pid) {
        return store.one("SELECT * FROM owner_contracts WHERE property_id = ?", {pid});
    }
    QStringList line(int row) {
        QStringList out;
        for (int c = 0; c < tab->table_model()->columnCount(); ++c)
            out << tab->table_model()->index(row, c).data().toString();
        return out;
    }
    void expect_only_shown(const char* kind, const char* title, const char* text) {
        ASSERT_EQ(dialogs::shown().size(), 1u);
        EXPECT_EQ(dialogs::shown()[0].kind, kind);
        EXPECT_EQ(dialogs::shown()[0].title, QString::fromUtf8(title));
        EXPECT_EQ(dialogs::shown()[0].text, QString::fromUtf8(text));
        dialogs::clear_shown();
    }

    QMainWindow window;
    ContractsTab* tab = nullptr;  // owned by the window
};

TEST_F(ContractsTabTest, ListsEveryApartmentAndOffersTheNamesAlone) {
    const std::int64_t b = apartment("Casa B", "Bianchi");
    apartment("Casa A", "Anna");
    store.run(
        "INSERT INTO owner_contracts (property_id, owner_name, iban, payment_day, start_date) "
        "VALUES (?, 'Verdi', 'IT60X', 5, '01/03/2025')",
        {b});
    tab->refresh_contracts();

    QStringList choices;
    for (int i = 0; i < tab->contract_combo->count(); ++i)
        choices << tab->contract_combo->itemText(i);
    EXPECT_EQ(choices, (QStringList{"Casa A", "Casa B"}));
    EXPECT_EQ(tab->contract_prop(), "") << "starts empty";
    ASSERT_EQ(tab->table_model()->rowCount(), 2);
    EXPECT_EQ(line(0), (QStringList{"Casa A", "Casa A", "- / -", "Giorno 10", ""}));
    EXPECT_EQ(line(1), (QStringList{"Casa B", "Verdi", "01/03/2025 / -", "Giorno 5", "IT60X"}));
    EXPECT_EQ(tab->table_model()->id_at(1), b);
    EXPECT_EQ(tab->table_model()->headerData(2, Qt::Horizontal).toString(), "Durata contratto");
    EXPECT_GT(tab->table->columnWidth(4), tab->table->fontMetrics().horizontalAdvance("IT60X"))
        << "the IBAN whole";
    EXPECT_TRUE(dialogs::shown().empty());
}

TEST_F(ContractsTabTest, ChoosingAnApartmentWithoutContractFillsOnlyTheOwner) {
    apartment("Casa A", "Anna Rossi");
    tab->refresh_contracts();
    type({{"iban", "typed"}, {"payment_day", "7"}});
    choose("Casa A");
    EXPECT_EQ(tab->contract_prop(), "Casa A");
    for (const std::string& k : ContractFields::keys())
        EXPECT_EQ(tab->field(k)->text(), k == "owner_name" ? "Anna Rossi" : "") << k;
}

TEST_F(ContractsTabTest, SaveStoresOneRowAndRedrawsOnlyThisTab) {
    const std::int64_t a = apartment("Casa A", "Anna");
    tab->refresh_contracts();
    choose("Casa A");
    type({{"owner_name", " Mario Rossi "},
          {"iban", "IT60X054"},
          {"start_date", "01/03/2025"},
          {"end_date", "2025-01-31"}});
    tab->save_button->click();
    expect_only_shown("information", "Contratti", "Contratto salvato");
    EXPECT_EQ((*contract(a))["owner_name"].text(), "Mario Rossi");
    EXPECT_EQ((*contract(a))["start_date"].text(), "01/03/2025");
    EXPECT_EQ(line(0), (QStringList{"Casa A", "Mario Rossi", "01/03/2025 / 2025-01-31", "Giorno 10",
                                    "IT60X054"}));
    EXPECT_EQ(tab->field("owner_name")->text(), " Mario Rossi ") << "the form keeps its texts";
    EXPECT_EQ(ctx.refreshes, 0) << "the other tabs wait for their next refresh";

    type({{"owner_name", "Luigi"}, {"iban", ""}});
    tab->save_contract();
    expect_only_shown("information", "Contratti", "Contratto salvato");
    EXPECT_EQ(store.all("SELECT * FROM owner_contracts").size(), 1u);
    EXPECT_EQ((*contract(a))["owner_name"].text(), "Luigi");
    EXPECT_EQ((*contract(a))["iban"].text(), "");
}

TEST_F(ContractsTabTest, PaymentDayAsStored) {
    const std::int64_t a = apartment("Casa A");
    tab->refresh_contracts();
    choose("Casa A");
    const std::pair<const char*, std::int64_t> cases[] = {
        {"", 10}, {"0", 10}, {"abc", 10}, {"15,7", 15}, {"40", 40}};
    for (const auto& [typed, day] : cases) {
        type({{"payment_day", typed}});
        tab->save_contract();
        expect_only_shown("information", "Contratti", "Contratto salvato");
        EXPECT_EQ((*contract(a))["payment_day"], Value(day)) << typed;
    }
    EXPECT_EQ(line(0)[3], "Giorno 40");
}

TEST_F(ContractsTabTest, RefusalsWarnAndWriteNothing) {
    apartment("Casa A");
    tab->refresh_contracts();
    type({{"owner_name", "Rossi"}});
    tab->save_contract();
    expect_only_shown("warning", "Contratti", "Seleziona un appartamento");

    choose("Casa A");
    type({{"owner_name", "Rossi"}, {"start_date", "2025-02-30"}});
    tab->save_contract();
    expect_only_shown("warning", "Contratti", "Data inizio non valida");
    EXPECT_EQ(tab->field("start_date")->text(), "2025-02-30");

    type({{"start_date", " 2025-02-28 "}, {"end_date", "30/02/2025"}});
    tab->save_contract();
    expect_only_shown("warning", "Contratti", "Data fine non valida");
    EXPECT_TRUE(store.all("SELECT * FROM owner_contracts").empty());
}

TEST_F(ContractsTabTest, DeleteAsksThenRemovesAndReloadsTheForm) {
    const std::int64_t a = apartment("Casa A", "Anna");
    tab->refresh_contracts();
    tab->delete_contract();
    EXPECT_TRUE(dialogs::shown().empty()) << "no apartment chosen: nothing asked";

    choose("Casa A");
    type({{"owner_name", "Verdi"}, {"iban", "IT1"}});
    tab->save_contract();
    dialogs::clear_shown();

    dialogs::queue_answer(false);
    tab->delete_button->click();
    expect_only_shown("question", "Contratti", "Eliminare il contratto selezionato?");
    EXPECT_TRUE(contract(a));

    dialogs::queue_answer(true);
    tab->delete_button->click();
    expect_only_shown("question", "Contratti", "Eliminare il contratto selezionato?");
    EXPECT_FALSE(contract(a));
    EXPECT_EQ(tab->field("owner_name")->text(), "Anna");
    EXPECT_EQ(tab->field("iban")->text(), "");
    EXPECT_EQ(line(0), (QStringList{"Casa A", "Casa A", "- / -", "Giorno 10", ""}));
}

TEST_F(ContractsTabTest, RenamedApartmentStaysShownButCannotBeSaved) {
    const std::int64_t a = apartment("Casa A");
    tab->refresh_contracts();
    choose("Casa A");
    store.run("UPDATE properties SET name = 'Casa Z' WHERE id = ?", {a});
    ctx.reload();
    tab->refresh_contracts();
    EXPECT_EQ(tab->contract_prop(), "Casa A");
    tab->save_contract();
    expect_only_shown("warning", "Contratti", "Seleziona un appartamento");
    EXPECT_FALSE(contract(a));
}

TEST_F(ContractsTabTest, PdfButtonAsksForTheOwnersStatement) {
    tab->pdf_button->click();
    EXPECT_EQ(ctx.exports, (std::vector<std::string>{"owner"}));
}

// The statement of the apartment chosen here, for the manager bar's month
// and year; the manager bar's apartment only when none is chosen here.
TEST_F(ContractsTabTest, PdfButtonHandsOverThisTabsApartment) {
    apartment("Casa A");
    apartment("Casa B");
    tab->refresh_contracts();
    choose("Casa B");
    ctx.owner.pm = PeriodFilter{"Casa A", "3", "2024"};
    tab->pdf_button->click();
    ASSERT_EQ(ctx.requests.size(), 1u);
    const ExportRequest& r = ctx.requests[0];
    EXPECT_EQ(r.kind, "owner");
    EXPECT_EQ(r.filter.property, "Casa B");
    EXPECT_EQ(r.filter.month, "3");
    EXPECT_EQ(r.filter.year, "2024");
    EXPECT_EQ(r.fallback_property, "Casa A");
    const auto snap = Snapshot::load(store);
    EXPECT_EQ(owner_apartment(snap, r.filter.property, r.fallback_property), "Casa B");
}

TEST_F(ContractsTabTest, StoreFailureShowsTheErrorAndTheTabGoesOn) {
    const std::int64_t a = apartment("Casa A");
    tab->refresh_contracts();
    choose("Casa A");
    store.run(
        "CREATE TRIGGER no_contracts BEFORE INSERT ON owner_contracts "
        "BEGIN SELECT RAISE(ABORT, 'disco pieno'); END");
    type({{"owner_name", "Rossi"}});
    tab->save_contract();
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].kind, "error");
    EXPECT_EQ(dialogs::shown()[0].title, "Contratti");
    EXPECT_TRUE(dialogs::shown()[0].text.contains("disco pieno"))
        << dialogs::shown()[0].text.toStdString();
    dialogs::clear_shown();
    EXPECT_FALSE(contract(a));
    EXPECT_EQ(tab->field("owner_name")->text(), "Rossi");

    store.run("DROP TRIGGER no_contracts");
    tab->save_contract();
    expect_only_shown("information", "Contratti", "Contratto salvato");
}

TEST_F(ContractsTabTest, WidgetsCarryTheirNames) {
    for (const char* name : {"contract_combo", "save_contract", "delete_contract", "owner_pdf",
                             "contracts_table", "owner_name", "payment_day", "notes"})
        EXPECT_TRUE(tab->findChild<QWidget*>(name)) << name;
}

}  // namespace
}  // namespace rr
