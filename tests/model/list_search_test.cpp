#include "model/list_search.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "model_fixture.h"

namespace rr {
namespace {

// Names the records point at; they outlive every snapshot of a test.
const std::string* name(const std::string& n) {
    static std::deque<std::string> names;
    return &names.emplace_back(n);
}

std::shared_ptr<const Snapshot> bookings() {
    auto snap = std::make_shared<Snapshot>();
    struct B {
        const char* guest;
        const char* imm;  // null: no apartment
        const char* platform;
    };
    const B rows[] = {
        {"Mario ROSSI", "Casa Blu", "Airbnb"},             // 1
        {"Élodie Durand", "Villa Sant'Agata", "Booking"},  // 2
        {"elodie durand", "Àrco Vecchio", "Diretto"},      // 3
        {"Anna Bianchi", nullptr, "AIRBNB"},               // 4
        {"Ospite", "Villa Rossini", ""},                   // 5
        {"Niccolò Fà", "Mansarda", "booking.com"},         // 6
        {"Jürgen Müller", "Attico", "Diretto"},            // 7
    };
    std::int64_t id = 1;
    for (const B& r : rows) {
        BookingRec& b = snap->bookings.emplace_back();
        b.id = id++;
        b.guest = r.guest;
        b.platform = r.platform;
        if (r.imm) b.imm = name(r.imm);
    }
    return snap;
}

std::vector<std::int64_t> ids_of(const std::vector<const BookingRec*>& rows) {
    std::vector<std::int64_t> out;
    for (const BookingRec* b : rows) out.push_back(b->id);
    return out;
}

std::vector<const BookingRec*> every(const Snapshot& snap) {
    std::vector<const BookingRec*> rows;
    for (const BookingRec& b : snap.bookings) rows.push_back(&b);
    return rows;
}

TEST(SearchKey, LowerCasedTrimmedWithoutControls) {
    EXPECT_EQ(search_key("  ROSSI "), "rossi");
    EXPECT_EQ(search_key("ÉLODIE"), "elodie");
    EXPECT_EQ(search_key("MÜLLER"), "muller");
    EXPECT_EQ(search_key("a\x1f\tb"), "ab");
    EXPECT_EQ(search_key("   "), "");
}

TEST(ListSearch, BookingsByGuestApartmentOrPlatformCaseAndAccentsIgnored) {
    const auto snap = bookings();
    struct Case {
        const char* typed;
        std::vector<std::int64_t> ids;
    };
    const Case cases[] = {
        {"", {1, 2, 3, 4, 5, 6, 7}},
        {"rossi", {1, 5}},   // guest in capitals, apartment "Villa Rossini"
        {"airbnb", {1, 4}},  // platform in any case
        {"ÉLODIE", {2, 3}},  // accented or not, in any case
        {"elodie", {2, 3}},
        {"àrco", {3}},  // an accented apartment
        {"arco", {3}},
        {"muller", {7}},
        {"MÜLLER", {7}},
        {"jurgen mu", {7}},
        {"sant'agata", {2}},
        {"booking", {2, 6}},
        {"niccolò fà", {6}},
        {"NICCOLO FA", {6}},
        {"blu airbnb", {}},  // never across two texts
        {"rossi\x1f"
         "casa",
         {}},  // a control character typed counts for nothing
        {"zzz", {}},
    };
    ListSearch search;
    for (const Case& c : cases) {
        auto rows = every(*snap);
        search.narrow(snap, rows, c.typed);
        EXPECT_EQ(ids_of(rows), c.ids) << c.typed;
    }
}

TEST(ListSearch, NarrowsOnlyTheRowsGivenAndKeepsTheirOrder) {
    const auto snap = bookings();
    std::vector<const BookingRec*> rows{&snap->bookings[4], &snap->bookings[2], &snap->bookings[0]};
    ListSearch search;
    search.narrow(snap, rows, "o");
    EXPECT_EQ(ids_of(rows), (std::vector<std::int64_t>{5, 3, 1}));
    search.narrow(snap, rows, "ross");
    EXPECT_EQ(ids_of(rows), (std::vector<std::int64_t>{5, 1}));
}

TEST(ListSearch, ANewSnapshotIsSearchedInItsOwnTexts) {
    auto first = bookings();
    ListSearch search;
    auto rows = every(*first);
    search.narrow(first, rows, "rossi");
    ASSERT_EQ(ids_of(rows), (std::vector<std::int64_t>{1, 5}));
    first.reset();
    // The same records, other guests: nothing of the old texts may answer.
    auto changed = std::make_shared<Snapshot>();
    for (int i = 1; i <= 6; ++i) {
        BookingRec& b = changed->bookings.emplace_back();
        b.id = i;
        b.guest = i == 6 ? "Rossi Luca" : "Verdi";
    }
    std::shared_ptr<const Snapshot> second = changed;
    rows = every(*second);
    search.narrow(second, rows, "rossi");
    EXPECT_EQ(ids_of(rows), (std::vector<std::int64_t>{6}));
}

TEST(ListSearch, ExpensesByApartmentCategoryOrDescription) {
    auto snap = std::make_shared<Snapshot>();
    struct E {
        const char* imm;
        const char* category;
        const char* description;
    };
    const E rows[] = {
        {"Casa Blu", "Manutenzione", "Caldaia"},            // 1
        {nullptr, "Tasse", "IMU seconda rata"},             // 2: general expense
        {"Mansarda", "Pulizie", "Lenzuola e asciugamani"},  // 3
    };
    std::int64_t id = 1;
    for (const E& r : rows) {
        ExpenseRec& e = snap->expenses.emplace_back();
        e.id = id++;
        if (r.imm) e.imm = name(r.imm);
        e.category = r.category;
        e.description = r.description;
    }
    std::shared_ptr<const Snapshot> s = snap;
    auto run = [&](const char* typed) {
        std::vector<const ExpenseRec*> list;
        for (const ExpenseRec& e : s->expenses) list.push_back(&e);
        ListSearch search;
        search.narrow(s, list, typed);
        std::vector<std::int64_t> out;
        for (const ExpenseRec* e : list) out.push_back(e->id);
        return out;
    };
    EXPECT_EQ(run("CALDAIA"), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(run("spesa gen"), (std::vector<std::int64_t>{2}));  // as the list shows it
    EXPECT_EQ(run("pulizie"), (std::vector<std::int64_t>{3}));
    EXPECT_EQ(run("a"), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(run("blu"), (std::vector<std::int64_t>{1}));
}

TEST(ListSearch, ALoadedSnapshotBringsItsTexts) {
    test::ModelDb db;
    const auto blu = db.property("Casa Blu");
    db.booking(blu, {{"guest", "Mario Rossi"}, {"platform", "Airbnb"}, {"checkin", "2024-01-02"}});
    db.booking(blu, {{"guest", "Anna Verdi"}, {"platform", "Diretto"}, {"checkin", "2024-01-05"}});
    db.expense(Value(), "2024-01-03", 10);
    const auto snap = std::make_shared<const Snapshot>(Snapshot::load(db.store()));
    ASSERT_EQ(snap->booking_texts.size(), 2u);
    ASSERT_EQ(snap->expense_texts.size(), 1u);
    ListSearch search;
    auto rows = every(*snap);
    search.narrow(snap, rows, "DIRETTO");
    EXPECT_EQ(ids_of(rows), (std::vector<std::int64_t>{2}));
    rows = every(*snap);
    search.narrow(snap, rows, "casa blu");
    EXPECT_EQ(rows.size(), 2u);
    std::vector<const ExpenseRec*> ex{&snap->expenses[0]};
    search.narrow(snap, ex, "generale");
    EXPECT_EQ(ex.size(), 1u);
}

TEST(SearchResultText, CountsInTheSingularAndPluralAndTheChosenMonth) {
    EXPECT_EQ(search_result_text(0), "nessun risultato");
    EXPECT_EQ(search_result_text(0, 3, 0), "nessun risultato");
    EXPECT_EQ(search_result_text(1), "1 risultato");
    EXPECT_EQ(search_result_text(14), "14 risultati");
    EXPECT_EQ(search_result_text(14, 3, 2), "14 risultati in tutti i mesi, 2 in marzo");
    EXPECT_EQ(search_result_text(1, 12, 0), "1 risultato in tutti i mesi, 0 in dicembre");
    EXPECT_EQ(search_result_text(5, 13, 1), "5 risultati");  // no month
}

}  // namespace
}  // namespace rr
