#include "model/booking_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <type_traits>

#include "base/text.h"
#include "store/store.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

BookingRec rec(std::int64_t id, std::string guest, std::string ci, double net = 0) {
    BookingRec b;
    b.id = id;
    b.guest = std::move(guest);
    b.checkin = std::move(ci);
    b.figures.net = net;
    return b;
}

std::vector<std::int64_t> ids_sorted(const std::vector<BookingRec>& recs, const BookingSort& s) {
    std::vector<const BookingRec*> rows;
    for (const auto& r : recs) rows.push_back(&r);
    sort_bookings(rows, s);
    std::vector<std::int64_t> ids;
    for (const auto* r : rows) ids.push_back(r->id);
    return ids;
}

using Ids = std::vector<std::int64_t>;

// The apartment's name of a booking, however the record holds it (a name of
// its own or a pointer to the snapshot's); name must outlive b.
template <class Field>
void set_name(Field& field, const std::string& name) {
    if constexpr (std::is_pointer_v<Field>)
        field = &name;
    else
        field = name;
}

TEST(BookingColumns, HeadingsAndWidths) {
    std::string all;
    for (const auto& c : booking_columns())
        all += std::string(c.key) + ":" + c.heading + ":" + std::to_string(c.width) + " ";
    EXPECT_EQ(all,
              "id:ID:40 imm:Immobile:150 plat:Piattaforma:90 guest:Ospite:120 "
              "ci:Check-in:85 co:Check-out:85 gross:Lordo:85 tax:Tassa:75 fee:Piattaforma:85 "
              "pmclean:PM + pulizie:100 ced:Cedolare:80 extra:Extra:70 net:Netto:90 ");
    std::string sum;
    for (const auto& c : booking_summary_columns())
        sum += std::string(c.heading) + ":" + std::to_string(c.width) + " ";
    EXPECT_EQ(sum,
              "Mese:110 Prenotazioni:100 Lordo:100 Tassa soggiorno:105 Commissioni:100 "
              "PM + pulizie:105 Spese:90 Netto finale:120 ");
    EXPECT_EQ(booking_column_index("ci"), 4);
    EXPECT_EQ(booking_column_index("nope"), -1);
}

TEST(BookingSortValue, KeysPerColumn) {
    BookingRec b = rec(5, "ÉLodie Rossi", "31/12/2023");
    const std::string name = "Casa BLU";
    set_name(b.imm, name);
    b.platform = "AirBnb";
    b.checkout = "2024-02-30";
    b.figures.city_tax = 4;
    b.figures.platform = 7;
    EXPECT_EQ(booking_sort_value(b, "id"), SortValue(5.0));
    EXPECT_EQ(booking_sort_value(b, "imm"), SortValue(std::string("casa blu")));
    EXPECT_EQ(booking_sort_value(b, "plat"), SortValue(std::string("airbnb")));
    EXPECT_EQ(booking_sort_value(b, "guest"), SortValue(std::string("elodie rossi")));
    EXPECT_EQ(booking_sort_value(b, "ci"),
              SortValue(static_cast<double>(Date{2023, 12, 31}.serial())));
    EXPECT_EQ(booking_sort_value(b, "co"), SortValue(-std::numeric_limits<double>::infinity()));
    EXPECT_EQ(booking_sort_value(b, "tax"), SortValue(4.0));
    EXPECT_EQ(booking_sort_value(b, "fee"), SortValue(7.0));
    b.imm = {};
    EXPECT_EQ(booking_sort_value(b, "imm"), SortValue(std::string()));
}

TEST(SortBookings, StartsNewestFirst) {
    std::vector<BookingRec> r{rec(1, "a", ""), rec(2, "b", ""), rec(3, "c", "")};
    EXPECT_EQ(ids_sorted(r, BookingSort{}), (Ids{3, 2, 1}));
}

TEST(SortBookings, UnreadableCheckinIsEarliest) {
    std::vector<BookingRec> r{rec(1, "", "2024-03-05"), rec(2, "", "boh"), rec(3, "", "01/03/2024"),
                              rec(4, "", ""), rec(5, "", "2023-12-31")};
    EXPECT_EQ(ids_sorted(r, BookingSort{"ci", false}), (Ids{2, 4, 5, 3, 1}));
    EXPECT_EQ(ids_sorted(r, BookingSort{"ci", true}), (Ids{1, 3, 5, 2, 4}));
}

