#include "files/guest_import.h"

#include <zip.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "base/text.h"
#include "files/csv_plan.h"
#include "files/file_import.h"
#include "model/guest_form.h"
#include "model/guests.h"
#include "store/store.h"

namespace rr {

namespace fs = std::filesystem;

namespace {

std::string file_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("Impossibile leggere il file " + file.filename().string());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Bytes as UTF-8 text without a byte-order mark: UTF-8 when they all are,
// else Windows-1252, as the spreadsheets are read.
std::string as_text(std::string bytes) {
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    if (utf8_invalid_at(bytes) != std::string::npos) bytes = windows1252_to_utf8(bytes);
    return bytes;
}

std::string file_text(const fs::path& file) { return as_text(file_bytes(file)); }

bool is_zip(std::string_view bytes) {
    return bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4);
}

// The files of a zip archive, by name, in archive order (folders left out).
std::vector<std::pair<std::string, std::string>> zip_entries(const std::string& bytes,
                                                             const std::string& name) {
    const std::runtime_error unreadable(name + ": archivio zip non leggibile.");
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!src) throw unreadable;
    zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!z) {
        zip_source_free(src);
        throw unreadable;
    }
    std::vector<std::pair<std::string, std::string>> out;
    bool ok = true;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; ok && i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !st.name) {
            ok = false;
            break;
        }
        const std::string entry = st.name;
        if (!entry.empty() && entry.back() == '/') continue;
        // The tables are small; a huge entry is no table of the portal.
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > (64u << 20)) {
            ok = false;
            break;
        }
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (!f) {
            ok = false;
            break;
        }
        std::string data(static_cast<std::size_t>(st.size), '\0');
        const zip_int64_t got = zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) {
            ok = false;
            break;
        }
        out.emplace_back(fs::path(entry).filename().string(), std::move(data));
    }
    zip_discard(z);
    if (!ok) throw unreadable;
    return out;
}

std::vector<std::string> split_fields(std::string_view line) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                cur += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == ';' && !quoted) {
            out.push_back(trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(trim(cur));
    return out;
}

struct TableRows {
    AlloggiatiTable table;
    std::vector<std::vector<std::string>> rows;  // code, name[, province, ends]
    std::int64_t suppressed = 0;
};

TableRows read_table(const std::string& name, const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    std::vector<std::size_t> numbers;
    std::istringstream in(text);
    std::string line;
    for (std::size_t n = 1; std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (trim(line).empty()) continue;
        auto f = split_fields(line);
        // The header line, when the file has one.
        if (lines.empty() && numbers.empty() && ascii_lower(f[0]) == "codice") {
            numbers.push_back(0);
            continue;
        }
        lines.push_back(std::move(f));
        numbers.push_back(n);
    }
    if (!numbers.empty() && numbers.front() == 0) numbers.erase(numbers.begin());
    if (lines.empty()) throw std::runtime_error(name + ": nessuna riga da importare.");
    TableRows t{AlloggiatiTable::places, {}, 0};
    const std::size_t width = lines.front().size();
    if (width >= 3)
        t.table = AlloggiatiTable::places;
    else if (width == 2 && lines.front()[0].size() == 5)
        t.table = AlloggiatiTable::document_types;
    else if (width == 2 && lines.front()[0].size() == 2)
        t.table = AlloggiatiTable::guest_types;
    else
        throw std::runtime_error(name + ": non è una tabella di Alloggiati Web.");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto& f = lines[i];
        const std::string where = name + ", riga " + std::to_string(numbers[i]) + ": ";
        if (f.size() < 2 || f[0].empty() || f[1].empty())
            throw std::runtime_error(where + "mancano il codice o la descrizione.");
        if (t.table == AlloggiatiTable::places) {
            if (f.size() < 3 || f[2].empty())
                throw std::runtime_error(where + "manca la provincia.");
            std::string ends;
            if (f.size() > 3 && !f[3].empty()) {
                auto d = parse_date(f[3]);
                if (!d) throw std::runtime_error(where + "DataFineVal non valida.");
                ends = iso_date(*d);
                ++t.suppressed;
            }
            t.rows.push_back({f[0], f[1], f[2], ends});
        } else {
            const std::size_t len = t.table == AlloggiatiTable::document_types ? 5 : 2;
            if (f.size() != 2 || f[0].size() != len)
                throw std::runtime_error(where + "codice di lunghezza diversa dalle altre righe.");
            t.rows.push_back({f[0], f[1]});
        }
    }
    return t;
}

}  // namespace

