#include "channels/csv_plan.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "base/dates.h"
#include "base/numbers.h"
#include "base/text.h"
#include "channels/bookings.h"

namespace rr {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// The names each field is known by, lower case, in the order they are
// tried. The first ones are those the import has always read. The export
// names come from the platforms' own files: Airbnb's reservations export
// ("Confirmation code", "Status", "Guest name", "Start date", "End date",
// "Listing", "Earnings") and its transaction history ("Amount", "Gross
// earnings"); Booking.com's extranet reservations list ("Book number",
// "Booked by", "Guest name(s)", "Check-in", "Check-out", "Status", "Price"
// as "450 EUR", "Unit type"); Italian management exports ("Cliente",
// "Codice", "Subtotale").
const std::initializer_list<std::string_view>& known_names(CsvField f) {
    static const std::initializer_list<std::string_view> names[CSV_FIELDS] = {
        {"immobile", "property", "appartamento", "listing", "unit type", "struttura", "alloggio",
         "annuncio", "listing name", "property name"},
        {"id", "booking_id", "confirmation code", "book number", "codice", "codice prenotazione",
         "codice di conferma", "numero prenotazione", "reservation id", "booking number",
         "reservation number"},
        {"checkin", "check-in", "arrivo", "start date", "check in", "data arrivo", "data di arrivo",
         "arrival"},
        {"checkout", "check-out", "partenza", "end date", "check out", "data partenza",
         "data di partenza", "departure"},
        {"ospite", "guest", "guest name", "guest name(s)", "cliente", "nome ospite", "booked by"},
        {"piattaforma", "platform", "canale", "channel", "portale"},
        {"lordo", "gross", "importo", "gross earnings", "earnings", "amount", "price", "subtotale",
         "totale", "total", "prezzo"},
        {"status", "stato", "reservation status", "booking status", "stato prenotazione"},
    };
    return names[static_cast<std::size_t>(f)];
}

// The exports a file with no platform column is recognised as, by the
// names of the columns above: the first one, the export's identifier, must
// be there and all the others but one (a column renamed or left out by a
// later version of the export).
struct ExportShape {
    const char* platform;
    std::initializer_list<std::string_view> names;  // lower case
};
const std::initializer_list<ExportShape>& export_shapes() {
    static const std::initializer_list<ExportShape> shapes = {
        {"Airbnb", {"confirmation code", "listing", "start date", "end date", "earnings"}},
        {"Booking.com", {"book number", "guest name(s)", "unit type", "price"}},
    };
    return shapes;
}

// A date's three numbers and their lengths.
struct DateParts {
    int a = 0, b = 0, c = 0;
    std::size_t la = 0, lb = 0, lc = 0;
};

std::optional<DateParts> date_parts(std::string_view value) {
    std::string t = trim(value);
    std::size_t i = 0;
    auto number = [&](int& out, std::size_t& len) {
        std::size_t start = i;
        out = 0;
        while (i < t.size() && is_digit(t[i]) && i - start < 5) out = out * 10 + (t[i++] - '0');
        len = i - start;
        return len > 0;
    };
    DateParts p;
    if (!number(p.a, p.la) || i >= t.size()) return std::nullopt;
    char sep = t[i];
    if (sep != '/' && sep != '-' && sep != '.') return std::nullopt;
    ++i;
    if (!number(p.b, p.lb) || i >= t.size() || t[i] != sep) return std::nullopt;
    ++i;
    if (!number(p.c, p.lc)) return std::nullopt;
    if (i < t.size() && t[i] != ' ' && t[i] != 'T') return std::nullopt;
    auto year_or_short = [](std::size_t len) { return len == 1 || len == 2 || len == 4; };
    if (!year_or_short(p.la) || p.lb > 2 || !year_or_short(p.lc)) return std::nullopt;
    if (p.la == 4 && p.lc == 4) return std::nullopt;
    return p;
}

std::string iso_of(int y, int m, int d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    if (!parse_date(std::string_view(buf))) return "";
    return buf;
}

// An amount reduced to its sign, digits and separators.
struct BareAmount {
    bool negative = false;
    std::string body;  // digits, "," and "."
};

std::optional<BareAmount> bare_amount(std::string_view text) {
    std::string s;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view rest = text.substr(i);
        bool skipped = false;
        // €, £, ¥, no-break space, thin space, narrow no-break space
        for (std::string_view mark :
             {"\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5", "\xC2\xA0", "\xE2\x80\x89", "\xE2\x80\xAF"}) {
            if (rest.starts_with(mark)) {
                i += mark.size() - 1;
                skipped = true;
                break;
            }
        }
        if (skipped) continue;
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '$') continue;
        s.push_back(c);
    }
    BareAmount out;
    std::string_view v(s);
    auto sign = [&] {
        if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
            out.negative = v.front() == '-';
            v.remove_prefix(1);
            return true;
        }
        return false;
    };
    auto code_at_start = [&] {
        if (v.size() > 3 && is_upper(v[0]) && is_upper(v[1]) && is_upper(v[2]) && !is_letter(v[3]))
            v.remove_prefix(3);
    };
    bool signed_first = sign();
    code_at_start();
    if (!signed_first) sign();
    if (v.size() > 3 && is_upper(v[v.size() - 1]) && is_upper(v[v.size() - 2]) &&
        is_upper(v[v.size() - 3]) && !is_letter(v[v.size() - 4]))
        v.remove_suffix(3);
    if (v.empty() || !is_digit(v.front()) || !is_digit(v.back())) return std::nullopt;
    for (char c : v)
        if (!is_digit(c) && c != ',' && c != '.') return std::nullopt;
    out.body = std::string(v);
    return out;
}

