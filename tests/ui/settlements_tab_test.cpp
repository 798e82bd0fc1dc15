#include "ui/tabs/settlements_tab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app_fixture.h"
#include "model/rent_collection.h"
#include "base/clock.h"
#include "model/settlement_store.h"
#include "model/snapshot.h"
#include "reports/pdf/pdf_report.h"
#include "support/pdf_text.h"
#include "ui/models/settlement_table_model.h"
#include "ui/models/text_table_model.h"
#include "ui/tabs/settings_tab.h"

namespace rr {
namespace {

namespace fs = std::filesystem;
using test::AppFixture;

class SettlementsTabTest : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        blu = insert_property("Casa Blu");
        verde = insert_property("Casa Verde");
        insert_property("Senza contratto");
        for (auto [pid, cf, iban] :
             {std::tuple{blu, "RSSMRA80A01H501U", "IT60X0542811101000000123456"},
              std::tuple{verde, "RSSMRA80A01H501U", "IT60X0542811101000000654321"}})
            store->run(
                "INSERT INTO owner_contracts (property_id, owner_name, fiscal_code, iban, "
                "payment_day, start_date, end_date) VALUES (?, 'Mario Rossi', ?, ?, 31, "
                "'2025-01-01', '')",
                {pid, cf, iban});
        store->run(
            "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross, "
            "adults_taxable, extra) VALUES (?, 'Airbnb', 'Anna Verdi', '2026-04-01', "
            "'2026-04-04', 845.1, 2, 12.5), (?, 'Booking', 'Bruno Neri', '2026-04-10', "
            "'2026-04-12', 333.33, 1, 0)",
            {blu, blu});
        store->run(
            "INSERT INTO expenses (property_id, date, category, description, amount, charged_to) "
            "VALUES (?, '2026-04-15', 'Manutenzione', 'Idraulico', 80, 'owner'), "
            "(?, '2026-04-16', 'Pulizie', 'Extra', 25.4, 'pm')",
            {blu, blu});
        save_manager_profile(*store, {"Gestioni Rossi Srl", "Via Roma 1, 00100 Roma", "01234567890",
                                      "info@gestioni.it", "06 1234567"});
        app->refresh();
        tab = app->tab<SettlementsTab>();
        ASSERT_TRUE(tab);
        tab->set_period(2026, 4);
    }

    const SettlementRow& row(const std::string& name) {
        for (const SettlementRow& r : tab->table_model()->rows())
            if (r.property == name) return r;
        throw std::runtime_error(name);
    }

    const dialogs::Shown& last() { return dialogs::shown().back(); }

    std::int64_t blu = 0, verde = 0;
    SettlementsTab* tab = nullptr;
};

// The (label, signed cents) lines of the net's table, and the net shown.
std::pair<long long, long long> lines_and_net(const std::string& text) {
    const auto from = text.find("Calcolo del netto");
    EXPECT_NE(from, std::string::npos);
    std::istringstream in(text.substr(from));
    const std::regex amount(R"(^(.*) ([+-]?)(\d+),(\d\d) €$)");
    long long sum = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_match(line, m, amount)) continue;
        const long long cents = std::stoll(m[3]) * 100 + std::stoll(m[4]);
        if (m[1] == "Netto proprietario") return {sum, cents};
        sum += m[2] == "-" ? -cents : cents;
    }
    ADD_FAILURE() << "no net line";
    return {0, -1};
}

TEST_F(SettlementsTabTest, OneRowPerContractWithItsDueDate) {
    const auto& rows = tab->table_model()->rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(row("Casa Blu").status, "Aperta");
    EXPECT_EQ(dmy(row("Casa Blu").due), "31/05/2026");
    tab->set_period(2026, 3);
    EXPECT_EQ(dmy(row("Casa Blu").due), "30/04/2026");  // day 31 in a 30-day month
}