TEST(SortBookings, EqualKeysKeepAscendingIdBothWays) {
    std::vector<BookingRec> r{rec(1, "Rossi", ""), rec(2, "bianchi", ""), rec(3, "ROSSI", ""),
                              rec(4, "rossi", ""), rec(5, "Zeta", "")};
    EXPECT_EQ(ids_sorted(r, BookingSort{"guest", false}), (Ids{2, 1, 3, 4, 5}));
    EXPECT_EQ(ids_sorted(r, BookingSort{"guest", true}), (Ids{5, 1, 3, 4, 2}));
    // Same when the input comes in another order.
    std::vector<BookingRec> rev(r.rbegin(), r.rend());
    EXPECT_EQ(ids_sorted(rev, BookingSort{"guest", true}), (Ids{5, 1, 3, 4, 2}));
}

TEST(SortBookings, NamesInTheItalianOrderAccentsWithTheirLetter) {
    std::vector<BookingRec> r{rec(1, "\u00c0ttico", ""), rec(2, "Zanardi", ""),
                              rec(3, "Agnello", ""),     rec(4, "\u00e9tienne", ""),
                              rec(5, "Bruno", ""),       rec(6, "M\u00fcller", ""),
                              rec(7, "Muller", "")};
    EXPECT_EQ(ids_sorted(r, BookingSort{"guest", false}), (Ids{3, 1, 5, 4, 6, 7, 2}));
}

TEST(SortBookings, AmountsNumerically) {
    std::vector<BookingRec> r{rec(1, "", "", 100), rec(2, "", "", -5), rec(3, "", "", 20),
                              rec(4, "", "", 100)};
    EXPECT_EQ(ids_sorted(r, BookingSort{"net", false}), (Ids{2, 3, 1, 4}));
    EXPECT_EQ(ids_sorted(r, BookingSort{"net", true}), (Ids{1, 4, 3, 2}));
}

TEST(SortBookings, TextKeysIgnoreCaseAlsoBeyondAscii) {
    std::vector<BookingRec> r{rec(1, "Ödön", ""), rec(2, "öDÖN", ""), rec(3, "Zoe", ""),
                              rec(4, "zoé", ""), rec(5, "ZOE", "")};
    // Accents go with their letter: "ödön" before "zoe", and "zoé" is "zoe".
    EXPECT_EQ(ids_sorted(r, BookingSort{"guest", false}), (Ids{1, 2, 3, 4, 5}));
    EXPECT_EQ(ids_sorted(r, BookingSort{"guest", true}), (Ids{3, 4, 5, 1, 2}));
}

// A snapshot's worth of bookings whose every key repeats, for the order that
// a filter change picks its rows from.
std::shared_ptr<Snapshot> many_bookings() {
    auto snap = std::make_shared<Snapshot>();
    static const std::string names[] = {"Casa Blu", "casa blu", "Àrco"};
    std::mt19937 gen(3);
    for (int i = 1; i <= 400; ++i) {
        BookingRec& b = snap->bookings.emplace_back(
            rec(i, gen() % 2 ? "Rossi" : "rossi",
                gen() % 5 ? "2024-0" + std::to_string(1 + gen() % 9) + "-10" : "boh",
                static_cast<double>(gen() % 7) - 3));
        set_name(b.imm, names[gen() % 3]);
        b.platform = gen() % 2 ? "Airbnb" : "booking.com";
        b.checkout = b.checkin;
        b.figures.gross = static_cast<double>(gen() % 4);
    }
    return snap;
}

TEST(BookingOrder, PicksTheSameOrderAsASortForEveryColumnAndSubset) {
    const std::shared_ptr<const Snapshot> snap = many_bookings();
    BookingOrder order;
    std::mt19937 gen(11);
    for (const ListColumn& c : booking_columns())
        for (bool desc : {false, true}) {
            const BookingSort sort{c.key, desc};
            for (int keep : {1, 2, 3, 50}) {  // every row, half, a third, a fiftieth
                std::vector<const BookingRec*> rows;
                for (const BookingRec& b : snap->bookings)
                    if (gen() % static_cast<unsigned>(keep) == 0) rows.push_back(&b);
                std::vector<const BookingRec*> want = rows;
                sort_bookings(want, sort);
                order.arrange(snap, rows, sort);
                ASSERT_EQ(rows, want) << c.key << " desc " << desc << " keep 1/" << keep;
            }
        }
    // Forgetting the order changes nothing but the time.
    order.clear();
    std::vector<const BookingRec*> rows;
    for (const BookingRec& b : snap->bookings) rows.push_back(&b);
    std::vector<const BookingRec*> want = rows;
    sort_bookings(want, BookingSort{});
    order.arrange(snap, rows, BookingSort{});
    EXPECT_EQ(rows, want);
}

