// The tax withheld on the rent: 21 % of what the manager collected, the
// portals' 21 % apart, the owner's own cedolare an estimate beside them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/numbers.h"
#include "model/rent_collection.h"
#include "model/settlements.h"
#include "model/snapshot.h"
#include "model_fixture.h"
#include "reports/csv/certification_csv.h"

namespace rr {
namespace {

using test::insert;
using test::ModelDb;

long long cents(double v) { return std::llround(v * 100); }

class WithheldTax : public ::testing::Test {
  protected:
    void SetUp() override { set_clock_local(2025, 4, 1, 9, 0, 0); }
    void TearDown() override { reset_clock(); }

    // An apartment of the owner with its cedolare rate, a March booking of
    // rent collected by the manager and one collected by the portal.
    std::int64_t apartment(const std::string& name, double cedolare, double manager_rent,
                           double portal_rent, const char* fiscal_code = "RSSMRA80A01H501U",
                           const char* owner = "Mario Rossi") {
        const std::int64_t pid =
            db.property(name, {{"pm", 20}, {"cedolare", cedolare}, {"city_tax_pppn", 0}});
        if (manager_rent != 0)
            db.booking(pid, {{"platform", "Booking"},
                             {"guest", "Gestore"},
                             {"gross", manager_rent},
                             {"checkin", "2025-03-03"},
                             {"checkout", "2025-03-06"},
                             {"rent_collected_by", "manager"}});
        if (portal_rent != 0)
            db.booking(pid, {{"platform", "Airbnb"},
                             {"guest", "Portale"},
                             {"gross", portal_rent},
                             {"checkin", "2025-03-10"},
                             {"checkout", "2025-03-12"},
                             {"rent_collected_by", "portal"}});
        insert(db.store(), "owner_contracts",
               {{"property_id", pid},
                {"owner_name", owner},
                {"fiscal_code", fiscal_code},
                {"iban", "IT60X0542811101000000123456"},
                {"payment_day", 10},
                {"start_date", "2024-01-01"},
                {"end_date", ""}});
        return pid;
    }

    Snapshot snap() { return Snapshot::load(db.store(), Date{2025, 4, 20}); }

