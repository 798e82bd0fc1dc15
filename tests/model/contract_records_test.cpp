#include "model/contract_records.h"

#include <gtest/gtest.h>

#include "base/dates.h"
#include "model_fixture.h"

namespace rr {
namespace {

class ContractRecords : public ::testing::Test {
  protected:
    test::ModelDb db;
    Store& s = db.store();

    std::int64_t apartment(const std::string& name, const std::string& owner = "") {
        return test::insert(s, "properties", {{"name", name}, {"owner", owner}});
    }
    std::optional<Row> contract(std::int64_t pid) {
        return s.one("SELECT * FROM owner_contracts WHERE property_id = ?", {pid});
    }
    std::int64_t contracts() {
        return s.one("SELECT count(*) AS n FROM owner_contracts")->get("n").as_int();
    }
    static ContractFields with(std::initializer_list<std::pair<const char*, const char*>> kv) {
        ContractFields f;
        for (const auto& [k, v] : kv) f[k] = v;
        return f;
    }
};

TEST(PaymentDay, WholePartOfTheNumberOrTen) {
    const std::pair<const char*, std::int64_t> cases[] = {
        {"", 10},   {"0", 10},  {"abc", 10}, {"0,5", 10},  {"15,7", 15},
        {"40", 40}, {" 7 ", 7}, {"-3", -3},  {"12.9", 12}, {"1e1", 10},
    };
    for (const auto& [text, day] : cases) EXPECT_EQ(payment_day_of(text), day) << text;
}

TEST_F(ContractRecords, SaveWithoutApartmentOrWithBadDatesWritesNothing) {
    const std::int64_t a = apartment("A");
    struct Case {
        std::optional<std::int64_t> pid;
        ContractFields f;
        const char* warning;
    };
    const Case cases[] = {
        {std::nullopt, with({{"owner_name", "Rossi"}}), "Seleziona un appartamento"},
        {a, with({{"start_date", "2025-02-30"}}), "Data inizio non valida"},
        {a, with({{"start_date", "31/04/2025"}}), "Data inizio non valida"},
        {a, with({{"start_date", "2025/03/01"}}), "Data inizio non valida"},
        {a, with({{"end_date", "domani"}}), "Data fine non valida"},
        {a, with({{"start_date", "x"}, {"end_date", "y"}}), "Data inizio non valida"},
    };
    for (const Case& c : cases) {
        ContractOutcome out = save_contract(s, c.pid, c.f);
        EXPECT_FALSE(out.written) << c.warning;
        EXPECT_EQ(out.notice.kind, Notice::Kind::warning);
        EXPECT_EQ(out.notice.title, "Contratti");
        EXPECT_EQ(out.notice.text, c.warning);
    }
    EXPECT_EQ(contracts(), 0);
}

TEST_F(ContractRecords, SaveTrimsTheTextsAndKeepsTheDatesAsTyped) {
    const std::int64_t a = apartment("A");
    ContractFields f = with({{"owner_name", "  Mario Rossi "},
                             {"fiscal_code", " RSSMRA "},
                             {"vat_number", "0123 "},
                             {"address", " Via Roma 1"},
                             {"email", " m@r.it "},
                             {"phone", " 333 "},
                             {"iban", " IT60X0542811101000000123456 "},
                             {"payment_day", " 15,7 "},
                             {"start_date", " 01/03/2025 "},
                             {"end_date", "2024-3-5"},
                             {"notes", "  rinnovo tacito  "}});
    ContractOutcome out = save_contract(s, a, f);
    ASSERT_TRUE(out.written);
    EXPECT_EQ(out.notice.kind, Notice::Kind::information);
    EXPECT_EQ(out.notice.title, "Contratti");
    EXPECT_EQ(out.notice.text, "Contratto salvato");
    auto c = contract(a);
    ASSERT_TRUE(c);
    EXPECT_EQ((*c)["owner_name"].text(), "Mario Rossi");
    EXPECT_EQ((*c)["fiscal_code"].text(), "RSSMRA");
    EXPECT_EQ((*c)["vat_number"].text(), "0123");
    EXPECT_EQ((*c)["address"].text(), "Via Roma 1");
    EXPECT_EQ((*c)["email"].text(), "m@r.it");
    EXPECT_EQ((*c)["phone"].text(), "333");
    EXPECT_EQ((*c)["iban"].text(), "IT60X0542811101000000123456");
    EXPECT_EQ((*c)["payment_day"], Value(15));
    EXPECT_EQ((*c)["start_date"].text(), "01/03/2025");
    EXPECT_EQ((*c)["end_date"].text(), "2024-3-5") << "an end before the start is accepted";
    EXPECT_EQ((*c)["notes"].text(), "rinnovo tacito");
    const std::string stamp = (*c)["updated_at"].text();
    ASSERT_EQ(stamp.size(), 26u) << stamp;
    EXPECT_TRUE(parse_date(stamp.substr(0, 10))) << stamp;
    EXPECT_EQ(stamp[10], 'T');
    EXPECT_EQ(stamp[19], '.') << "fractional seconds";
}

TEST_F(ContractRecords, SecondSaveReplacesEveryFieldOfTheOneRow) {
    const std::int64_t a = apartment("A"), b = apartment("B");
    ASSERT_TRUE(save_contract(s, a,
                              with({{"owner_name", "Rossi"},
                                    {"iban", "IT1"},
                                    {"payment_day", "5"},
                                    {"start_date", "2025-01-01"},
                                    {"notes", "prima"}}))
                    .written);
    ASSERT_TRUE(save_contract(s, b, with({{"owner_name", "Verdi"}})).written);
    ASSERT_TRUE(save_contract(s, a, with({{"owner_name", "Bianchi"}})).written);
    EXPECT_EQ(contracts(), 2);
    auto c = contract(a);
    EXPECT_EQ((*c)["owner_name"].text(), "Bianchi");
    EXPECT_EQ((*c)["iban"].text(), "");
    EXPECT_EQ((*c)["payment_day"], Value(10));
    EXPECT_EQ((*c)["start_date"].text(), "");
    EXPECT_EQ((*c)["notes"].text(), "");
    EXPECT_EQ((*contract(b))["owner_name"].text(), "Verdi");
}

TEST_F(ContractRecords, LoadGivesStoredTextsOrOnlyTheApartmentsOwner) {
    const std::int64_t a = apartment("A", "Proprietario A"), b = apartment("B", "Anna");
    EXPECT_FALSE(load_contract(s, std::nullopt));

    auto none = load_contract(s, a);
    ASSERT_TRUE(none);
    ContractFields expected;
    expected.owner_name = "Proprietario A";
    EXPECT_EQ(*none, expected) << "without a contract only the owner, payment day empty";

    test::insert(s, "owner_contracts",
                 {{"property_id", b},
                  {"owner_name", ""},
                  {"iban", "IT9"},
                  {"payment_day", 0},
                  {"start_date", "2025-01-01"},
                  {"notes", Value()}});
    auto got = load_contract(s, b);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->owner_name, "") << "a contract's own empty owner is kept";
    EXPECT_EQ(got->iban, "IT9");
    EXPECT_EQ(got->payment_day, "") << "0 loads as empty";
    EXPECT_EQ(got->start_date, "2025-01-01");
    EXPECT_EQ(got->notes, "");

