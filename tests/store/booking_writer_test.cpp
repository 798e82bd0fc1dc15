#include "store/booking_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "store/bin.h"
#include "store/store.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

using test::TempDir;

// Columns of the table the writer deliberately never sets from a row.
const std::map<std::string, std::string> NOT_IN_THE_LIST = {
    // The table's own key (autoincrement); only the bin gives one back, as
    // an argument of its own.
    {"id", "autoincrement key"},
};

std::map<std::string, Value> stored(Store& s, std::int64_t id) {
    std::map<std::string, Value> out;
    auto r = s.one("SELECT * FROM bookings WHERE id = ?", {Value(static_cast<long long>(id))});
    if (!r) return out;
    for (std::size_t i = 0; i < r->size(); ++i)
        if (r->columns()[i] != "id") out[r->columns()[i]] = r->at(i);
    return out;
}

TEST(BookingWriter, WritesEveryColumnOfTheMigratedTable) {
    TempDir dir;
    Store s(dir / "rr.db");
    std::set<std::string> schema;
    for (const auto& [name, type] : s.table_info("bookings"))
        if (!NOT_IN_THE_LIST.count(name)) schema.insert(name);
    std::set<std::string> written;
    std::vector<BookingField> fields;
    for (const BookingRowColumn& c : booking_row_columns()) {
        EXPECT_TRUE(written.insert(c.name).second) << "listed twice: " << c.name;
        EXPECT_EQ(std::count(fields.begin(), fields.end(), c.field), 0)
            << "one member for two columns: " << c.name;
        fields.push_back(c.field);
        EXPECT_FALSE(NOT_IN_THE_LIST.count(c.name)) << c.name;
    }
    for (const std::string& name : schema)
        EXPECT_TRUE(written.count(name))
            << "the schema's column " << name << " is not written by the bookings' writer";
    for (const std::string& name : written)
        EXPECT_TRUE(schema.count(name)) << name << " is no column of the schema's bookings";
}

// BookingRow starts as the schema's defaults, of the same storage class:
// the writer leaves out the columns that hold them.
TEST(BookingWriter, TheRowStartsAsTheSchemaDefaults) {
    TempDir dir;
    Store s(dir / "rr.db");
    std::string names, marks;
    Params defaults;
    const BookingRow row;
    for (const BookingRowColumn& c : booking_row_columns()) {
        names += std::string(names.empty() ? "" : ", ") + c.name;
        marks += marks.empty() ? "?" : ", ?";
        defaults.push_back(row.*c.field);
    }
    s.run("INSERT INTO bookings (" + names + ") VALUES (" + marks + ")", defaults);
    const std::int64_t bound = s.last_insert_id();
    s.run("INSERT INTO bookings DEFAULT VALUES");
    const std::int64_t plain = s.last_insert_id();
    const std::int64_t mine = insert_booking_row(s, BookingRow{});
    const auto want = stored(s, plain);
    auto kind = [](const Value& x) {
        return x.is_null() ? "null" : x.is_int() ? "int" : x.is_real() ? "real" : "text";
    };
    for (std::int64_t id : {bound, mine}) {
        const auto got = stored(s, id);
        ASSERT_EQ(got.size(), want.size());
        for (const auto& [name, v] : want)
            EXPECT_TRUE(got.at(name) == v)
                << name << ": " << kind(got.at(name)) << " " << got.at(name).text()
                << " instead of " << kind(v) << " " << v.text();
    }
}

// Rows of many different column sets are each stored whole, and a refused
// insert leaves the row as it was, for the caller to tell which it was.
TEST(BookingWriter, EveryColumnSetIsStoredAndARefusedRowIsKept) {
    TempDir dir;
    Store s(dir / "rr.db");
    const auto& cols = booking_row_columns();
    s.run("INSERT INTO bookings DEFAULT VALUES");
    const auto defaults = stored(s, s.last_insert_id());
    s.run("DELETE FROM bookings");
    std::vector<std::pair<std::int64_t, std::map<std::string, Value>>> written;
    for (std::size_t i = 0; i < 80; ++i) {
        BookingRow r;
        std::map<std::string, Value> want;
        for (std::size_t k = 0; k < cols.size(); ++k) {
            const bool set = (i * 7 + k * 13) % 5 < 2 || k == i % cols.size();
            if (!set) {
                want[cols[k].name] = defaults.at(cols[k].name);
                continue;
            }
            r.*cols[k].field = "v" + std::to_string(i) + "-" + std::to_string(k);
            want[cols[k].name] = r.*cols[k].field;
        }
        r.external_source = "s";
        r.external_id = "id-" + std::to_string(i);
        want["external_source"] = r.external_source;
        want["external_id"] = r.external_id;
        written.emplace_back(insert_booking_row(s, std::move(r)), std::move(want));
    }
    for (const auto& [id, want] : written) {
        const auto got = stored(s, id);
        for (const auto& [name, v] : want)
            EXPECT_TRUE(got.at(name) == v) << id << " " << name << ": " << got.at(name).text();
    }

    BookingRow again;
    again.external_source = "s";
    again.external_id = "id-3";
    again.guest = "Ospite";
    EXPECT_THROW(insert_booking_row(s, std::move(again)), StoreError);
    EXPECT_EQ(again.external_id.text(), "id-3");
    EXPECT_EQ(again.guest.text(), "Ospite");
    EXPECT_EQ(s.one("SELECT count(*) FROM bookings")->at(0).as_int(), 80);
}

