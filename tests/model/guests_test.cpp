#include "model/guests.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "model/guest_fixture.h"
#include "model/guest_form.h"
#include "model/model_fixture.h"
#include "store/protect.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

namespace fs = std::filesystem;

using test::foreign_member;
using test::italian_head;

class GuestCards : public ::testing::Test {
  protected:
    void SetUp() override { test::load_alloggiati_tables(db.store()); }
    test::TempDir keys;
    test::ScopedEnv xdg{"XDG_CONFIG_HOME", keys.path().string()};
    test::ModelDb db;
};

std::vector<Guest> family() {
    std::vector<Guest> f = {
        italian_head(ROLE_FAMILY_HEAD, "Bianchi", "Luca", 1, "1980-05-02", "CA12345BX"),
        foreign_member(ROLE_FAMILY_MEMBER, "Müller", "Anna", 2, "1982-07-09", "100000216"),
        foreign_member(ROLE_FAMILY_MEMBER, "Bianchi", "Sofia", 2, "2015-01-30", "100000100"),
        foreign_member(ROLE_FAMILY_MEMBER, "Bianchi", "Marco", 1, "2018-11-11", "100000100")};
    // Born in Milan.
    for (std::size_t i = 2; i < 4; ++i) {
        f[i].birth_comune = test::MILANO;
        f[i].birth_province = "MI";
    }
    return f;
}