// A month still running is refused; on its last day closing it is a choice
// the question names; a booking of the month whose dates cannot be read
// holds the closing back until corrected.
TEST_F(SettlementsTabTest, UnendedMonthsAndUnreadableDatesAreNotClosed) {
    struct Reset {
        ~Reset() { reset_clock(); }
    } reset;
    set_clock_local(2026, 4, 29, 18, 0, 0);
    tab->select({"Casa Blu"});
    tab->close_selected();
    EXPECT_EQ(last().kind, "warning");
    EXPECT_EQ(last().text, "Il mese 04/2026 non è ancora finito.");

    set_clock_local(2026, 4, 30, 18, 0, 0);
    tab->select({"Casa Blu"});
    tab->close_selected();  // answered No
    EXPECT_EQ(last().kind, "question");
    EXPECT_EQ(last().text,
              "Chiudere la liquidazione di Casa Blu per aprile 2026?\nLe cifre chiuse resteranno "
              "quelle dell'estratto inviato al proprietario.\nIl mese 04/2026 non è ancora finito: "
              "le prenotazioni di oggi potrebbero cambiare.");
    EXPECT_EQ(row("Casa Blu").state, SettlementState::open);

    store->run(
        "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross) VALUES "
        "(?, 'Booking', 'Refuso', '2026-04-31', '2026-05-02', 500)",
        {blu});
    const std::int64_t typo = store->last_insert_id();
    app->refresh();
    set_clock_local(2026, 5, 3, 9, 0, 0);
    dialogs::queue_answer(true);
    tab->select({"Casa Blu"});
    tab->close_selected();
    EXPECT_EQ(last().kind, "warning");
    EXPECT_EQ(last().text.toStdString(), "Correggi prima le date di 1 prenotazione di Casa Blu: " +
                                             std::to_string(typo) + ".");
    EXPECT_EQ(row("Casa Blu").state, SettlementState::open);

    store->run("UPDATE bookings SET checkin = '2026-04-30' WHERE id = ?", {typo});
    app->refresh();
    dialogs::queue_answer(true);
    tab->select({"Casa Blu"});
    tab->close_selected();
    EXPECT_EQ(row("Casa Blu").state, SettlementState::closed);
}

TEST_F(SettlementsTabTest, CloseAsksPayRefusesEarlyDatesReopenRefusesPaid) {
    tab->select({"Casa Blu"});
    tab->pay_selected();
    EXPECT_EQ(last().kind, "warning");
    EXPECT_EQ(last().title, "Liquidazioni");
    EXPECT_EQ(last().text, "La liquidazione di Casa Blu per 04/2026 non è chiusa.");

    tab->close_selected();  // answered No
    EXPECT_EQ(last().kind, "question");
    EXPECT_EQ(last().text,
              "Chiudere la liquidazione di Casa Blu per aprile 2026?\nLe cifre chiuse resteranno "
              "quelle dell'estratto inviato al proprietario.");
    EXPECT_EQ(row("Casa Blu").state, SettlementState::open);

    dialogs::queue_answer(true);
    tab->select({"Casa Blu"});
    tab->close_selected();
    const std::string closed_on = dmy(today());
    EXPECT_EQ(row("Casa Blu").status, "Chiusa il " + closed_on);
    EXPECT_FALSE(row("Casa Blu").differs);

    tab->select({"Casa Blu"});
    dialogs::queue_text(QStringLiteral("01/01/2020"));
    tab->pay_selected();
    EXPECT_EQ(dialogs::shown()[dialogs::shown().size() - 2].kind, "text");
    EXPECT_EQ(last().text.toStdString(),
              "La data di pagamento non può precedere la chiusura della liquidazione (" +
                  closed_on + ").");
    dialogs::queue_text(std::nullopt);  // cancelled
    tab->pay_selected();
    EXPECT_EQ(row("Casa Blu").state, SettlementState::closed);
    tab->pay_selected();  // no answer queued: today, as offered
    EXPECT_EQ(row("Casa Blu").status, "Pagata il " + closed_on);

    tab->select({"Casa Blu"});
    dialogs::clear_shown();
    tab->reopen_selected();
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(last().kind, "warning");
    EXPECT_EQ(last().text.toStdString(),
              "La liquidazione di Casa Blu per 04/2026 è già stata pagata il " + closed_on +
                  ". Una liquidazione pagata non può essere riaperta.");
    EXPECT_EQ(row("Casa Blu").state, SettlementState::paid);

    // A closed, unpaid one reopens after the question.
    dialogs::queue_answer(true);
    tab->select({"Casa Verde"});
    tab->close_selected();
    dialogs::queue_answer(true);
    tab->select({"Casa Verde"});
    tab->reopen_selected();
    EXPECT_EQ(row("Casa Verde").state, SettlementState::open);
}