CodeTableImport import_alloggiati_tables(Store& s, const std::vector<fs::path>& files) {
    CodeTableImport o;
    std::vector<TableRows> read;
    try {
        for (const fs::path& f : files) {
            std::string bytes = file_bytes(f);
            if (is_zip(bytes)) {
                for (auto& [entry, data] : zip_entries(bytes, f.filename().string()))
                    read.push_back(
                        read_table(f.filename().string() + ", " + entry, as_text(std::move(data))));
            } else {
                read.push_back(read_table(f.filename().string(), as_text(std::move(bytes))));
            }
        }
    } catch (const std::exception& e) {
        o.error = e.what();
        return o;
    }
    try {
        for (const TableRows& t : read) {
            const std::string table = alloggiati_table_name(t.table);
            s.transaction([&] {
                s.run("DELETE FROM " + table);
                std::vector<Params> rows;
                rows.reserve(t.rows.size());
                for (const auto& r : t.rows) rows.emplace_back(r.begin(), r.end());
                const std::string insert =
                    t.table == AlloggiatiTable::places
                        ? "INSERT OR REPLACE INTO alloggiati_places (code, name, province, ends) "
                          "VALUES (?, ?, ?, ?)"
                        : "INSERT OR REPLACE INTO " + table + " (code, name) VALUES (?, ?)";
                for (const Params& p : rows) s.run(insert, p);
                s.run(
                    "INSERT INTO alloggiati_imports (table_name, imported_at, rows) VALUES (?, ?, "
                    "?) "
                    "ON CONFLICT(table_name) DO UPDATE SET imported_at = excluded.imported_at, "
                    "rows = excluded.rows",
                    {table, now_iso(), static_cast<long long>(t.rows.size())});
            });
            std::string line = std::string(alloggiati_table_label(t.table)) + ": " +
                               grouped_count(static_cast<std::int64_t>(t.rows.size()));
            if (t.table == AlloggiatiTable::places)
                line += " (di cui " + grouped_count(t.suppressed) + " soppressi)";
            o.lines.push_back(line);
        }
    } catch (const std::exception& e) {
        o.error = import_failure_text(e);
        return o;
    }
    o.ok = true;
    return o;
}

const std::vector<std::string>& guest_file_headers() {
    static const std::vector<std::string> h = [] {
        std::vector<std::string> out = {"Prenotazione"};
        for (GuestField f :
             {GuestField::role, GuestField::surname, GuestField::first_name, GuestField::sex,
              GuestField::birth_date, GuestField::birth_comune, GuestField::birth_province,
              GuestField::birth_state, GuestField::citizenship, GuestField::document_type,
              GuestField::document_number, GuestField::document_place, GuestField::residence_state,
              GuestField::residence_comune})
            out.push_back(guest_field_label(f));
        return out;
    }();
    return h;
}

namespace {

constexpr const char* REASON_BOOKING = "prenotazione non trovata";
constexpr const char* REASON_ROLE = "ruolo non valido";
constexpr const char* REASON_SEX = "sesso non valido";
constexpr const char* REASON_DATE = "data di nascita non valida";
constexpr const char* REASON_PLACE = "luogo o documento non trovato";
constexpr const char* REASON_AMBIGUOUS = "luogo ambiguo";
constexpr const char* REASON_CHECK = "scheda incompleta o non valida";
constexpr const char* REASON_OTHERS = "altre righe della stessa prenotazione rifiutate";
constexpr std::size_t MAX_DETAILS = 20;

struct RowFailure {
    const char* reason;
    std::string detail;
};

std::optional<std::string> iso_birth(const std::string& v) {
    const std::string t = trim(v);
    auto d = parse_date(t);
    if (!d) return std::nullopt;
    return iso_date(*d);
}

}  // namespace

