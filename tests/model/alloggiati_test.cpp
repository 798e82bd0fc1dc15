#include "model/alloggiati.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "model/guest_fixture.h"
#include "model/guests.h"
#include "model/model_fixture.h"
#include "support/store_files.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

using test::foreign_member;
using test::italian_head;

class AlloggiatiFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Store& s = db.store();
        test::load_alloggiati_tables(s);
        // Stored in this order so that neither ids nor insertion decide.
        const auto villa = db.property("Villa Verde");
        s.run("UPDATE properties SET alloggiati_id = 'AB12' WHERE id = ?", {villa});
        const auto blu = db.property("Appartamento Blu");
        group = db.booking(villa,
                           {{"checkin", "2026-08-01"}, {"checkout", "2026-09-15"}, {"guests", 2}});
        family =
            db.booking(blu, {{"checkin", "01/08/2026"}, {"checkout", "15/08/2026"}, {"guests", 4}});
        single = db.booking(blu, {{"checkin", "2026-08-01"}, {"checkout", "2026-08-04"}});
        cancelled = db.booking(blu, {{"checkin", "2026-08-01"},
                                     {"checkout", "2026-08-03"},
                                     {"external_status", "cancelled"}});
        other_day = db.booking(blu, {{"checkin", "2026-08-02"}, {"checkout", "2026-08-03"}});
        save_guests(
            s, group,
            {italian_head(ROLE_GROUP_HEAD, "D’Angelo", "Nicolò", 1, "1990-06-21", "AX9988776"),
             foreign_member(ROLE_GROUP_MEMBER, "Dupont", "François", 1, "1991-04-04",
                            test::FRANCIA)});
        Guest head =
            italian_head(ROLE_FAMILY_HEAD, "Bianchi", "Luca", 1, "1980-05-02", "YA7654321");
        head.document_type = "PASSP";
        Guest sofia =
            foreign_member(ROLE_FAMILY_MEMBER, "Bianchi", "Sofia", 2, "2015-01-30", test::ITALIA);
        sofia.birth_comune = test::MILANO;
        sofia.birth_province = "MI";
        Guest marco = sofia;
        marco.first_name = "Marco";
        marco.sex = 1;
        marco.birth_date = "2018-11-11";
        save_guests(
            s, family,
            {head,
             foreign_member(ROLE_FAMILY_MEMBER, "Müller", "Anna", 2, "1982-07-09", test::GERMANIA),
             sofia, marco});
        save_guests(s, single,
                    {italian_head(ROLE_SINGLE, "Rossi", "Mario", 1, "1975-03-15", "CA1234567")});
        save_guests(s, cancelled,
                    {italian_head(ROLE_SINGLE, "Neri", "Ugo", 1, "1975-03-15", "CA0000000")});
    }

    test::TempDir keys;
    test::ScopedEnv xdg{"XDG_CONFIG_HOME", keys.path().string()};
    test::ModelDb db;
    std::int64_t group = 0, family = 0, single = 0, cancelled = 0, other_day = 0;
};

TEST_F(AlloggiatiFileTest, TheDaysFileByteForByte) {
    auto got = alloggiati_file(db.store(), Date{2026, 8, 1}, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<AlloggiatiFile>(got)) << std::get<std::string>(got);
    const AlloggiatiFile& f = std::get<AlloggiatiFile>(got);
    EXPECT_EQ(f.text, test::read_bytes(test::alloggiati_data("golden_2026-08-01.txt")));
    EXPECT_EQ(f.cards, 7);
    EXPECT_EQ(f.bookings, (std::vector<std::int64_t>{family, single, group}));
    // CR LF between lines, none after the last; the apartment's id only where set.
    EXPECT_NE(f.text.back(), '\n');
    std::size_t lines = 1, at = 0;
    while ((at = f.text.find("\r\n", at)) != std::string::npos) ++lines, at += 2;
    EXPECT_EQ(lines, 7u);
    EXPECT_EQ(f.text.find('\n'), 168u + 1);
}