TEST_F(GuestCards, ChecksNameTheGuestByPositionOnly) {
    const AlloggiatiCodes codes = AlloggiatiCodes::load(db.store());
    const Date arrival{2026, 8, 1};
    struct Case {
        const char* what;
        std::function<void(std::vector<Guest>&)> change;
        std::optional<GuestProblem> want;
    };
    const auto fam = family();
    const std::vector<Case> cases = {
        {"a complete family", [](auto&) {}, std::nullopt},
        {"member first", [](auto& g) { std::swap(g[0], g[1]); },
         GuestProblem{1, "Familiare senza Capo famiglia."}},
        {"two heads", [](auto& g) { g[2].role = ROLE_FAMILY_HEAD; },
         GuestProblem{3,
                      "una prenotazione ha un solo Ospite singolo, Capo famiglia o Capo gruppo."}},
        {"group member under a family head", [](auto& g) { g[1].role = ROLE_GROUP_MEMBER; },
         GuestProblem{2, "Membro gruppo senza Capo gruppo."}},
        {"single guest with company", [](auto& g) { g[0].role = ROLE_SINGLE; },
         GuestProblem{2, "un Ospite singolo non ha accompagnatori."}},
        {"no citizenship", [](auto& g) { g[1].citizenship = " "; },
         GuestProblem{2, "manca Cittadinanza."}},
        {"no document number for the head", [](auto& g) { g[0].document_number.clear(); },
         GuestProblem{1, "manca Numero documento."}},
        {"born in Italy without comune", [](auto& g) { g[3].birth_comune.clear(); },
         GuestProblem{4, "manca Comune di nascita."}},
        {"no sex", [](auto& g) { g[2].sex = 0; }, GuestProblem{3, "manca Sesso."}},
        {"born after the arrival", [](auto& g) { g[3].birth_date = "2026-08-02"; },
         GuestProblem{4, "Data di nascita dopo l'arrivo."}},
        {"born on the arrival day", [](auto& g) { g[3].birth_date = "2026-08-01"; }, std::nullopt},
        {"a comune given as state", [](auto& g) { g[1].birth_state = test::ROMA; },
         GuestProblem{2, "Stato di nascita non presente nelle tabelle Alloggiati."}},
        {"a code not in the tables", [](auto& g) { g[1].citizenship = "100000999"; },
         GuestProblem{2, "Cittadinanza non presente nelle tabelle Alloggiati."}},
        {"a document type not in the tables", [](auto& g) { g[0].document_type = "XXXXX"; },
         GuestProblem{1, "Tipo documento non presente nelle tabelle Alloggiati."}},
        {"province not the comune's", [](auto& g) { g[0].birth_province = "MI"; },
         GuestProblem{1, "Provincia di nascita diversa da quella del comune."}},
        {"born in a comune suppressed before",
         [](auto& g) {
             g[0].birth_comune = "406030016";
             g[0].birth_province = "UD";
             g[0].birth_date = "2014-02-01";
         },
         GuestProblem{1, "Comune di nascita soppresso prima della data di nascita."}},
        {"born in a suppressed comune while it was one",
         [](auto& g) {
             g[0].birth_comune = "406030016";
             g[0].birth_province = "UD";
             g[0].birth_date = "1960-01-01";
         },
         std::nullopt},
        {"a surname of another script", [](auto& g) { g[1].surname = "Иванова"; },
         GuestProblem{2, "Cognome: usa le lettere dell'alfabeto latino."}},
        {"a surname too long", [](auto& g) { g[1].surname = std::string(51, 'a'); },
         GuestProblem{2, "Cognome più lungo di 50 caratteri."}},
        {"a document number with blanks", [](auto& g) { g[0].document_number = "CA 123"; },
         GuestProblem{1, "Numero documento: solo lettere e cifre."}},
        {"the document erased after sending",
         [](auto& g) {
             g[0].document_erased = true;
             g[0].document_type.clear();
             g[0].document_number.clear();
             g[0].document_place.clear();
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        auto guests = fam;
        c.change(guests);
        EXPECT_EQ(check_guests(guests, arrival, codes), c.want) << c.what;
    }
    EXPECT_EQ(guest_problem_text({2, "manca Cittadinanza."}), "Ospite 2: manca Cittadinanza.");
}

TEST_F(GuestCards, GroupHeadTakesGroupMembersOnly) {
    const AlloggiatiCodes codes = AlloggiatiCodes::load(db.store());
    std::vector<Guest> g = {
        italian_head(ROLE_GROUP_HEAD, "Verdi", "Anna", 2, "1970-01-01", "YA0000001"),
        foreign_member(ROLE_GROUP_MEMBER, "Dupont", "Jean", 1, "1971-02-02", test::FRANCIA),
        foreign_member(ROLE_FAMILY_MEMBER, "Dupont", "Marie", 2, "1972-03-03", test::FRANCIA)};
    EXPECT_EQ(check_guests(g, Date{2026, 1, 1}, codes),
              (GuestProblem{3, "Familiare senza Capo famiglia."}));
    g.pop_back();
    EXPECT_EQ(check_guests(g, Date{2026, 1, 1}, codes), std::nullopt);
}

TEST(PortalText, UpperCaseLatinLettersOnly) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"Müller", "MULLER"},
        {"D’Angelo", "D'ANGELO"},
        {"Nicolò  De Santis", "NICOLO DE SANTIS"},
        {"Strauß", "STRAUSS"},
        {"Søren Ærø", "SOEREN AEROE"},
        {"Łukasz Wałęsa", "LUKASZ WALESA"},
        {"Þórður Guðmundsson", "THORDUR GUDMUNDSSON"},
        {"François-Xavier", "FRANCOIS-XAVIER"},
        {"ﬁlippo", "FILIPPO"},  // a ligature decomposes
        {"O\"Brien", "O BRIEN"},
        {"Иван", std::nullopt},
        {"李", std::nullopt},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(portal_text(in), want) << in;
}

TEST_F(GuestCards, IdentitiesAreSealedAtRestAndOpenedOnRead) {
    Store& s = db.store();
    const auto p = db.property("Casa");
    const auto b = db.booking(p, {{"guest", "Prenotante"}, {"checkin", "2026-08-01"}});
    save_guests(s, b, family());
    const auto back = read_guests(s, b);
    ASSERT_EQ(back.size(), 4u);
    auto want = family();
    for (std::size_t i = 0; i < want.size(); ++i) want[i].position = static_cast<int>(i + 1);
    EXPECT_EQ(back, want);
    for (const Row& r : s.all("SELECT * FROM guests")) {
        for (const char* col : {"identity", "document"}) {
            const std::string v = r[col].text();
            if (r[col].is_null()) continue;
            EXPECT_TRUE(CredentialVault::is_protected(v)) << col;
            for (const char* secret : {"Bianchi", "BIANCHI", "CA12345BX", "1980-05-02", test::ROMA})
                EXPECT_EQ(v.find(secret), std::string::npos) << secret;
        }
        EXPECT_EQ(r["role"].as_int() == ROLE_FAMILY_HEAD, !r["document"].is_null());
    }
}