std::string GuestImport::text() const {
    if (!error.empty()) return error;
    std::string t = "Ospiti importati: " + std::to_string(guests) +
                    " (prenotazioni: " + std::to_string(bookings) + ")";
    std::int64_t total = 0;
    for (const auto& [reason, n] : refused) total += n;
    if (total > 0) {
        t += "\nRighe rifiutate: " + std::to_string(total);
        for (const auto& [reason, n] : refused) t += "\n- " + reason + ": " + std::to_string(n);
        for (const std::string& d : details) t += "\n" + d;
    }
    return t;
}

GuestImport import_guests(Store& s, const fs::path& file) {
    GuestImport o;
    CsvTable table;
    try {
        table = csv_read(file_text(file));
    } catch (const std::exception& e) {
        o.error = import_failure_text(e);
        return o;
    }
    const auto& names = guest_file_headers();
    std::vector<std::optional<std::size_t>> col(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t c = 0; c < table.header.size(); ++c)
            if (folded_name(table.header[c]) == folded_name(names[i])) col[i] = c;
    for (std::size_t i = 0; i + 2 < names.size(); ++i)
        if (!col[i]) {
            o.error = "Colonna mancante nel file: " + names[i] + ".";
            return o;
        }
    const AlloggiatiCodes codes = AlloggiatiCodes::load(s);
    if (codes.empty()) {
        o.error =
            "Tabelle Alloggiati non importate: usa \"Importa tabelle Alloggiati\" in "
            "Impostazioni.";
        return o;
    }
    auto cell = [&](const std::vector<std::string>& row, std::size_t i) -> std::string {
        if (!col[i] || *col[i] >= row.size()) return {};
        return trim(row[*col[i]]);
    };
    std::vector<std::pair<std::size_t, std::string>> details;
    auto note = [&](std::size_t line, const RowFailure& f) {
        ++o.refused[f.reason];
        details.emplace_back(line, "Riga " + std::to_string(line) + ": " + f.detail);
    };

    struct Pending {
        std::int64_t booking;
        std::optional<Date> arrival;
        std::vector<Guest> guests;
        std::vector<std::size_t> lines;
        std::vector<std::pair<std::size_t, RowFailure>> failures;
    };
    std::vector<Pending> pending;
    std::map<std::int64_t, std::size_t> by_booking;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const auto& row = table.rows[r];
        const std::size_t line = r + 2;
        const std::string key = cell(row, 0);
        std::optional<std::int64_t> booking;
        std::optional<Date> arrival;
        {
            std::vector<Row> found;
            bool numeric = !key.empty() && key.find_first_not_of("0123456789") == std::string::npos;
            if (numeric && key.size() < 18)
                found = s.all("SELECT id, checkin FROM bookings WHERE id = ?",
                              {static_cast<long long>(std::stoll(key))});
            if (found.empty() && !key.empty())
                found =
                    s.all("SELECT id, checkin FROM bookings WHERE trim(external_id) = ?", {key});
            if (found.size() != 1) {
                note(line, {REASON_BOOKING, found.empty() ? "prenotazione non trovata."
                                                          : "più prenotazioni con quel codice."});
                continue;
            }
            booking = found[0]["id"].as_int();
            arrival = parse_date(trim(found[0]["checkin"].text()));
        }
        auto [it, fresh] = by_booking.emplace(*booking, pending.size());
        if (fresh) pending.push_back({*booking, arrival, {}, {}, {}});
        Pending& p = pending[it->second];
        p.lines.push_back(line);
        std::optional<RowFailure> failure;
        Guest g;
        if (auto role = guest_role_of(cell(row, 1)))
            g.role = *role;
        else
            failure = RowFailure{REASON_ROLE, "Ruolo non valido."};
        const std::string sex = ascii_lower(cell(row, 4));
        if (sex == "m" || sex == "1")
            g.sex = 1;
        else if (sex == "f" || sex == "2")
            g.sex = 2;
        else if (!failure && !sex.empty())
            failure = RowFailure{REASON_SEX, "Sesso non valido (M/F o 1/2)."};
        g.surname = cell(row, 2);
        g.first_name = cell(row, 3);
        if (!cell(row, 5).empty()) {
            if (auto d = iso_birth(cell(row, 5)))
                g.birth_date = *d;
            else if (!failure)
                failure = RowFailure{REASON_DATE, "Data di nascita non valida."};
        }
        auto place = [&](std::size_t i, const std::string& province, PlaceKind kind, GuestField f) {
            PlaceLookup l = find_place(codes, cell(row, i), province, kind, f);
            if (!l.code && !failure)
                failure = RowFailure{l.ambiguous ? REASON_AMBIGUOUS : REASON_PLACE, l.problem};
            return l.code.value_or("");
        };
        g.birth_comune = place(6, cell(row, 7), PlaceKind::comune, GuestField::birth_comune);
        g.birth_province = cell(row, 7);
        if (!g.birth_comune.empty())
            if (const AlloggiatiPlace* c = codes.place(g.birth_comune))
                g.birth_province = c->province;
        g.birth_state = place(8, "", PlaceKind::state, GuestField::birth_state);
        // A comune of birth alone says Italy.
        if (g.birth_state.empty() && !g.birth_comune.empty()) g.birth_state = ITALY_STATE_CODE;
        g.citizenship = place(9, "", PlaceKind::state, GuestField::citizenship);
        if (!cell(row, 10).empty()) {
            if (auto t = codes.document_type_of(cell(row, 10)))
                g.document_type = *t;
            else if (!failure)
                failure = RowFailure{REASON_PLACE, "Tipo documento non presente nelle tabelle."};
        }
        g.document_number = cell(row, 11);
        g.document_place = place(12, "", PlaceKind::any, GuestField::document_place);
        g.residence_state = place(13, "", PlaceKind::state, GuestField::residence_state);
        g.residence_comune = place(14, "", PlaceKind::comune, GuestField::residence_comune);
        g.position = static_cast<std::int64_t>(p.guests.size() + 1);
        p.guests.push_back(std::move(g));
        if (failure) p.failures.emplace_back(line, *failure);
    }
    for (Pending& p : pending) {
        if (p.failures.empty())
            if (auto problem = check_guests(p.guests, p.arrival, codes))
                p.failures.emplace_back(
                    p.lines[static_cast<std::size_t>(problem->position - 1)],
                    RowFailure{REASON_CHECK, "Prenotazione " + std::to_string(p.booking) +
                                                 ", ospite " + std::to_string(problem->position) +
                                                 ": " + problem->reason});
        if (!p.failures.empty()) {
            // The booking's other rows go with it.
            std::vector<std::size_t> told;
            for (const auto& [line, f] : p.failures) {
                note(line, f);
                told.push_back(line);
            }
            for (std::size_t line : p.lines)
                if (std::find(told.begin(), told.end(), line) == told.end())
                    ++o.refused[REASON_OTHERS];
            continue;
        }
        try {
            save_guests(s, p.booking, p.guests);
        } catch (const std::exception& e) {
            o.error = import_failure_text(e);
            break;
        }
        o.guests += static_cast<std::int64_t>(p.guests.size());
        ++o.bookings;
    }
    std::sort(details.begin(), details.end());
    for (std::size_t i = 0; i < details.size() && i < MAX_DETAILS; ++i)
        o.details.push_back(details[i].second);
    o.ok = o.bookings > 0;
    if (!o.error.empty() && o.bookings > 0) o.error.clear();
    return o;
}

}  // namespace rr