TEST(BookingOrder, AnotherSnapshotIsNeverServedFromTheOldOrder) {
    std::shared_ptr<const Snapshot> a = many_bookings();
    BookingOrder order;
    std::vector<const BookingRec*> rows;
    for (const BookingRec& b : a->bookings) rows.push_back(&b);
    order.arrange(a, rows, BookingSort{"guest", false});
    a.reset();
    auto b = many_bookings();
    std::reverse(b->bookings.begin(), b->bookings.end());
    std::shared_ptr<const Snapshot> bc = b;
    rows.clear();
    for (const BookingRec& r : bc->bookings) rows.push_back(&r);
    std::vector<const BookingRec*> want = rows;
    sort_bookings(want, BookingSort{"guest", false});
    order.arrange(bc, rows, BookingSort{"guest", false});
    EXPECT_EQ(rows, want);
}

TEST(BookingWidestTexts, HighestIdLargestAmountsAndLongestTexts) {
    std::vector<BookingRec> r{rec(7, "Al", "2024-03-05", 12.5), rec(1234, "Bernardino", "5/3/2024"),
                              rec(52, "Ugo Foscolo Jr", "")};
    const std::string longer = "Appartamento", shorter = "Casa";
    set_name(r[0].imm, shorter);
    set_name(r[1].imm, longer);
    r[0].figures.gross = 1234567.891;
    r[1].figures.gross = -99;
    r[2].figures.net = -1500000;
    r[0].platform = "booking.com";
    std::vector<const BookingRec*> rows{&r[0], &r[1], &r[2]};
    auto w = booking_widest_texts(rows, 2);
    EXPECT_EQ(w[0], (std::vector<std::string>{"1234"}));
    EXPECT_EQ(w[1], (std::vector<std::string>{"Appartamento", "Casa"}));
    EXPECT_EQ(w[2], (std::vector<std::string>{"booking.com", ""}));
    EXPECT_EQ(w[3], (std::vector<std::string>{"Ugo Foscolo Jr", "Bernardino"}));
    EXPECT_EQ(w[4], (std::vector<std::string>{"2024-03-05", "5/3/2024"}));
    EXPECT_EQ(w[6], (std::vector<std::string>{"-1234567,89 €"}));
    EXPECT_EQ(w[7], (std::vector<std::string>{"0,00 €"}));
    EXPECT_EQ(w[12], (std::vector<std::string>{"-1500000,00 €"}));
    EXPECT_TRUE(booking_widest_texts({})[0].empty());
}

TEST(BookingSort, ClickNewColumnAscendingSameFlips) {
    BookingSort s;
    s.click("guest");
    EXPECT_EQ(s.col, "guest");
    EXPECT_FALSE(s.desc);
    s.click("guest");
    EXPECT_TRUE(s.desc);
    s.click("ci");
    EXPECT_FALSE(s.desc);
    BookingSort first;
    first.click("id");
    EXPECT_EQ(first.col, "id");
    EXPECT_FALSE(first.desc);
}

TEST(ChangeBookingMonth, StepsAcrossYearsAndFallsBackToToday) {
    const Date today{2025, 3, 14};
    struct Case {
        const char* month;
        const char* year;
        int delta;
        const char* out_month;
        const char* out_year;
    };
    const Case cases[] = {
        {"12", "2024", 1, "1", "2025"},    {"1", "2024", -1, "12", "2023"},
        {"5", "2024", 1, "6", "2024"},     {"5", "2024", -1, "4", "2024"},
        {"Tutti", "2019", 1, "4", "2019"}, {"Tutti", "2019", -1, "2", "2019"},
        {"7", "20x4", 1, "8", "2025"},     {"7", "", -1, "6", "2025"},
        {"7", " 2020 ", 1, "8", "2020"},   {"7", "2020.0", 1, "8", "2025"},
    };
    for (const auto& c : cases) {
        auto [m, y] = change_booking_month(c.month, c.year, c.delta, today);
        EXPECT_EQ(m, c.out_month) << c.month << "/" << c.year << " " << c.delta;
        EXPECT_EQ(y, c.out_year) << c.month << "/" << c.year << " " << c.delta;
    }
}