// Digits grouped by sep in threes after a first group of one to three that
// does not start with 0; the digits alone, or nothing.
std::optional<std::string> ungroup(std::string_view s, char sep) {
    if (s.find(sep) == std::string_view::npos) {
        for (char c : s)
            if (!is_digit(c)) return std::nullopt;
        return std::string(s);
    }
    std::string digits;
    std::size_t group = 0, groups = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == sep) {
            if (groups == 0 ? (group == 0 || group > 3) : group != 3) return std::nullopt;
            ++groups;
            group = 0;
            continue;
        }
        if (!is_digit(s[i])) return std::nullopt;
        if (group == 0 && groups == 0 && s[i] == '0') return std::nullopt;
        digits.push_back(s[i]);
        ++group;
    }
    return digits;
}

// How one amount reads: its value, and which form it shows (nothing when it
// fits both).
struct AmountReading {
    std::optional<double> value;
    std::optional<NumberForm> shows;
};

AmountReading read_amount(std::string_view text, NumberForm form) {
    AmountReading r;
    std::optional<BareAmount> bare = bare_amount(text);
    if (!bare) return r;
    const std::string& b = bare->body;
    std::size_t dots = 0, commas = 0;
    for (char c : b) {
        dots += c == '.';
        commas += c == ',';
    }
    std::string whole, frac;
    auto split_at = [&](std::size_t at, char group) -> bool {
        std::optional<std::string> w = ungroup(std::string_view(b).substr(0, at), group);
        if (!w) return false;
        whole = *w;
        frac = b.substr(at + 1);
        return true;
    };
    if (dots > 0 && commas > 0) {
        std::size_t last = b.find_last_of(".,");
        char dec = b[last];
        char group = dec == ',' ? '.' : ',';
        if ((dec == ',' ? commas : dots) != 1 || b.find(group, last) != std::string::npos ||
            !split_at(last, group))
            return r;
        r.shows = dec == ',' ? NumberForm::it : NumberForm::en;
    } else if (dots + commas > 1) {
        char group = dots > 0 ? '.' : ',';
        std::optional<std::string> w = ungroup(b, group);
        if (!w) return r;
        whole = *w;
        r.shows = group == '.' ? NumberForm::it : NumberForm::en;
    } else if (dots + commas == 1) {
        std::size_t at = b.find_first_of(".,");
        char c = b[at];
        bool three_after = b.size() - at - 1 == 3;
        bool groupable = three_after && at <= 3 && b[0] != '0';
        char form_group = form == NumberForm::it ? '.' : ',';
        if (groupable && c == form_group) {
            whole = b.substr(0, at) + b.substr(at + 1);
        } else {
            whole = b.substr(0, at);
            frac = b.substr(at + 1);
        }
        if (!groupable) r.shows = c == ',' ? NumberForm::it : NumberForm::en;
    } else {
        whole = b;
    }
    std::string number = whole + (frac.empty() ? "" : "." + frac);
    double v = 0;
    auto res = std::from_chars(number.data(), number.data() + number.size(), v);
    if (res.ec != std::errc() || res.ptr != number.data() + number.size()) return r;
    // Past the bound no figure could hold it: no value, not 0.
    if (!std::isfinite(v) || std::fabs(v) > NUM_LIMIT) return r;
    r.value = bare->negative ? -v : v;
    return r;
}

const std::string* first_cell(const CsvPlan& plan, CsvField f, const std::vector<std::string>& row,
                              bool blank_is_empty) {
    for (std::size_t col : plan.of(f)) {
        if (col >= row.size()) continue;
        const std::string& v = row[col];
        if (blank_is_empty ? !trim(v).empty() : !v.empty()) return &v;
    }
    return nullptr;
}

}  // namespace

