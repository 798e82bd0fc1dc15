#include "store/booking_writer.h"

#include <cstdint>
#include <stdexcept>
#include <unordered_map>

#include "store/store.h"

namespace rr {

namespace {

using B = BookingRow;

// The condition of m, its values appended to params.
std::string where_of(const BookingMatch& m, Params& params) {
    std::string sql;
    auto add = [&](const char* name, const Value& v) {
        sql += sql.empty() ? " WHERE " : " AND ";
        sql += name;
        if (v.is_null()) {
            sql += " IS NULL";
            return;
        }
        sql += " = ?";
        params.push_back(v);
    };
    if (!m.id.is_null()) add("id", m.id);
    for (const auto& [field, v] : m.also) add(booking_row_column(field), v);
    for (BookingField field : m.unset) {
        sql += sql.empty() ? " WHERE " : " AND ";
        sql += std::string("coalesce(") + booking_row_column(field) + ", 0) = 0";
    }
    return sql;
}

// The insert of the columns in mask (bit i: column i), under an id of its
// own when with_id; the columns left out take the schema's defaults.
std::string insert_sql(std::uint64_t mask, bool with_id) {
    std::string names = with_id ? "id" : "", marks = with_id ? "?" : "";
    const auto& cols = booking_row_columns();
    for (std::size_t i = 0; i < cols.size(); ++i) {
        if (!(mask >> i & 1)) continue;
        if (!names.empty()) {
            names += ", ";
            marks += ", ";
        }
        names += cols[i].name;
        marks += "?";
    }
    if (names.empty()) return "INSERT INTO bookings DEFAULT VALUES";
    return "INSERT INTO bookings (" + names + ") VALUES (" + marks + ")";
}

// Inserts r naming only the columns whose values differ from the schema's
// defaults (BookingRow starts as them), its values moved, not copied, into
// a list kept for the thread's next insert: an import inserts hundreds of
// thousands of rows, and the statements of the few column sets a run uses
// are prepared once. A failed insert leaves r as it was.
void run_insert(Store& s, const Value* id, BookingRow& r) {
    static const BookingRow defaults;
    const auto& cols = booking_row_columns();
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (!(r.*cols[i].field == defaults.*cols[i].field)) mask |= std::uint64_t{1} << i;
    thread_local std::unordered_map<std::uint64_t, std::string> statements[2];
    auto& texts = statements[id ? 1 : 0];
    // Sets beyond the usual few name every column: the statements kept stay few.
    constexpr std::size_t KEPT_SETS = 32;
    if (texts.size() >= KEPT_SETS && !texts.count(mask))
        mask = (std::uint64_t{1} << cols.size()) - 1;
    auto it = texts.find(mask);
    if (it == texts.end()) it = texts.emplace(mask, insert_sql(mask, id != nullptr)).first;
    thread_local Params p;
    p.clear();
    if (id) p.push_back(*id);
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (mask >> i & 1) p.push_back(std::move(r.*cols[i].field));
    try {
        s.run(it->second, p);
    } catch (...) {
        std::size_t k = id ? 1 : 0;
        for (std::size_t i = 0; i < cols.size(); ++i)
            if (mask >> i & 1) r.*cols[i].field = std::move(p[k++]);
        p.clear();
        throw;
    }
    p.clear();
}

}  // namespace

const std::vector<BookingRowColumn>& booking_row_columns() {
    static const std::vector<BookingRowColumn> columns = {
        {"property_id", &B::property_id},
        {"platform", &B::platform},
        {"guest", &B::guest},
        {"checkin", &B::checkin},
        {"checkout", &B::checkout},
        {"gross", &B::gross},
        {"clean_income", &B::clean_income},
        {"platform_pct", &B::platform_pct},
        {"pm_pct", &B::pm_pct},
        {"cedolare_pct", &B::cedolare_pct},
        {"manual_platform", &B::manual_platform},
        {"manual_pm", &B::manual_pm},
        {"clean_cost", &B::clean_cost},
        {"extra", &B::extra},
        {"notes", &B::notes},
        {"created", &B::created},
        {"city_tax", &B::city_tax},
        {"guests", &B::guests},
        {"external_id", &B::external_id},
        {"external_source", &B::external_source},
        {"external_property_id", &B::external_property_id},
        {"external_status", &B::external_status},
        {"last_synced_at", &B::last_synced_at},
        {"manual_override", &B::manual_override},
        {"adults_taxable", &B::adults_taxable},
        {"minors_taxable", &B::minors_taxable},
        {"minors_exempt", &B::minors_exempt},
        {"other_exempt", &B::other_exempt},
        {"ical_feed", &B::ical_feed},
        {"city_tax_collected_by", &B::city_tax_collected_by},
        {"stay_code", &B::stay_code},
        {"currency", &B::currency},
        {"rent_collected_by", &B::rent_collected_by},
    };
    // One bit a column in an insert's set of columns.
    if (columns.size() >= 64) throw std::logic_error("bookings: more columns than an insert's set");
    return columns;
}

const char* booking_row_column(BookingField f) {
    for (const BookingRowColumn& c : booking_row_columns())
        if (c.field == f) return c.name;
    throw std::logic_error("bookings: field without a column");
}

BookingRow booking_row_of(const Row& r) {
    BookingRow out;
    for (const BookingRowColumn& c : booking_row_columns())
        if (r.has(c.name)) out.*c.field = r.get(c.name);
    return out;
}

std::int64_t insert_booking_row(Store& s, BookingRow&& r) {
    run_insert(s, nullptr, r);
    return s.last_insert_id();
}

void insert_booking_row_as(Store& s, const Value& id, BookingRow&& r) { run_insert(s, &id, r); }

std::int64_t update_booking_rows(Store& s, const BookingMatch& m, const BookingSet& set) {
    if (set.empty()) throw std::logic_error("bookings: a change of no column");
    std::string sql = "UPDATE bookings SET ";
    Params params;
    params.reserve(set.size() + m.also.size() + 1);
    for (std::size_t i = 0; i < set.size(); ++i) {
        if (i) sql += ", ";
        sql += booking_row_column(set[i].first);
        sql += " = ?";
        params.push_back(set[i].second);
    }
    sql += where_of(m, params);
    s.run(sql, params);
    return s.changes();
}

BookingSet booking_set(const BookingRow& r, const std::vector<BookingField>& fields) {
    BookingSet out;
    out.reserve(fields.size());
    for (BookingField f : fields) out.emplace_back(f, r.*f);
    return out;
}

std::int64_t delete_booking_rows(Store& s, const BookingMatch& m) {
    Params params;
    const std::string where = where_of(m, params);
    // A removal of every booking is never meant.
    if (where.empty()) throw std::logic_error("bookings: a removal without a condition");
    s.run("DELETE FROM bookings" + where, params);
    return s.changes();
}

}  // namespace rr