    ModelDb db;
};

struct Apartment {
    double cedolare;
    double manager_rent;
    double portal_rent;
};
struct WithheldCase {
    const char* what;
    std::vector<Apartment> apartments;
    double f24;
    double portal;
    double cedolare;
    double difference;  // cedolare - both withholdings
};

class WithheldCases : public WithheldTax, public ::testing::WithParamInterface<WithheldCase> {};

TEST_P(WithheldCases, TheF24TheCertificationAndTheTransfer) {
    const WithheldCase& c = GetParam();
    std::vector<std::int64_t> pids;
    for (std::size_t i = 0; i < c.apartments.size(); ++i) {
        const Apartment& a = c.apartments[i];
        pids.push_back(
            apartment("App " + std::to_string(i + 1), a.cedolare, a.manager_rent, a.portal_rent));
    }
    close_settlements(db.store(), pids, 2025, 3);
    pay_settlements(db.store(), pids, 2025, 3, Date{2025, 4, 10});

    const Snapshot s = snap();
    const Withholding w = withholding(s, 2025);
    ASSERT_EQ(w.months.size(), 1u);
    EXPECT_EQ(cents(w.months[0].withheld), cents(c.f24)) << c.what;
    EXPECT_EQ(cents(w.months[0].portal_withheld), cents(c.portal)) << c.what;
    ASSERT_EQ(w.owners.size(), 1u);
    const WithholdingOwner& o = w.owners[0];
    EXPECT_EQ(cents(o.withheld), cents(c.f24));
    EXPECT_EQ(cents(o.portal_withheld), cents(c.portal));
    EXPECT_EQ(cents(o.cedolare), cents(c.cedolare)) << c.what;
    EXPECT_EQ(cents(o.cedolare - o.withheld - o.portal_withheld), cents(c.difference)) << c.what;
    double manager_rents = 0, portal_rents = 0;
    for (const Apartment& a : c.apartments) {
        manager_rents += a.manager_rent;
        portal_rents += a.portal_rent;
    }
    EXPECT_EQ(cents(o.rents), cents(manager_rents));
    EXPECT_EQ(cents(o.portal_rents), cents(portal_rents));

    // The cash: the lines' net plus the estimate less both withholdings.
    double net = 0, transfer = 0;
    for (std::int64_t pid : pids) {
        const SettlementRec* r = find_settlement(s, pid, 2025, 3);
        ASSERT_TRUE(r);
        net += settlement_totals(*r).final;
        transfer += r->to_transfer;
    }
    EXPECT_EQ(cents(transfer), cents(net + c.cedolare - c.f24 - c.portal)) << c.what;

    // The certification has the same figures, the portals' apart.
    const std::string csv = certification_csv(w);
    const std::string line =
        euro(manager_rents) + ";" + euro(c.f24) + ";" + euro(portal_rents) + ";" + euro(c.portal);
    std::string want;
    for (char ch : line) want += ch;
    for (const std::string sign : {" \u20ac"})
        for (std::size_t at; (at = want.find(sign)) != std::string::npos;)
            want.erase(at, sign.size());
    EXPECT_NE(csv.find(want + "\r\n"), std::string::npos) << csv << "\nwant " << want;
}

INSTANTIATE_TEST_SUITE_P(
    Owners, WithheldCases,
    ::testing::Values(
        // A 21 % and a 26 % apartment, 1.000 € each by the manager, 500 € by
        // Airbnb on the first: the F24 takes 21 % of the manager's 2.000 €.
        WithheldCase{"21 and 26", {{21, 1000, 500}, {26, 1000, 0}}, 420, 105, 575, 50},
        // Everything collected by the portal: nothing for the manager's F24.
        WithheldCase{"portal only", {{21, 0, 800}}, 0, 168, 168, 0},
        // 26 %: the withholding is still 21 %.
        WithheldCase{"26 only", {{26, 1000, 0}}, 210, 0, 260, 50},
        // Rounded once per settlement: 2,625 € twice is 2,63 € twice.
        WithheldCase{"cents", {{21, 12.5, 0}, {21, 12.5, 0}}, 5.26, 0, 5.25, -0.01}));

TEST_F(WithheldTax, TheOwnersDocumentShowsTheCashUnderTheNet) {
    const std::int64_t a = apartment("Attico", 21, 1000, 500);
    close_settlements(db.store(), {a}, 2025, 3);
    const auto d = load_settlement_detail(db.store(), a, 2025, 3);
    ASSERT_TRUE(d);
    const PeriodTotals t = settlement_totals(d->head);
    EXPECT_EQ(cents(t.cedolare), 31500);
    EXPECT_EQ(cents(d->head.withheld), 21000);
    EXPECT_EQ(cents(d->head.portal_withheld), 10500);

    const auto lines = settlement_cash_lines(d->head);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], (std::pair<std::string, double>{"Netto proprietario", t.final}));
    EXPECT_EQ(lines[1].first, "Cedolare secca stimata, a carico del proprietario");
    EXPECT_EQ(lines[2].first, "Ritenuta d'acconto 21 % trattenuta dal gestore (F24 1919)");
    EXPECT_EQ(cents(lines[2].second), -21000);
    EXPECT_EQ(lines[3].first, "Ritenuta operata dal portale");
    EXPECT_EQ(cents(lines[3].second), -10500);
    EXPECT_EQ(lines[4].first, "Importo da bonificare");
    EXPECT_EQ(cents(lines[4].second), cents(t.final + 315 - 210 - 105));
    EXPECT_EQ(cedolare_balance_text(d->head),
              "Cedolare secca stimata a carico del proprietario: 315,00 € — già trattenuti in "
              "acconto: 315,00 € — differenza da regolare in dichiarazione: 0,00 €");

    // The document has the statement's lines unchanged, then the cash.
    const ReportDoc doc = settlement_doc(*d);
    std::vector<std::string> texts;
    for (const DocBlock& b : doc.blocks) {
        if (const auto* p = std::get_if<DocParagraph>(&b)) texts.push_back(p->text);
        if (const auto* tb = std::get_if<DocTable>(&b))
            for (const auto& row : tb->rows) texts.push_back(row.front() + "|" + row.back());
    }
    auto at = [&](const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) - texts.begin();
    };
    const auto net_line = at("Netto proprietario|" + euro(t.final));
    const auto withheld_line =
        at("Ritenuta d'acconto 21 % trattenuta dal gestore (F24 1919)|-210,00 €");
    const auto portal_line = at("Ritenuta operata dal portale|-105,00 €");
    const auto transfer_line = at("Importo da bonificare|" + euro(t.final + 315 - 315));
    ASSERT_LT(withheld_line, static_cast<long>(texts.size()));
    EXPECT_LT(net_line, withheld_line);
    EXPECT_LT(withheld_line, portal_line);
    EXPECT_LT(portal_line, transfer_line);
    EXPECT_LT(transfer_line, static_cast<long>(texts.size()));
    EXPECT_LT(at(cedolare_balance_text(d->head)), static_cast<long>(texts.size()));
}