const char* csv_field_key(CsvField f) {
    static constexpr const char* keys[] = {"apartment", "id",       "checkin", "checkout",
                                           "guest",     "platform", "gross",   "status"};
    return keys[static_cast<std::size_t>(f)];
}

std::optional<CsvField> csv_field_of_key(std::string_view key) {
    for (CsvField f : CSV_FIELD_LIST)
        if (key == csv_field_key(f)) return f;
    return std::nullopt;
}

const char* csv_field_label(CsvField f) {
    static constexpr const char* labels[] = {"Immobile", "Codice",      "Check-in", "Check-out",
                                             "Ospite",   "Piattaforma", "Lordo",    "Stato"};
    return labels[static_cast<std::size_t>(f)];
}

const char* date_order_key(DateOrder o) {
    static constexpr const char* keys[] = {"dmy", "mdy", "ymd"};
    return keys[static_cast<std::size_t>(o)];
}

std::optional<DateOrder> date_order_of_key(std::string_view key) {
    for (DateOrder o : DATE_ORDERS)
        if (key == date_order_key(o)) return o;
    return std::nullopt;
}

const char* date_order_label(DateOrder o) {
    static constexpr const char* labels[] = {"giorno/mese/anno", "mese/giorno/anno",
                                             "anno-mese-giorno"};
    return labels[static_cast<std::size_t>(o)];
}

const char* number_form_key(NumberForm f) { return f == NumberForm::it ? "it" : "en"; }

std::optional<NumberForm> number_form_of_key(std::string_view key) {
    for (NumberForm f : NUMBER_FORMS)
        if (key == number_form_key(f)) return f;
    return std::nullopt;
}

const char* number_form_label(NumberForm f) {
    return f == NumberForm::it ? "1.234,50 (italiano)" : "1,234.50 (inglese)";
}

const char* text_encoding_key(TextEncoding e) {
    return e == TextEncoding::utf8 ? "utf-8" : "windows-1252";
}

std::optional<TextEncoding> text_encoding_of_key(std::string_view key) {
    for (TextEncoding e : TEXT_ENCODINGS)
        if (ascii_lower(key) == text_encoding_key(e)) return e;
    return std::nullopt;
}

const char* text_encoding_label(TextEncoding e) {
    return e == TextEncoding::utf8 ? "UTF-8" : "Windows-1252";
}

std::string windows1252_to_utf8(std::string_view bytes) {
    static constexpr char16_t HIGH[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out.push_back(ch);
            continue;
        }
        char32_t cp = b < 0xA0 ? HIGH[b - 0x80] : b;
        if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        }
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return out;
}

std::string csv_date(std::string_view value, DateOrder order) {
    if (std::optional<DateParts> p = date_parts(value)) {
        std::string iso;
        if (p->la == 4) {
            iso = iso_of(p->a, p->b, p->c);
        } else if (order == DateOrder::ymd && p->lc != 4) {
            if (p->la == 2) iso = iso_of(2000 + p->a, p->b, p->c);
        } else if (p->lc == 4 || p->lc == 2) {
            int year = p->lc == 2 ? 2000 + p->c : p->c;
            iso = order == DateOrder::mdy ? iso_of(year, p->a, p->b) : iso_of(year, p->b, p->a);
        }
        if (!iso.empty()) return iso;
    }
    return channel_date(Json(std::string(value)));
}

double csv_amount(std::string_view text, NumberForm form) {
    AmountReading r = read_amount(text, form);
    return r.value ? *r.value : num(text);
}

bool csv_is_cancelled(std::string_view status) {
    return channel_is_cancelled(status) || ascii_lower(status).find("annull") != std::string::npos;
}

void CsvColumnEvidence::add(std::string_view value) {
    if (std::optional<DateParts> p = date_parts(value)) {
        if (p->la == 4) {
            ++year_first;
        } else {
            ++year_last;
            if (p->a > 12 && p->b <= 12) ++day_first;
            if (p->b > 12 && p->a <= 12) ++month_first;
        }
        return;
    }
    if (std::optional<NumberForm> shows = read_amount(value, NumberForm::it).shows)
        ++(*shows == NumberForm::it ? italian : english);
}