    s.run("UPDATE owner_contracts SET payment_day = 40 WHERE property_id = ?", {b});
    EXPECT_EQ(load_contract(s, b)->payment_day, "40");
}

TEST_F(ContractRecords, DeleteRemovesOnlyThatContract) {
    const std::int64_t a = apartment("A"), b = apartment("B");
    ASSERT_TRUE(save_contract(s, a, with({{"owner_name", "Rossi"}})).written);
    ASSERT_TRUE(save_contract(s, b, with({{"owner_name", "Verdi"}})).written);
    delete_contract(s, a);
    EXPECT_FALSE(contract(a));
    EXPECT_TRUE(contract(b));
    EXPECT_TRUE(s.one("SELECT id FROM properties WHERE id = ?", {a}));
}

TEST_F(ContractRecords, SummaryCellsWithAndWithoutAContract) {
    const std::int64_t a = apartment("Casa A", "Owner A"), b = apartment("Casa B");
    test::insert(s, "owner_contracts",
                 {{"property_id", b},
                  {"owner_name", "Verdi"},
                  {"iban", "IT60X"},
                  {"payment_day", 25},
                  {"start_date", "01/03/2025"},
                  {"end_date", ""}});
    const Row pa = *s.one("SELECT * FROM properties WHERE id = ?", {a});
    const Row pb = *s.one("SELECT * FROM properties WHERE id = ?", {b});
    const Row cb = *contract(b);
    auto cells = [](const Row& p, const Row* c) {
        std::vector<std::string> out;
        for (const auto& col : contract_columns()) out.push_back(contract_cell(p, c, col.key));
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(cells(pa, nullptr), (V{"Casa A", "Casa A", "- / -", "Giorno 10", ""}))
        << "no contract: the apartment's name, not its owner";
    EXPECT_EQ(cells(pb, &cb), (V{"Casa B", "Verdi", "01/03/2025 / -", "Giorno 25", "IT60X"}));

    s.run("UPDATE owner_contracts SET owner_name = '', payment_day = NULL WHERE property_id = ?",
          {b});
    const Row cb2 = *contract(b);
    EXPECT_EQ(contract_cell(pb, &cb2, ContractColumn::owner), "Casa B");
    EXPECT_EQ(contract_cell(pb, &cb2, ContractColumn::payment), "Giorno 10");

    std::vector<std::string> headings;
    for (const auto& col : contract_columns()) headings.push_back(col.heading);
    EXPECT_EQ(headings,
              (V{"Appartamento", "Proprietario", "Durata contratto", "Pagamento", "IBAN"}));
}

}  // namespace
}  // namespace rr
