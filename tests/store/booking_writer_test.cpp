#include "store/booking_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

#include "base/text.h"
#include "store/bin.h"
#include "store/store.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

namespace fs = std::filesystem;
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

// A row left alone stores what an insert naming no column does: the
// members start as the schema's defaults, of the same storage class.
TEST(BookingWriter, AnEmptyRowStoresTheSchemaDefaults) {
    TempDir dir;
    Store s(dir / "rr.db");
    const std::int64_t mine = insert_booking_row(s, BookingRow{});
    s.run("INSERT INTO bookings DEFAULT VALUES");
    const std::int64_t plain = s.last_insert_id();
    ASSERT_NE(mine, plain);
    const auto a = stored(s, mine), b = stored(s, plain);
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, v] : b) {
        auto kind = [](const Value& x) {
            return x.is_null() ? "null" : x.is_int() ? "int" : x.is_real() ? "real" : "text";
        };
        const Value& got = a.at(name);
        EXPECT_TRUE(got == v) << name << ": " << kind(got) << " " << got.text() << " instead of "
                              << kind(v) << " " << v.text();
    }
}

TEST(BookingWriter, ChangesAndRemovesOnlyTheMatchingRows) {
    TempDir dir;
    Store s(dir / "rr.db");
    BookingRow r;
    r.external_source = "iCal";
    r.external_id = "a";
    const std::int64_t a = insert_booking_row(s, r);
    r.external_id = "b";
    r.ical_feed = "feed";
    const std::int64_t b = insert_booking_row(s, r);
    r.external_id = "c";
    r.ical_feed = Value();
    r.manual_override = 1;
    const std::int64_t c = insert_booking_row(s, r);

    struct Case {
        const char* what;
        BookingMatch match;
        std::int64_t changed;
    };
    const Case cases[] = {
        {"by id", booking_with_id(Value(static_cast<long long>(b))), 1},
        {"by id, condition false",
         booking_with_id(Value(static_cast<long long>(c)), {{&BookingRow::manual_override, 0}}), 0},
        {"a null value is IS NULL", {Value(), {{&BookingRow::ical_feed, Value()}}}, 2},
        {"columns only",
         {Value(), {{&BookingRow::external_source, "iCal"}, {&BookingRow::external_id, "a"}}},
         1},
        {"no such id", booking_with_id(Value(static_cast<long long>(c + 100))), 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(update_booking_rows(s, k.match, {{&BookingRow::guest, k.what}}), k.changed)
            << k.what;
    EXPECT_EQ(stored(s, a)["guest"].text(), "columns only");
    EXPECT_EQ(stored(s, b)["guest"].text(), "by id");
    EXPECT_EQ(stored(s, c)["guest"].text(), "a null value is IS NULL");

    // A change of no column and a removal of everything are faults.
    EXPECT_THROW(update_booking_rows(s, booking_with_id(Value(1)), {}), std::logic_error);
    EXPECT_THROW(delete_booking_rows(s, BookingMatch{}), std::logic_error);
    EXPECT_EQ(delete_booking_rows(s, {Value(), {{&BookingRow::manual_override, 1}}}), 1);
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
    const std::int64_t id = insert_booking_row(s, r);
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

// Any write of the table outside the one writer is a second writer.
TEST(BookingWriter, NoOtherWriteOfTheTableInTheSources) {
    const fs::path src = fs::path(RR_SOURCE_DIR) / "src";
    const fs::path writer = src / "store" / "booking_writer.cpp";
    const std::regex write_sql(
        R"(\b(INSERT(\s+OR\s+\w+)?\s+INTO|REPLACE\s+INTO|UPDATE(\s+OR\s+\w+)?|DELETE\s+FROM)\s+["'`\[]?bookings\b)",
        std::regex::icase);
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(src)) {
        if (!e.is_regular_file()) continue;
        const std::string ext = e.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        ++files;
        if (fs::equivalent(e.path(), writer)) continue;
        std::ifstream in(e.path());
        std::string line;
        for (int no = 1; std::getline(in, line); ++no)
            EXPECT_FALSE(ascii_lower(line).find("bookings") != std::string::npos &&
                         std::regex_search(line, write_sql))
                << fs::relative(e.path(), src).string() << ":" << no << ": " << line;
    }
    EXPECT_GT(files, 100);
}

}  // namespace
}  // namespace rr