TEST_F(SettlementsTabTest, LaterChangesShowAsARedDifference) {
    dialogs::queue_answer(true);
    tab->select({"Casa Blu"});
    tab->close_selected();
    const double closed = *row("Casa Blu").closed;
    store->run("UPDATE property_settings SET pm = 30 WHERE property_id = ?", {blu});
    store->run(
        "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross) VALUES "
        "(?, 'Airbnb', 'Tardi', '2026-04-20', '2026-04-22', 410)",
        {blu});
    app->refresh();
    const SettlementRow& r = row("Casa Blu");
    EXPECT_EQ(*r.closed, closed);
    EXPECT_TRUE(r.differs);
    EXPECT_DOUBLE_EQ(r.difference, r.current - closed);
    auto* m = tab->table_model();
    int at = 0;
    while (m->rows()[static_cast<std::size_t>(at)].property != "Casa Blu") ++at;
    EXPECT_TRUE(m->data(m->index(at, SettlementTableModel::DIFFERENCE_COLUMN), Qt::ForegroundRole)
                    .isValid());
}

TEST_F(SettlementsTabTest, ClosingAsksItsDateNeverInTheFuture) {
    struct Refused {
        const char* typed;
        std::string warning;
    } refused[] = {
        {"32/01/2026", "Data non valida: 32/01/2026."},
        {"31/12/9999", future_closing_text()},
    };
    for (const Refused& r : refused) {
        dialogs::clear_shown();
        tab->select({"Casa Blu"});
        dialogs::queue_text(QString::fromUtf8(r.typed));
        tab->close_selected();
        ASSERT_EQ(dialogs::shown().size(), 2u) << r.typed;  // no question asked
        EXPECT_EQ(dialogs::shown()[0].kind, "text");
        EXPECT_EQ(dialogs::shown()[0].text, "Data di chiusura (gg/mm/aaaa):");
        EXPECT_EQ(last().kind, "warning");
        EXPECT_EQ(last().text.toStdString(), r.warning);
        EXPECT_EQ(row("Casa Blu").state, SettlementState::open);
    }
    dialogs::queue_text(std::nullopt);  // cancelled
    tab->select({"Casa Blu"});
    tab->close_selected();
    EXPECT_EQ(row("Casa Blu").state, SettlementState::open);

    // A month closed and paid in the past, with its real dates.
    dialogs::queue_text(QStringLiteral("15/05/2026"));
    dialogs::queue_answer(true);
    tab->select({"Casa Blu"});
    tab->close_selected();
    EXPECT_EQ(row("Casa Blu").status, "Chiusa il 15/05/2026");
    dialogs::queue_text(QStringLiteral("14/05/2026"));
    tab->select({"Casa Blu"});
    tab->pay_selected();
    EXPECT_EQ(last().text.toStdString(),
              "La data di pagamento non può precedere la chiusura della liquidazione "
              "(15/05/2026).");
    dialogs::queue_text(QStringLiteral("29/05/2026"));
    tab->select({"Casa Blu"});
    tab->pay_selected();
    EXPECT_EQ(row("Casa Blu").status, "Pagata il 29/05/2026");
    const auto& w = tab->withholding_model()->rows();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0][0], "maggio 2026");
    EXPECT_EQ(w[0][3], "F24 — codice tributo 1919 — entro il 16/06/2026");
    EXPECT_EQ(w[0][4], "0,00 €");
}