TEST_F(GuestCards, CardsTheKeyCannotOpenReadEmptyAndAreNeverWrittenOver) {
    Store& s = db.store();
    const auto b = db.booking(db.property("Casa"), {{"checkin", "2026-08-01"}});
    save_guests(s, b, family());
    auto stored = [&] {
        std::vector<std::string> out;
        for (const Row& r : s.all("SELECT identity, document FROM guests ORDER BY position"))
            out.push_back(r["identity"].text() + "|" + r["document"].text());
        return out;
    };
    const auto before = stored();
    const fs::path key = default_key_file();
    const fs::path kept = key.string() + ".kept";
    fs::rename(key, kept);
    for (bool other_key : {false, true}) {
        // No key at all, then another computer's key.
        if (other_key) CredentialVault().protect("x");
        const auto read = read_guests(s, b);
        ASSERT_EQ(read.size(), 4u);
        for (const Guest& g : read) {
            EXPECT_TRUE(g.unreadable);
            EXPECT_EQ(g.surname, "");
        }
        EXPECT_THROW(
            {
                try {
                    save_guests(s, b, read);
                } catch (const std::runtime_error& e) {
                    EXPECT_STREQ(e.what(), GUESTS_UNREADABLE);
                    throw;
                }
            },
            std::runtime_error);
        EXPECT_EQ(save_booking_guests(s, b, read), std::string(GUESTS_UNREADABLE));
        EXPECT_EQ(stored(), before);
    }
    // The first key back: nothing was lost.
    fs::rename(key, key.string() + ".other");
    fs::rename(kept, key);
    auto want = family();
    for (std::size_t i = 0; i < want.size(); ++i) want[i].position = static_cast<int>(i + 1);
    EXPECT_EQ(read_guests(s, b), want);
    // Under the other key, a card typed again or removed from the list is the
    // user's choice.
    fs::rename(key, kept);
    fs::rename(key.string() + ".other", key);
    auto typed = read_guests(s, b);
    typed[0].surname = "Bianchi";
    typed.resize(1);
    save_guests(s, b, typed);
    ASSERT_EQ(read_guests(s, b).size(), 1u);
    EXPECT_EQ(read_guests(s, b)[0].surname, "Bianchi");
}

TEST_F(GuestCards, SendingErasesTheDocumentAndKeepsTheRest) {
    Store& s = db.store();
    const auto p = db.property("Casa");
    const auto b = db.booking(p, {{"checkin", "2026-08-01"}});
    save_guests(s, b, family());
    set_clock_local(2026, 8, 1, 15, 30, 0);
    EXPECT_EQ(mark_guests_sent(s, {b}), 4);
    EXPECT_EQ(mark_guests_sent(s, {b}), 0);  // already sent
    reset_clock();
    const auto back = read_guests(s, b);
    EXPECT_TRUE(back[0].document_erased);
    EXPECT_EQ(back[0].document_number, "");
    EXPECT_EQ(back[0].surname, "Bianchi");
    EXPECT_EQ(back[0].sent_at.substr(0, 19), "2026-08-01T15:30:00");
    // Saved again from the form, the card stays complete without its document.
    EXPECT_EQ(check_guests(back, Date{2026, 8, 1}, AlloggiatiCodes::load(s)), std::nullopt);
    save_guests(s, b, back);
    EXPECT_TRUE(s.one("SELECT 1 FROM guests WHERE position = 1 AND document IS NULL"));
}

TEST(MaskedDocument, LastThreeCharactersOnly) {
    EXPECT_EQ(masked_document("CA12345BX"), "*****5BX");
    EXPECT_EQ(masked_document("AB123"), "*****123");
    EXPECT_EQ(masked_document("12"), "*****");
}

TEST_F(GuestCards, PlacesFoundByNameWithTheirProvince) {
    const AlloggiatiCodes codes = AlloggiatiCodes::load(db.store());
    EXPECT_EQ(codes.named("samone", false).size(), 2u);
    ASSERT_EQ(codes.named("Samone", false, "tn").size(), 1u);
    EXPECT_EQ(codes.named("Samone", false, "tn")[0]->code, "404022165");
    ASSERT_EQ(codes.named("forli", false).size(), 1u);  // read from Windows-1252
    EXPECT_EQ(codes.named("forli", false)[0]->name, "FORLÌ");
    EXPECT_EQ(codes.named("Germania", true)[0]->code, test::GERMANIA);
    EXPECT_TRUE(codes.named("Germania", false).empty());
    EXPECT_EQ(codes.document_type_of("passaporto ordinario"), "PASSP");
    EXPECT_EQ(guest_role_of("capo famiglia"), ROLE_FAMILY_HEAD);
    EXPECT_EQ(guest_role_of("20"), ROLE_GROUP_MEMBER);
    EXPECT_EQ(guest_role_of("21"), std::nullopt);
}

