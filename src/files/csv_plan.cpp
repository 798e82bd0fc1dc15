#include "files/csv_plan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "base/dates.h"
#include "base/numbers.h"
#include "base/text.h"
#include "files/csv_headers.h"
#include "sources/source.h"

namespace rr {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A header cell as the names are compared: blanks and no-break spaces
// around dropped (Booking.com's French list writes "Arrivée" with one
// after it), lower case.
std::string header_key(std::string_view h) {
    constexpr std::string_view NBSP = "\xC2\xA0";
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    for (;;) {
        if (h.starts_with(NBSP)) {
            h.remove_prefix(NBSP.size());
        } else if (h.ends_with(NBSP)) {
            h.remove_suffix(NBSP.size());
        } else if (!h.empty() && blank(h.front())) {
            h.remove_prefix(1);
        } else if (!h.empty() && blank(h.back())) {
            h.remove_suffix(1);
        } else {
            return text_lower(h);
        }
    }
}

// The names each field is known by beside the platforms' exports
// (files/csv_headers.h), lower case, tried first in this order: those
// the import has always read and those of Italian management programs'
// exports ("Cliente", "Codice", "Subtotale", "Adulti", "Notti").
const std::initializer_list<std::string_view>& own_names(CsvField f) {
    static const std::initializer_list<std::string_view> names[CSV_FIELDS] = {
        {"immobile", "property", "appartamento", "struttura", "alloggio", "annuncio",
         "listing name", "property name"},
        {"id", "booking_id", "codice", "codice prenotazione", "numero prenotazione",
         "reservation id", "booking number", "reservation number"},
        {"checkin", "check-in", "arrivo", "check in", "data arrivo", "data di arrivo", "arrival"},
        {"checkout", "check-out", "partenza", "check out", "data partenza", "data di partenza",
         "departure"},
        {"ospite", "guest", "cliente", "nome ospite"},
        {"piattaforma", "platform", "canale", "channel", "portale"},
        {"lordo", "gross", "importo", "subtotale", "totale", "total", "prezzo"},
        {"status", "stato", "reservation status", "booking status", "stato prenotazione"},
        {"adulti", "numero adulti"},
        {"bambini", "numero bambini"},
        {"neonati"},
        {"persone", "numero ospiti", "ospiti"},
        {"età bambini", "eta bambini"},
        {"notti", "numero notti"},
        {"tipo"},
    };
    return names[static_cast<std::size_t>(f)];
}

// Every name of the field: the program's own, then the exports' in table
// order.
std::vector<std::string_view> known_names(CsvField f) {
    std::vector<std::string_view> out(own_names(f).begin(), own_names(f).end());
    for (const CsvExportHeader& h : csv_export_headers())
        if (h.field == f) out.push_back(h.name);
    return out;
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

const std::string* first_cell(const CsvPlan& plan, CsvField f, const std::vector<std::string>& row,
                              bool blank_is_empty) {
    for (std::size_t col : plan.of(f)) {
        if (col >= row.size()) continue;
        const std::string& v = row[col];
        if (blank_is_empty ? !trim(v).empty() : !v.empty()) return &v;
    }
    return nullptr;
}

// A count of the file: a whole number of at most six digits, blanks
// around; nothing for an empty or unreadable cell.
std::optional<std::int64_t> count_of(std::string_view text) {
    std::string t = trim(text);
    if (t.empty() || t.size() > 6) return std::nullopt;
    std::int64_t n = 0;
    for (char c : t) {
        if (!is_digit(c)) return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::optional<std::int64_t> count_cell(const CsvPlan& plan, CsvField f,
                                       const std::vector<std::string>& row) {
    const std::string* v = first_cell(plan, f, row, true);
    return v ? count_of(*v) : std::nullopt;
}

// "5, 8", "5;8", "5 8": the ages the cell lists, unreadable parts left out.
std::vector<std::int64_t> ages_of(std::string_view text) {
    std::vector<std::int64_t> out;
    std::string part;
    auto flush = [&] {
        if (std::optional<std::int64_t> n = count_of(part); n && *n < 150) out.push_back(*n);
        part.clear();
    };
    for (char c : text) {
        if (c == ',' || c == ';' || c == '/' || c == ' ')
            flush();
        else
            part.push_back(c);
    }
    flush();
    return out;
}

}  // namespace

const char* csv_field_key(CsvField f) {
    static constexpr const char* keys[] = {
        "apartment", "id",       "checkin", "checkout", "guest", "platform", "gross", "status",
        "adults",    "children", "infants", "persons",  "ages",  "nights",   "type"};
    return keys[static_cast<std::size_t>(f)];
}

std::optional<CsvField> csv_field_of_key(std::string_view key) {
    for (CsvField f : CSV_FIELD_LIST)
        if (key == csv_field_key(f)) return f;
    return std::nullopt;
}

const char* csv_field_label(CsvField f) {
    static constexpr const char* labels[] = {"Immobile",    "Codice",      "Check-in", "Check-out",
                                             "Ospite",      "Piattaforma", "Lordo",    "Stato",
                                             "Adulti",      "Bambini",     "Neonati",  "Persone",
                                             "Età bambini", "Notti",       "Tipo riga"};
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
    static constexpr const char* keys[] = {"utf-8", "windows-1252", "utf-16le", "utf-16be"};
    return keys[static_cast<std::size_t>(e)];
}

std::optional<TextEncoding> text_encoding_of_key(std::string_view key) {
    for (TextEncoding e : TEXT_ENCODINGS)
        if (ascii_lower(key) == text_encoding_key(e)) return e;
    return std::nullopt;
}

const char* text_encoding_label(TextEncoding e) {
    static constexpr const char* labels[] = {"UTF-8", "Windows-1252", "UTF-16 LE", "UTF-16 BE"};
    return labels[static_cast<std::size_t>(e)];
}

// A table, not iconv: glibc's WINDOWS-1252 refuses the five undefined bytes
// (EILSEQ), which would need this same special case around a descriptor.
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
    return source_date_text(std::string(value));
}

double csv_amount(std::string_view text, NumberForm form) {
    AmountReading r = read_amount(text, form);
    return r.value ? *r.value : num(text);
}

bool csv_is_cancelled(std::string_view status) {
    const std::string s = ascii_lower(status);
    return source_status_cancelled(status) || s.find("annul") != std::string::npos ||
           s.find("storn") != std::string::npos;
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
    for (const std::string& h : header) lower.push_back(header_key(h));
    std::array<std::vector<std::size_t>, CSV_FIELDS> out;
    for (CsvField f : CSV_FIELD_LIST) {
        auto& cols = out[static_cast<std::size_t>(f)];
        for (std::string_view name : known_names(f)) {
            for (std::size_t i = lower.size(); i-- > 0;) {
                if (lower[i] != name) continue;
                if (std::find(cols.begin(), cols.end(), i) == cols.end()) cols.push_back(i);
                break;
            }
        }
    }
    return out;
}

std::string csv_guess_platform(const std::vector<std::string>& header) {
    std::vector<std::string> lower;
    lower.reserve(header.size());
    for (const std::string& h : header) lower.push_back(header_key(h));
    auto has = [&](std::string_view name) {
        return std::find(lower.begin(), lower.end(), name) != lower.end();
    };
    for (const char* platform : {"Airbnb", "Booking.com"}) {
        std::array<bool, CSV_FIELDS> found{};
        for (const CsvExportHeader& h : csv_export_headers())
            if (std::string_view(h.platform) == platform && has(h.name))
                found[static_cast<std::size_t>(h.field)] = true;
        if (!found[static_cast<std::size_t>(CsvField::id)]) continue;
        if (std::count(found.begin(), found.end(), true) >= 4) return platform;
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
    std::string wanted = header_key(header);
    auto& cols = plan.of(field);
    if (wanted.empty()) {
        cols.clear();
        return true;
    }
    for (std::size_t i = plan.header.size(); i-- > 0;) {
        if (header_key(plan.header[i]) != wanted) continue;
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
    b.adults = count_cell(plan, CsvField::adults, row);
    b.children = count_cell(plan, CsvField::children, row);
    b.infants = count_cell(plan, CsvField::infants, row);
    b.persons = count_cell(plan, CsvField::persons, row);
    if (const std::string* v = first_cell(plan, CsvField::ages, row, true))
        b.children_ages = ages_of(*v);
    b.nights = count_cell(plan, CsvField::nights, row);
    if (const std::string* v = first_cell(plan, CsvField::kind, row, true)) b.kind = trim(*v);
    // The earnings exports give the start and the nights, not the end.
    if (b.checkout.empty() && b.nights && *b.nights > 0)
        if (std::optional<Date> in = parse_date(b.checkin))
            b.checkout = iso_date(date_of_serial(in->serial() + *b.nights));
    return b;
}

}  // namespace rr