TEST_F(WithheldTax, ASettlementClosedBeforeReadsAsItWasStored) {
    const std::int64_t a = apartment("Attico", 26, 1000, 500);
    close_settlements(db.store(), {a}, 2025, 3);
    // As a month closed before the withholdings were kept.
    db.store().run(
        "UPDATE owner_settlements SET withheld_rents = NULL, withheld = NULL, portal_rents = "
        "NULL, portal_withheld = NULL, to_transfer = NULL");
    pay_settlements(db.store(), {a}, 2025, 3, Date{2025, 4, 10});
    const Snapshot s = snap();
    const SettlementRec* r = find_settlement(s, a, 2025, 3);
    ASSERT_TRUE(r);
    const PeriodTotals t = settlement_totals(*r);
    EXPECT_FALSE(r->kept_cash);
    EXPECT_EQ(r->withheld, t.cedolare);
    EXPECT_EQ(r->portal_withheld, 0);
    EXPECT_EQ(r->to_transfer, t.final);
    EXPECT_EQ(r->withheld_rents, t.gross - t.city_tax);
    const Withholding w = withholding(s, 2025);
    ASSERT_EQ(w.months.size(), 1u);
    EXPECT_EQ(w.months[0].withheld, t.cedolare);
    EXPECT_EQ(w.months[0].portal_withheld, 0);
    const auto lines = settlement_cash_lines(*r);
    EXPECT_EQ(lines.back(), (std::pair<std::string, double>{"Importo da bonificare", t.final}));

    // Its document is the one sent then: the net transferred, no cash lines.
    const auto d = load_settlement_detail(db.store(), a, 2025, 3);
    ASSERT_TRUE(d);
    std::vector<std::string> texts;
    for (const DocBlock& b : settlement_doc(*d).blocks) {
        if (const auto* p = std::get_if<DocParagraph>(&b)) texts.push_back(p->text);
        if (const auto* tb = std::get_if<DocTable>(&b))
            for (const auto& row : tb->rows) texts.push_back(row.front());
    }
    for (const std::string& text : texts) {
        EXPECT_EQ(text.find("Ritenuta"), std::string::npos) << text;
        EXPECT_EQ(text.find("Dal netto al bonifico"), std::string::npos) << text;
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "Importo da bonificare: " + euro(t.final) + " entro il 10/04/2025"),
              texts.end());
}

TEST_F(WithheldTax, FromTwentyTwentySixMoreThanTwoUnitsAreMarked) {
    // Three apartments of one fiscal code, two of another owner by name.
    const std::int64_t a = apartment("A", 21, 100, 0);
    const std::int64_t b = apartment("B", 21, 0, 0);
    const std::int64_t c = apartment("C", 21, 0, 0);
    const std::int64_t d = apartment("D", 21, 0, 0, "", "Anna Neri");
    const std::int64_t e = apartment("E", 21, 0, 0, "", "Anna Neri");
    auto stay = [&](std::int64_t pid, const char* in, const char* status = "") {
        db.booking(pid, {{"platform", "Booking"},
                         {"gross", 100},
                         {"checkin", in},
                         {"checkout", "2030-01-01"},
                         {"external_status", status}});
    };
    for (std::int64_t pid : {a, b, c}) stay(pid, "2025-05-01");
    stay(a, "2026-02-01");
    stay(b, "2026-03-01");
    stay(c, "2026-12-31", "cancelled");
    for (std::int64_t pid : {d, e}) stay(pid, "2026-04-01");
    const Snapshot s = snap();
    ShortLetOwners owners(s);
    // 2025: before the rule; 2026: the third unit's only booking cancelled.
    EXPECT_EQ(owners.warning(2025, "Mario Rossi", "RSSMRA80A01H501U"), std::nullopt);
    EXPECT_EQ(owners.warning(2026, "Mario Rossi", "RSSMRA80A01H501U"), std::nullopt);
    EXPECT_EQ(owners.warning(2026, "Anna Neri", ""), std::nullopt);

    stay(c, "2026-07-01");
    const Snapshot s2 = snap();
    ShortLetOwners owners2(s2);
    EXPECT_EQ(owners2.warning(2026, "Mario Rossi", " RSSMRA80A01H501U "),
              std::optional<std::string>(
                  "Più di due unità in locazione breve: cedolare non applicabile (attività "
                  "d'impresa)"));
    // Grouped by fiscal code: another name under the same code is the same owner.
    EXPECT_TRUE(owners2.warning(2026, "M. Rossi", "RSSMRA80A01H501U"));
    EXPECT_EQ(owners2.warning(2027, "Mario Rossi", "RSSMRA80A01H501U"), std::nullopt);
    stay(d, "2026-08-01");  // a second stay in a unit counts it once
    ShortLetOwners owners3(s2);
    EXPECT_EQ(owners3.warning(2026, "Anna Neri", ""), std::nullopt);
}

}  // namespace
}  // namespace rr