TEST_F(GuestCards, TheCardAsTypedInTheForm) {
    const AlloggiatiCodes codes = AlloggiatiCodes::load(db.store());
    GuestFormTexts f;
    f.role = "capo gruppo";
    f.surname = " Verdi ";
    f.first_name = "Anna";
    f.sex = "F";
    f.birth_date = "21/06/1990";
    f.birth_comune = "SAMONE (TO)";
    f.citizenship = "italia";
    f.document_type = "Passaporto ordinario";
    f.document_number = "YA1";
    f.document_place = "Francia";
    auto r = read_guest_form(f, codes);
    ASSERT_TRUE(std::holds_alternative<Guest>(r)) << std::get<std::string>(r);
    const Guest& g = std::get<Guest>(r);
    EXPECT_EQ(g.role, ROLE_GROUP_HEAD);
    EXPECT_EQ(g.surname, "Verdi");
    EXPECT_EQ(g.sex, 2);
    EXPECT_EQ(g.birth_date, "1990-06-21");
    EXPECT_EQ(g.birth_comune, "401001254");
    EXPECT_EQ(g.birth_province, "TO");
    EXPECT_EQ(g.birth_state, test::ITALIA);  // a comune says Italy
    EXPECT_EQ(g.citizenship, test::ITALIA);
    EXPECT_EQ(g.document_type, "PASSP");
    EXPECT_EQ(g.document_place, test::FRANCIA);
    // And back as the section shows it.
    GuestFormTexts back = guest_form_texts(g, codes);
    EXPECT_EQ(back.birth_comune, "SAMONE (TO)");
    EXPECT_EQ(back.citizenship, "ITALIA");
    EXPECT_EQ(back.document_type, "PASSAPORTO ORDINARIO");
    EXPECT_EQ(back.birth_date, "21/06/1990");

    const std::pair<std::function<void(GuestFormTexts&)>, std::string> bad[] = {
        {[](auto& t) { t.birth_comune = "Samone"; },
         "Comune di nascita ambiguo: SAMONE (TO), SAMONE (TN)."},
        {[](auto& t) { t.citizenship = "Atlantide"; }, "Cittadinanza non presente nelle tabelle."},
        {[](auto& t) { t.birth_date = "31/02/1990"; },
         "Data di nascita non valida: usa gg/mm/aaaa."},
        {[](auto& t) { t.role = "capo"; }, "Scegli il ruolo dell'ospite."},
        {[](auto& t) { t.document_type = "Tessera"; },
         "Tipo documento non presente nelle tabelle."},
    };
    for (const auto& [change, want] : bad) {
        GuestFormTexts t = f;
        change(t);
        auto got = read_guest_form(t, codes);
        ASSERT_TRUE(std::holds_alternative<std::string>(got)) << want;
        EXPECT_EQ(std::get<std::string>(got), want);
    }
    // A member keeps no document.
    f.role = "Membro gruppo";
    EXPECT_EQ(std::get<Guest>(read_guest_form(f, codes)).document_number, "");
}

TEST_F(GuestCards, CompletionOffersCurrentPlacesBeforeSuppressedOnes) {
    const AlloggiatiCodes codes = AlloggiatiCodes::load(db.store());
    const auto comuni = place_choices(codes, PlaceKind::comune);
    ASSERT_EQ(comuni.size(), 6u);
    EXPECT_EQ(comuni.front(), "FORLÌ (FC)");
    EXPECT_EQ(comuni.back(), "CAMPOLONGO AL TORRE (UD)");
    const auto states = place_choices(codes, PlaceKind::state);
    EXPECT_EQ(states.back(), "JUGOSLAVIA");
    EXPECT_EQ(guest_count_text(2, 4), "Ospiti inseriti: 2 su 4 della prenotazione.");
    EXPECT_EQ(guest_count_text(4, 4), "");
}

}  // namespace
}  // namespace rr