std::array<std::vector<std::size_t>, CSV_FIELDS> csv_guess_columns(
    const std::vector<std::string>& header) {
    std::vector<std::string> lower;
    lower.reserve(header.size());
    for (const std::string& h : header) lower.push_back(text_lower(trim(h)));
    std::array<std::vector<std::size_t>, CSV_FIELDS> out;
    for (CsvField f : CSV_FIELD_LIST) {
        auto& cols = out[static_cast<std::size_t>(f)];
        for (std::string_view name : known_names(f)) {
            for (std::size_t i = lower.size(); i-- > 0;) {
                if (lower[i] != name) continue;
                cols.push_back(i);
                break;
            }
        }
    }
    return out;
}

std::string csv_guess_platform(const std::vector<std::string>& header) {
    std::vector<std::string> lower;
    lower.reserve(header.size());
    for (const std::string& h : header) lower.push_back(text_lower(trim(h)));
    auto has = [&](std::string_view name) {
        for (const std::string& l : lower)
            if (l == name) return true;
        return false;
    };
    for (const ExportShape& shape : export_shapes()) {
        if (!has(*shape.names.begin())) continue;
        std::size_t missing = 0;
        for (std::string_view name : shape.names) missing += has(name) ? 0 : 1;
        if (missing <= 1) return shape.platform;
    }
    return CSV_PLATFORM;
}

DateOrder csv_guess_date_order(const CsvPlan& plan) {
    CsvColumnEvidence sum;
    for (CsvField f : {CsvField::checkin, CsvField::checkout}) {
        for (std::size_t col : plan.of(f)) {
            if (col >= plan.evidence.size()) continue;
            const CsvColumnEvidence& e = plan.evidence[col];
            sum.day_first += e.day_first;
            sum.month_first += e.month_first;
            sum.year_first += e.year_first;
            sum.year_last += e.year_last;
        }
    }
    if (sum.month_first > 0 && sum.day_first == 0) return DateOrder::mdy;
    if (sum.day_first > 0) return DateOrder::dmy;
    if (sum.year_first > 0 && sum.year_last == 0) return DateOrder::ymd;
    return DateOrder::dmy;
}

NumberForm csv_guess_number_form(const CsvPlan& plan) {
    std::int64_t it = 0, en = 0;
    for (std::size_t col : plan.of(CsvField::gross)) {
        if (col >= plan.evidence.size()) continue;
        it += plan.evidence[col].italian;
        en += plan.evidence[col].english;
    }
    return en > it ? NumberForm::en : NumberForm::it;
}

void csv_reguess(CsvPlan& plan) {
    if (!plan.date_order_chosen) plan.date_order = csv_guess_date_order(plan);
    if (!plan.number_form_chosen) plan.number_form = csv_guess_number_form(plan);
}

bool csv_set_column(CsvPlan& plan, CsvField field, std::string_view header) {
    std::string wanted = text_lower(trim(header));
    auto& cols = plan.of(field);
    if (wanted.empty()) {
        cols.clear();
        return true;
    }
    for (std::size_t i = plan.header.size(); i-- > 0;) {
        if (text_lower(trim(plan.header[i])) != wanted) continue;
        cols = {i};
        return true;
    }
    return false;
}

CsvBooking csv_row(const CsvPlan& plan, const std::vector<std::string>& row) {
    CsvBooking b;
    if (plan.of(CsvField::apartment).empty()) {
        b.apartment = plan.property;
    } else if (const std::string* v = first_cell(plan, CsvField::apartment, row, false)) {
        b.apartment = *v;
    }
    // An identifier of blanks would make the booking look entered by hand.
    if (const std::string* v = first_cell(plan, CsvField::id, row, true)) b.id = *v;
    if (const std::string* v = first_cell(plan, CsvField::checkin, row, false))
        b.checkin = csv_date(*v, plan.date_order);
    if (const std::string* v = first_cell(plan, CsvField::checkout, row, false))
        b.checkout = csv_date(*v, plan.date_order);
    if (const std::string* v = first_cell(plan, CsvField::guest, row, false)) b.guest = *v;
    if (plan.of(CsvField::platform).empty()) {
        std::string chosen = trim(plan.platform);
        if (!chosen.empty()) b.platform = std::move(chosen);
    } else if (const std::string* v = first_cell(plan, CsvField::platform, row, false)) {
        b.platform = *v;
    }
    if (!plan.of(CsvField::gross).empty()) b.amount = CsvBooking::Amount::empty;
    if (const std::string* v = first_cell(plan, CsvField::gross, row, true)) {
        if (const AmountReading r = read_amount(*v, plan.number_form); r.value) {
            b.gross = *r.value;
            b.amount = CsvBooking::Amount::read;
        } else {
            b.amount = CsvBooking::Amount::unreadable;
        }
    }
    if (const std::string* v = first_cell(plan, CsvField::status, row, false)) b.status = *v;
    return b;
}

}  // namespace rr
