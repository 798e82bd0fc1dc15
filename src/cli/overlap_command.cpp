#include "cli/overlap_command.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "base/json_out.h"
#include "base/names.h"
#include "cli/options.h"
#include "cli/period_commands.h"
#include "model/overlaps.h"
#include "model/overlaps_load.h"
#include "model/snapshot.h"
#include "store/store.h"

namespace rr {

namespace {

constexpr const char* USAGE = "overlaps [--property NOME]";

// The pairs are written straight as text, in the very layout of json_text
// with an indent of 2: with tens of thousands of pairs, building a tree for
// each would cost more than finding them.
void put_text(std::string& out, std::string_view t) {
    bool plain = true;
    for (unsigned char c : t)
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
            plain = false;
            break;
        }
    if (plain) {
        out += '"';
        out += t;
        out += '"';
    } else {
        out += json_text(nlohmann::ordered_json(std::string(t)), -1);
    }
}

void put_field(std::string& out, std::string_view pad, std::string_view key) {
    out += pad;
    out += '"';
    out += key;
    out += "\": ";
}

// An amount as json_text writes it: the shortest text that reads back the
// same, with ".0" when it has no decimals. Outside the range where that text
// is plain decimals the library writes it.
void put_number(std::string& out, double v) {
    const double mag = std::fabs(v);
    if (std::isfinite(v) && (mag == 0 || (mag >= 1e-4 && mag < 1e15))) {
        char buf[64];
        auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        if (res.ec == std::errc()) {
            const std::string_view t(buf, static_cast<std::size_t>(res.ptr - buf));
            out += t;
            if (t.find('.') == std::string_view::npos) out += ".0";
            return;
        }
    }
    out += json_text(nlohmann::ordered_json(v), -1);
}

// Each booking's fixed layout joined into a few pieces: one append each.
void put_booking(std::string& out, std::string_view key, const OverlapStays& st,
                 const OverlapStay& b, bool last) {
    out += "    \"";
    out += key;
    out += "\": {\n      \"id\": ";
    char id[24];
    out.append(id, static_cast<std::size_t>(std::to_chars(id, id + sizeof id, b.id).ptr - id));
    using T = OverlapStays::Text;
    constexpr std::pair<std::string_view, T> texts[] = {{",\n      \"guest\": ", T::guest},
                                                        {",\n      \"platform\": ", T::platform},
                                                        {",\n      \"source\": ", T::source},
                                                        {",\n      \"checkin\": ", T::checkin},
                                                        {",\n      \"checkout\": ", T::checkout}};
    for (const auto& [lead, text] : texts) {
        out += lead;
        put_text(out, st.text(b, text));
    }
    out += ",\n      \"gross\": ";
    put_number(out, b.gross);
    out += last ? "\n    }\n" : "\n    },\n";
}

void put_pair(std::string& out, const OverlapStays& st, const OverlapStayPair& p) {
    out += "  {\n";
    put_field(out, "    ", "property");
    put_text(out, p.first->imm ? std::string_view(*p.first->imm) : std::string_view());
    out += ",\n";
    put_field(out, "    ", "kind");
    put_text(out, overlap_kind_code(p.kind));
    out += ",\n";
    put_field(out, "    ", "nights");
    out += std::to_string(p.nights);
    out += ",\n";
    put_booking(out, "first", st, *p.first, false);
    put_booking(out, "second", st, *p.second, true);
    out += "  }";
}

int run(Store& store, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string property = ALL;
    const std::string problem =
        read_cli_options(args, 0, {{"--property", [&](const std::string& v) {
                                        property = v;
                                        return std::string();
                                    }}});
    if (!problem.empty()) {
        err << problem << "\nUso: rorora-rovorez " << USAGE << "\n";
        return EXIT_USAGE;
    }
    const OverlapStays st = load_overlap_stays(store);
    if (auto unknown = unknown_property(st.heads.prop_map, property)) {
        err << *unknown << "\n";
        return 1;
    }
    // Every pair, written as it is found: no list of them is kept. Past
    // OVERLAPS_SHOWN they are only counted, so that the output stays within
    // what a reader can use.
    std::string text = "[";
    bool any = false;
    std::int64_t pairs = 0;
    visit_overlaps(st, prop_id(st.heads.prop_map, property), [&](const OverlapStayPair& p) {
        if (p.checked) return true;
        if (++pairs > OVERLAPS_SHOWN) return true;
        text += any ? ",\n" : "\n";
        any = true;
        put_pair(text, st, p);
        if (text.size() > (1 << 16)) {
            out << text;
            text.clear();
        }
        return true;
    });
    text += any ? "\n]" : "]";
    out << text << "\n";
    out.flush();
    if (!out) throw OutputError();
    if (pairs > OVERLAPS_SHOWN) err << overlaps_cut_text(pairs) << "\n";
    return 0;
}

}  // namespace

std::string overlaps_cut_text(std::int64_t pairs) {
    // Thousands with a point, as the Italian texts write them.
    auto grouped = [](std::int64_t n) {
        std::string d = std::to_string(n), out;
        for (std::size_t i = 0; i < d.size(); ++i) {
            if (i > 0 && (d.size() - i) % 3 == 0) out += '.';
            out += d[i];
        }
        return out;
    };
    return "Coppie: " + grouped(pairs) + ", mostrate le prime " + grouped(OVERLAPS_SHOWN) + ".";
}

Subcommand overlaps_command() { return Subcommand{"overlaps", USAGE, run}; }

}  // namespace rr