TEST(BookingRowTexts, ValuesAsShown) {
    BookingRec b = rec(12, "Rossi", "05/03/2024");
    const std::string name = "Casa Blu";
    set_name(b.imm, name);
    b.platform = "Airbnb";
    b.checkout = "2024-03-08";
    b.figures.gross = 500;
    b.figures.city_tax = 16;
    b.figures.platform = 67.76;
    b.figures.pm_clean = 83.248;
    b.figures.cedolare = 101.64;
    b.figures.extra = 10;
    b.figures.net = 221.352;
    auto t = booking_row_texts(b);
    const std::array<std::string, BOOKING_COLUMNS> want{
        "12",      "Casa Blu", "Airbnb",  "Rossi",    "05/03/2024", "2024-03-08", "500,00 €",
        "16,00 €", "67,76 €",  "83,25 €", "101,64 €", "10,00 €",    "221,35 €"};
    EXPECT_EQ(t, want);
    b.imm = {};
    EXPECT_EQ(booking_row_texts(b)[1], "");
}

class SummaryTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    Store s{dir / "db.sqlite"};
    void book(std::int64_t pid, const char* ci, double gross, const char* status = "") {
        s.run(
            "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross, extra, "
            "external_status) VALUES (?, 'Vrbo', 'x', ?, '', ?, 0, ?)",
            {Value(static_cast<long long>(pid)), ci, gross, status});
    }
};

TEST_F(SummaryTest, MonthsWithBookingsOfOneYear) {
    s.run("INSERT INTO properties (name) VALUES ('Casa Blu')");
    s.run("INSERT INTO properties (name) VALUES ('Casa Verde')");
    book(1, "2024-03-05", 100);
    book(1, "10/03/2024", 50);
    book(2, "2024-07-01", 70);
    book(1, "2023-07-01", 999);
    book(1, "2024-09-01", 1, "Cancelled");
    s.run(
        "INSERT INTO expenses (property_id, date, amount, charged_to) VALUES (1, '2024-05-02', "
        "30, 'owner')");
    auto snap = Snapshot::load(s, Date{2024, 6, 1});

    auto rows = booking_month_summary(snap, ALL, "2024");
    ASSERT_EQ(rows.size(), 2u);  // May has an expense but no booking
    EXPECT_EQ(rows[0].month, 3);
    EXPECT_EQ(rows[0].count, 2u);
    EXPECT_DOUBLE_EQ(rows[0].totals.gross, 150);
    EXPECT_EQ(rows[1].month, 7);
    auto t = summary_row_texts(rows[0]);
    EXPECT_EQ(t[0], "03/2024");
    EXPECT_EQ(t[1], "2");
    EXPECT_EQ(t[2], "150,00 €");

    auto verde = booking_month_summary(snap, "Casa Verde", " 2024 ");
    ASSERT_EQ(verde.size(), 1u);
    EXPECT_EQ(verde[0].month, 7);
    EXPECT_DOUBLE_EQ(verde[0].totals.gross, 70);

    // No whole-number year: the current year.
    EXPECT_EQ(booking_month_summary(snap, ALL, "20x4").size(), 2u);
    EXPECT_EQ(booking_month_summary(snap, ALL, "").size(), 2u);
    auto y2023 = booking_month_summary(snap, ALL, "2023");
    ASSERT_EQ(y2023.size(), 1u);
    EXPECT_EQ(summary_row_texts(y2023[0])[0], "07/2023");
}

TEST_F(SummaryTest, UnreadableCheckinFillsEveryMonth) {
    s.run("INSERT INTO properties (name) VALUES ('Casa Blu')");
    book(1, "prima o poi", 10);
    auto snap = Snapshot::load(s, Date{2024, 6, 1});
    auto rows = booking_month_summary(snap, ALL, "2030");
    ASSERT_EQ(rows.size(), 12u);
    for (int m = 0; m < 12; ++m) {
        EXPECT_EQ(rows[m].month, m + 1);
        EXPECT_EQ(rows[m].count, 1u);
    }
}

TEST(TextLower, UnicodeLetters) {
    EXPECT_EQ(text_lower("ÀÉÎ Öz"), "àéî öz");
    EXPECT_EQ(text_lower("ROSSI"), "rossi");
    EXPECT_EQ(text_lower(std::string("a\xff"
                                     "B")),
              std::string("a\xff"
                          "b"));
}

}  // namespace
}  // namespace rr