TEST_F(SettlementsTabTest, AnOwnerWithMoreThanTwoUnitsIsMarkedFrom2026) {
    EXPECT_FALSE(tab->short_let_warning->isVisibleTo(tab));
    const std::int64_t third = insert_property("Casa Gialla");
    store->run(
        "INSERT INTO owner_contracts (property_id, owner_name, fiscal_code, iban, payment_day, "
        "start_date, end_date) VALUES (?, 'Mario Rossi', 'RSSMRA80A01H501U', 'IT00', 10, "
        "'2025-01-01', '')",
        {third});
    store->run(
        "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross) VALUES "
        "(?, 'Booking', 'Uno', '2026-07-01', '2026-07-03', 100), "
        "(?, 'Booking', 'Due', '2026-09-01', '2026-09-03', 100)",
        {verde, third});
    app->refresh();
    tab->set_period(2026, 4);
    EXPECT_TRUE(tab->short_let_warning->isVisibleTo(tab));
    EXPECT_EQ(tab->short_let_warning->text(),
              "Mario Rossi: Più di due unità in locazione breve: cedolare non applicabile "
              "(attività d'impresa)");
    EXPECT_TRUE(row("Casa Gialla").warning);
    // The year before the rule: no mark.
    tab->set_period(2025, 4);
    EXPECT_FALSE(tab->short_let_warning->isVisibleTo(tab));
}