TEST_F(AlloggiatiFileTest, OneApartmentOnly) {
    Store& s = db.store();
    auto villa = s.one("SELECT id FROM properties WHERE name = 'Villa Verde'")->get("id").as_int();
    auto got = alloggiati_file(s, Date{2026, 8, 1}, villa);
    ASSERT_TRUE(std::holds_alternative<AlloggiatiFile>(got));
    EXPECT_EQ(std::get<AlloggiatiFile>(got).cards, 2);
    EXPECT_EQ(std::get<AlloggiatiFile>(got).text.size(), 174u * 2 + 2);
}

TEST_F(AlloggiatiFileTest, RefusalsNameTheBookingAndThePositionOnly) {
    Store& s = db.store();
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"no citizenship",
         [&] {
             auto g = read_guests(s, family);
             g[1].citizenship.clear();
             save_guests(s, family, g);
         },
         "Prenotazione " + std::to_string(family) + ", ospite 2: manca Cittadinanza."},
        {"a code the tables do not hold",
         [&] {
             auto g = read_guests(s, group);
             g[0].document_place = "499999999";
             save_guests(s, group, g);
         },
         "Prenotazione " + std::to_string(group) +
             ", ospite 1: Luogo rilascio non presente nelle tabelle Alloggiati."},
        {"an arrival without guests",
         [&] { s.run("DELETE FROM guests WHERE booking_id = ?", {single}); },
         "Prenotazione " + std::to_string(single) + ": nessun ospite inserito."},
        {"no tables", [&] { s.run("DELETE FROM alloggiati_places"); },
         "Tabelle Alloggiati non importate: usa \"Importa tabelle Alloggiati\" in Impostazioni."},
    };
    const std::vector<std::int64_t> ids = {group, family, single};
    std::vector<std::vector<Guest>> kept;
    for (auto id : ids) kept.push_back(read_guests(s, id));
    for (const Case& c : cases) {
        c.change();
        auto got = alloggiati_file(s, Date{2026, 8, 1}, std::nullopt);
        ASSERT_TRUE(std::holds_alternative<std::string>(got)) << c.what;
        const std::string& text = std::get<std::string>(got);
        EXPECT_EQ(text, c.want) << c.what;
        for (const char* name : {"Bianchi", "BIANCHI", "Dupont", "Rossi", "Anna"})
            EXPECT_EQ(text.find(name), std::string::npos) << c.what;
        for (std::size_t i = 0; i < ids.size(); ++i) save_guests(s, ids[i], kept[i]);
        test::load_alloggiati_tables(s);
        ASSERT_TRUE(std::holds_alternative<AlloggiatiFile>(
            alloggiati_file(s, Date{2026, 8, 1}, std::nullopt)));
    }
    EXPECT_EQ(std::get<std::string>(alloggiati_file(s, Date{2026, 8, 3}, std::nullopt)),
              "Nessuna schedina da inviare per gli arrivi del 03/08/2026.");
}

TEST_F(AlloggiatiFileTest, MoreThanAThousandCardsAreSplitByApartment) {
    Store& s = db.store();
    auto blu = s.one("SELECT id FROM properties WHERE name = 'Appartamento Blu'")->get("id");
    std::vector<Guest> big = {
        italian_head(ROLE_GROUP_HEAD, "Capo", "Gita", 1, "1970-01-01", "XX0000001")};
    for (int i = 0; i < 999; ++i)
        big.push_back(
            foreign_member(ROLE_GROUP_MEMBER, "Studente", "Uno", 1, "2010-01-01", test::FRANCIA));
    const auto b =
        db.booking(blu.as_int(), {{"checkin", "2026-08-01"}, {"checkout", "2026-08-02"}});
    save_guests(s, b, big);
    auto got = alloggiati_file(s, Date{2026, 8, 1}, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<std::string>(got));
    EXPECT_EQ(std::get<std::string>(got),
              "Le schedine sono 1007, il portale ne accetta al massimo 1.000 per file: usa "
              "--property per dividerle.");
    auto villa = s.one("SELECT id FROM properties WHERE name = 'Villa Verde'")->get("id").as_int();
    EXPECT_TRUE(
        std::holds_alternative<AlloggiatiFile>(alloggiati_file(s, Date{2026, 8, 1}, villa)));
}