TEST(BookingWriter, ChangesAndRemovesOnlyTheMatchingRows) {
    TempDir dir;
    Store s(dir / "rr.db");
    BookingRow r;
    r.external_source = "iCal";
    r.external_id = "a";
    const std::int64_t a = insert_booking_row(s, BookingRow(r));
    r.external_id = "b";
    r.ical_feed = "feed";
    const std::int64_t b = insert_booking_row(s, BookingRow(r));
    r.external_id = "c";
    r.ical_feed = Value();
    r.manual_override = 1;
    const std::int64_t c = insert_booking_row(s, BookingRow(r));

    struct Case {
        const char* what;
        BookingMatch match;
        std::int64_t changed;
    };
    const Case cases[] = {
        {"by id", booking_with_id(Value(static_cast<long long>(b))), 1},
        {"by id, condition false",
         booking_with_id(Value(static_cast<long long>(c)), {{&BookingRow::manual_override, 0}}), 0},
        {"a null value is IS NULL", bookings_where({{&BookingRow::ical_feed, Value()}}), 2},
        {"columns only",
         bookings_where({{&BookingRow::external_source, "iCal"}, {&BookingRow::external_id, "a"}}),
         1},
        {"no such id", booking_with_id(Value(static_cast<long long>(c + 100))), 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(update_booking_rows(s, k.match, {{&BookingRow::guest, k.what}}), k.changed)
            << k.what;
    // A flag not set: null or 0.
    update_booking_rows(s, booking_with_id(Value(static_cast<long long>(a))),
                        {{&BookingRow::manual_override, Value()}});
    EXPECT_EQ(update_booking_rows(s, bookings_where({}, {&BookingRow::manual_override}),
                                  {{&BookingRow::notes, "unset"}}),
              2);
    EXPECT_EQ(stored(s, c)["notes"].text(), "");
    EXPECT_EQ(stored(s, a)["guest"].text(), "columns only");
    EXPECT_EQ(stored(s, b)["guest"].text(), "by id");
    EXPECT_EQ(stored(s, c)["guest"].text(), "a null value is IS NULL");

    // A change of no column and a removal of everything are faults.
    EXPECT_THROW(update_booking_rows(s, booking_with_id(Value(1)), {}), std::logic_error);
    EXPECT_THROW(delete_booking_rows(s, BookingMatch{}), std::logic_error);
    EXPECT_EQ(delete_booking_rows(s, bookings_where({{&BookingRow::manual_override, 1}})), 1);
    EXPECT_TRUE(stored(s, c).empty());
    EXPECT_EQ(s.one("SELECT count(*) FROM bookings")->at(0).as_int(), 2);
}

// Every column comes back from the bin as it was, each of its own storage
// class, under the booking's own id.
TEST(BookingWriter, TheBinGivesEveryColumnBack) {
    TempDir dir;
    Store s(dir / "rr.db");
    BookingRow r;
    int n = 0;
    for (const BookingRowColumn& c : booking_row_columns()) {
        ++n;
        const Value v = n % 3 == 0   ? Value(n * 1.5)
                        : n % 3 == 1 ? Value(n)
                                     : Value("t" + std::to_string(n));
        r.*c.field = v;
    }
    r.property_id = 7;
    const std::int64_t id = insert_booking_row(s, BookingRow(r));
    const auto before = stored(s, id);
    std::optional<std::int64_t> bin_id;
    s.transaction([&] {
        bin_id = BinKeeper(s, BinKind::booking).keep(Value(static_cast<long long>(id)), "x");
        delete_booking_rows(s, booking_with_id(Value(static_cast<long long>(id))));
    });
    ASSERT_TRUE(bin_id);
    ASSERT_TRUE(stored(s, id).empty());
    bin_put_back(s, BinKind::booking, *bin_id);
    const auto after = stored(s, id);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [name, v] : before) EXPECT_TRUE(after.at(name) == v) << name;
    EXPECT_EQ(s.one("SELECT count(*) FROM bin_bookings")->at(0).as_int(), 0);
}

}  // namespace
}  // namespace rr