TEST_F(SettlementsTabTest, TheOwnersDocumentReadsTheSameAndAddsUp) {
    tab->select({"Casa Blu"});
    tab->owner_document();
    EXPECT_EQ(last().text, "La liquidazione di Casa Blu per 04/2026 non è chiusa.");

    dialogs::queue_answer(true);
    tab->select({"Casa Blu"});
    tab->close_selected();
    const fs::path first = dir / "uno.pdf", second = dir / "due.pdf";
    dialogs::queue_file(QString::fromStdString(first.string()));
    tab->select({"Casa Blu"});
    tab->owner_document();
    EXPECT_EQ(dialogs::shown()[dialogs::shown().size() - 2].kind, "save");
    EXPECT_EQ(dialogs::shown()[dialogs::shown().size() - 2].text.toStdString(),
              "estratto_" + std::to_string(blu) + "_2026-04.pdf");
    EXPECT_EQ(last().kind, "information");
    const std::string text = test::pdf_text(first);

    // Later changes of the data, the letterhead and the contract.
    store->run("UPDATE property_settings SET pm = 30 WHERE property_id = ?", {blu});
    store->run("UPDATE owner_contracts SET iban = 'IT00' WHERE property_id = ?", {blu});
    save_manager_profile(*store, {"Altro gestore", "", "", "", ""});
    app->refresh();
    dialogs::queue_file(QString::fromStdString(second.string()));
    tab->select({"Casa Blu"});
    tab->owner_document();
    EXPECT_EQ(test::pdf_text(second), text);
    EXPECT_EQ(fs::status(second).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    for (const char* want :
         {"Gestioni Rossi Srl", "Via Roma 1, 00100 Roma", "C.F./P.IVA 01234567890",
          "info@gestioni.it — Tel. 06 1234567", "Estratto conto proprietario",
          "Casa Blu — aprile 2026", "Anna Verdi", "Bruno Neri", "Pagina 1 di 2", "Pagina 2 di 2",
          "Ritenuta d'acconto 21 % trattenuta dal gestore (F24 1919)",
          "Ritenuta operata dal portale 0,00 €", "IBAN: IT60X0542811101000000123456",
          "entro il 31/05/2026"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    EXPECT_NE(text.find("Liquidazione chiusa il " + dmy(today())), std::string::npos);
    const auto [sum, net] = lines_and_net(text);
    EXPECT_EQ(sum, net);
    const long long want_net = std::llround(*row("Casa Blu").closed * 100);
    EXPECT_EQ(net, want_net);
    // What is transferred: the net with the estimated cedolare given back
    // and the manager's withholding kept.
    const Snapshot snap = Snapshot::load(*store);
    const SettlementRec* rec = find_settlement(snap, blu, 2026, 4);
    ASSERT_TRUE(rec);
    const PeriodTotals t = settlement_totals(*rec);
    const long long want_transfer =
        std::llround((t.final + t.cedolare - withholding_on(t.gross - t.city_tax)) * 100);
    EXPECT_EQ(std::llround(rec->to_transfer * 100), want_transfer);
    char buf[64];
    std::snprintf(buf, sizeof buf, "Importo da bonificare: %lld,%02lld €", want_transfer / 100,
                  want_transfer % 100);
    EXPECT_NE(text.find(buf), std::string::npos) << buf;
}

// The owner's document with rent collected by the portal and by the
// manager, for a person to look at: written only when RR_SCREENSHOT_DIR
// names a folder.
TEST_F(SettlementsTabTest, OwnersDocumentPicture) {
    const QByteArray out = qgetenv("RR_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "RR_SCREENSHOT_DIR not set";
    store->run("UPDATE bookings SET rent_collected_by = 'portal' WHERE platform = 'Airbnb'");
    app->refresh();
    dialogs::queue_text(QStringLiteral("02/05/2026"));
    dialogs::queue_answer(true);
    tab->select({"Casa Blu"});
    tab->close_selected();
    dialogs::queue_file(QString::fromUtf8(out) + "/estratto_proprietario.pdf");
    tab->select({"Casa Blu"});
    tab->owner_document();
    EXPECT_EQ(last().kind, "information");

    // The tab with a paid month and an owner of three units marked.
    const std::int64_t third = insert_property("Casa Gialla");
    store->run(
        "INSERT INTO owner_contracts (property_id, owner_name, fiscal_code, iban, payment_day, "
        "start_date, end_date) VALUES (?, 'Mario Rossi', 'RSSMRA80A01H501U', 'IT00', 10, "
        "'2025-01-01', '')",
        {third});
    store->run(
        "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross) VALUES "
        "(?, 'Booking', 'Uno', '2026-04-11', '2026-04-13', 100), "
        "(?, 'Booking', 'Due', '2026-04-21', '2026-04-23', 100)",
        {verde, third});
    dialogs::queue_text(QStringLiteral("20/05/2026"));
    tab->select({"Casa Blu"});
    tab->pay_selected();
    app->refresh();
    window->show();
    for (int i = 0; i < app->nb->count(); ++i)
        if (app->nb->tabText(i) == QString::fromUtf8(SETTLEMENTS_TITLE))
            app->nb->setCurrentIndex(i);
    for (QSize size : {QSize(1380, 860), QSize(1150, 720)}) {
        window->resize(size);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        const QString name = QString("%1/liquidazioni_%2x%3.png")
                                 .arg(QString::fromUtf8(out))
                                 .arg(size.width())
                                 .arg(size.height());
        EXPECT_TRUE(window->grab().save(name)) << name.toStdString();
    }
}

TEST_F(SettlementsTabTest, ExportsTheMonthsDocumentsAndTheCertification) {
    // April closed and paid in May: the certification of 2026 has the payment.
    set_clock_local(2026, 5, 12, 10, 0, 0);
    tab->export_month();
    EXPECT_EQ(last().text, "Nessuna liquidazione chiusa per aprile 2026.");

    // Closed and paid on the days of then, whatever today is.
    dialogs::queue_text(QStringLiteral("02/05/2026"));
    dialogs::queue_answer(true);
    tab->select({"Casa Blu", "Casa Verde"});
    tab->close_selected();
    EXPECT_EQ(dialogs::shown()[dialogs::shown().size() - 1].text.toStdString().rfind(
                  "Chiudere le liquidazioni di 2 immobili per aprile 2026?", 0),
              0u);
    const fs::path out = dir / "estratti";
    fs::create_directory(out);
    dialogs::queue_file(QString::fromStdString(out.string()));
    tab->export_month();
    EXPECT_EQ(dialogs::shown()[dialogs::shown().size() - 2].kind, "folder");
    EXPECT_EQ(dialogs::shown()[dialogs::shown().size() - 2].title, "Esporta estratti del mese");
    for (auto pid : {blu, verde}) {
        const fs::path f = out / ("estratto_" + std::to_string(pid) + "_2026-04.pdf");
        EXPECT_TRUE(fs::exists(f)) << f;
    }

    tab->export_certification();
    EXPECT_EQ(last().text, "Nessuna liquidazione pagata nel 2026.");
    // Paid: both apartments of the one owner on one line.
    tab->select({"Casa Blu", "Casa Verde"});
    dialogs::queue_text(QStringLiteral("20/05/2026"));
    tab->pay_selected();
    tab->set_period(2026, 4);
    EXPECT_EQ(tab->certification_button->text(), "Esporta dati certificazione 2026");
    EXPECT_EQ(tab->withholding_model()->rows().size(), 1u);
    const fs::path csv = dir / "cert.csv";
    dialogs::queue_file(QString::fromStdString(csv.string()));
    tab->export_certification();
    std::ifstream in(csv, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string body = ss.str();
    EXPECT_EQ(body.rfind("\xEF\xBB\xBFProprietario;Codice fiscale;Immobili;Canoni;Ritenute;"
                         "Canoni incassati dal portale;Ritenuta operata dal portale\r\n",
                         0),
              0u);
    EXPECT_NE(body.find("Mario Rossi;RSSMRA80A01H501U;Casa Blu, Casa Verde;"), std::string::npos)
        << body;
    EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 2);
}

TEST_F(SettlementsTabTest, TheManagersLetterheadIsSavedInSettings) {
    auto* st = app->tab<SettingsTab>();
    st->ensure_drawn();
    EXPECT_EQ(st->manager_fields.at("manager_name")->text(), "Gestioni Rossi Srl");
    st->manager_fields.at("manager_email")->setText("  nuovo@gestioni.it ");
    st->manager_save_button->click();
    EXPECT_EQ(last().kind, "information");
    EXPECT_EQ(last().title, "Impostazioni");
    EXPECT_EQ(last().text, "Dati gestore salvati.");
    EXPECT_EQ(load_manager_profile(*store).email, "nuovo@gestioni.it");
    EXPECT_EQ(load_manager_profile(*store).name, "Gestioni Rossi Srl");
}

}  // namespace
}  // namespace rr

namespace rr {
namespace {

// Every page counts the document's pages; the fixed footer belongs to the
// owner's document alone.
TEST(SettlementPdf, PageTotalEverywhereFixedFooterOnTheOwnersDocumentOnly) {
    test::TempDir dir;
    SettlementDetail d;
    d.head.property_id = 1001;
    d.head.year = 2026;
    d.head.month = 3;
    d.head.property_name = "Casa Blu";
    d.head.owner = "Mario Rossi";
    d.head.closed_at = "2026-04-02T09:30:00.000000";
    d.head.payment_day = 31;
    for (int i = 0; i < 70; ++i)
        d.bookings.push_back({i, "2026-03-01", "2026-03-02", "Ospite " + std::to_string(i),
                              "Airbnb", 100.0 + i, 60.0 + i});
    const fs::path doc = dir / "estratto.pdf";
    write_pdf(settlement_doc(d), QString::fromStdString(doc.string()));
    const int pages = test::pdf_pages(doc);
    ASSERT_GE(pages, 2);
    for (int p = 1; p <= pages; ++p) {
        const std::string text = test::pdf_text(doc, p);
        EXPECT_NE(text.find("Pagina " + std::to_string(p) + " di " + std::to_string(pages)),
                  std::string::npos)
            << p;
        EXPECT_NE(text.find("Estratto della liquidazione chiusa il 02/04/2026"), std::string::npos);
        EXPECT_EQ(text.find("Generato il"), std::string::npos);
    }

    ReportDoc other;
    other.kind = "report";
    other.blocks.push_back(DocParagraph{ParagraphStyle::title, "Report"});
    const fs::path plain = dir / "altro.pdf";
    write_pdf(other, QString::fromStdString(plain.string()));
    const std::string text = test::pdf_text(plain);
    // Every document counts its pages.
    EXPECT_NE(text.find("Pagina 1 di 1"), std::string::npos);
    EXPECT_NE(text.find("Generato il"), std::string::npos);
}

// After closing (and after paying) the rows written stay selected, so the
// document or the payment is the next click.
TEST_F(SettlementsTabTest, TheRowsWrittenStaySelected) {
    dialogs::queue_answer(true);
    tab->select({"Casa Blu", "Casa Verde"});
    tab->close_selected();
    ASSERT_EQ(row("Casa Blu").state, SettlementState::closed);
    auto names = [&] {
        std::vector<std::string> out;
        for (const QModelIndex& i : tab->table->selectionModel()->selectedRows())
            out.push_back(tab->table_model()->rows()[static_cast<std::size_t>(i.row())].property);
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"Casa Blu", "Casa Verde"}));
    tab->select({"Casa Verde"});
    tab->pay_selected();  // today, as offered
    EXPECT_EQ(row("Casa Verde").state, SettlementState::paid);
    EXPECT_EQ(names(), (std::vector<std::string>{"Casa Verde"}));
}

}  // namespace
}  // namespace rr