TEST_F(AlloggiatiFileTest, SentArrivalsLeaveTheFileAndTheDeadlines) {
    Store& s = db.store();
    mark_guests_sent(s, alloggiati_arrivals(s, Date{2026, 8, 1}, std::nullopt));
    EXPECT_EQ(std::get<std::string>(alloggiati_file(s, Date{2026, 8, 1}, std::nullopt)),
              "Nessuna schedina da inviare per gli arrivi del 01/08/2026.");
    // The cancelled arrival is none of them: its cards stay unsent.
    EXPECT_TRUE(
        s.one("SELECT 1 FROM guests WHERE booking_id = ? AND sent_at IS NULL", {cancelled}));
    const auto due = alloggiati_due(s, Date{2026, 8, 2});
    ASSERT_EQ(due.size(), 1u);  // only the other day's arrival, which has no card yet
    EXPECT_EQ(due[0].booking, other_day);
}

TEST(AlloggiatiDue, DeadlinesByArrival) {
    test::TempDir keys;
    test::ScopedEnv xdg{"XDG_CONFIG_HOME", keys.path().string()};
    test::ModelDb db;
    const auto p = db.property("Casa");
    const Date today{2026, 3, 10};
    struct Case {
        const char* what;
        const char* checkin;
        const char* checkout;
        std::optional<std::pair<Date, bool>> want;  // deadline, overdue
        bool six_hours = false;
    };
    const Case cases[] = {
        {"today", "2026-03-10", "2026-03-13", std::make_pair(Date{2026, 3, 11}, false)},
        {"yesterday", "09/03/2026", "12/03/2026", std::make_pair(Date{2026, 3, 10}, false)},
        {"yesterday, typed short", " 9/3/2026", "12/3/2026",
         std::make_pair(Date{2026, 3, 10}, false)},
        {"yesterday, short year first", "2026-3-9", "2026-3-12",
         std::make_pair(Date{2026, 3, 10}, false)},
        {"one night today", "2026-03-10", "2026-03-11", std::make_pair(Date{2026, 3, 10}, false),
         true},
        {"one night yesterday", "2026-03-09", "2026-03-10", std::make_pair(Date{2026, 3, 9}, true),
         true},
        {"two days ago", "2026-03-08", "2026-03-12", std::make_pair(Date{2026, 3, 9}, true)},
        {"a week ago", "2026-03-03", "2026-03-12", std::make_pair(Date{2026, 3, 4}, true)},
        {"eight days ago", "2026-03-02", "2026-03-12", std::nullopt},
        {"tomorrow", "2026-03-11", "2026-03-12", std::nullopt},
    };
    for (const Case& c : cases) {
        db.store().run("DELETE FROM bookings");
        const auto b =
            db.booking(p, {{"checkin", c.checkin}, {"checkout", c.checkout}, {"guests", 2}});
        const auto due = alloggiati_due(db.store(), today);
        if (!c.want) {
            EXPECT_TRUE(due.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(due.size(), 1u) << c.what;
        EXPECT_EQ(due[0].booking, b);
        EXPECT_EQ(due[0].property, "Casa");
        EXPECT_EQ(due[0].guests, 2);
        EXPECT_EQ(due[0].deadline, c.want->first) << c.what;
        EXPECT_EQ(due[0].overdue, c.want->second) << c.what;
        EXPECT_EQ(due[0].six_hours, c.six_hours) << c.what;
    }
    db.store().run("DELETE FROM bookings");
    const auto late = db.booking(p, {{"checkin", "2026-03-10"}, {"checkout", "2026-03-11"}});
    const auto early = db.booking(p, {{"checkin", "2026-03-08"}, {"checkout", "2026-03-12"}});
    EXPECT_EQ(alloggiati_due_text(alloggiati_due(db.store(), today)),
              "Da inviare alla Questura:\nPrenotazione " + std::to_string(early) +
                  " - Casa - arrivo 08/03/2026 - ospiti 1 - SCADUTA il 09/03/2026\n"
                  "Prenotazione " +
                  std::to_string(late) +
                  " - Casa - arrivo 10/03/2026 - ospiti 1 - entro 6 ore dall'arrivo\n"
                  "Le schedine scadute non si possono più caricare sul portale: inviale alla "
                  "Questura via PEC.");
}

}  // namespace
}  // namespace rr
