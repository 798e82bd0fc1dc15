#include "cli/channel_commands.h"

#include <ostream>
#include <stdexcept>

#include "base/text.h"
#include "channels/bookings.h"
#include "channels/documented.h"
#include "channels/tokens.h"
#include "cli/guest_commands.h"
#include "cli/options.h"
#include "cli/period_commands.h"
#include "files/file_import.h"
#include "files/ical_import.h"
#include "model/settings.h"
#include "store/store.h"

namespace rr {

namespace {

constexpr const char* IMPORT_USAGE =
    "import csv FILE [--property NOME] [--platform NOME] [--date-order dmy|mdy|ymd] "
    "[--number-format it|en] "
    "[--encoding utf-8|windows-1252|utf-16le|utf-16be] [--column CAMPO=COLONNA]... | import ical "
    "FILE|URL "
    "--property "
    "NOME | import guests FILE | import alloggiati-tables FILE...";

int usage_error(std::ostream& err, const std::string& message) {
    err << message << "\nUso: rorora-rovorez " << IMPORT_USAGE << "\n";
    return EXIT_USAGE;
}

int finish(std::ostream& out, std::ostream& err, bool ok, const std::string& text) {
    if (!ok) {
        err << text << "\n";
        return 1;
    }
    out << text << "\n";
    out.flush();
    if (!out) throw OutputError();
    return 0;
}

// `import csv FILE` and its choices; anything not given is guessed from the
// file, as the window's preview does.
int run_import_csv(Store& s, const std::vector<std::string>& args, std::ostream& out,
                   std::ostream& err) {
    std::string file, property;
    bool has_file = false, has_property = false;
    std::optional<std::string> platform;
    std::optional<DateOrder> order;
    std::optional<NumberForm> form;
    std::optional<TextEncoding> encoding;
    std::vector<std::pair<CsvField, std::string>> columns;
    // "Valore non valido per NAME: V (choices)", or nothing when ok holds.
    auto check = [](const char* name, const std::string& v, bool ok, const char* choices) {
        if (ok) return std::string();
        return std::string("Valore non valido per ") + name + ": " + v + " (" + choices + ")";
    };
    const std::string fault = read_cli_options(
        args, 1,
        {{"--property",
          [&](const std::string& v) {
              property = v;
              has_property = true;
              return std::string();
          }},
         {"--platform",
          [&](const std::string& v) {
              if (!trim(v).empty()) platform = trim(v);
              return check("--platform", v, !trim(v).empty(), "un nome, per esempio Airbnb");
          }},
         {"--date-order",
          [&](const std::string& v) {
              order = date_order_of_key(v);
              return check("--date-order", v, order.has_value(), "dmy, mdy, ymd");
          }},
         {"--number-format",
          [&](const std::string& v) {
              form = number_form_of_key(v);
              return check("--number-format", v, form.has_value(), "it, en");
          }},
         {"--encoding",
          [&](const std::string& v) {
              encoding = text_encoding_of_key(v);
              return check("--encoding", v, encoding.has_value(),
                           "utf-8, windows-1252, utf-16le, utf-16be");
          }},
         {"--column",
          [&](const std::string& v) {
              std::size_t eq = v.find('=');
              std::optional<CsvField> field =
                  eq == std::string::npos ? std::nullopt : csv_field_of_key(v.substr(0, eq));
              if (field) columns.emplace_back(*field, v.substr(eq + 1));
              return check("--column", v, field.has_value(),
                           "CAMPO=COLONNA, CAMPO uno di apartment, id, checkin, checkout, guest, "
                           "platform, gross, status");
          }}},
        {.plain = [&](const std::string& a) {
            if (has_file) return "Uso errato di import csv: argomento in più " + a;
            file = a;
            has_file = true;
            return std::string();
        }});
    if (!fault.empty()) return usage_error(err, fault);
    if (!has_file) return usage_error(err, "Uso errato di import csv: indica il file");
    // --property is the apartment of every row: no column gives it then.
    for (const auto& c : columns)
        if (has_property && c.first == CsvField::apartment)
            return usage_error(err, "--property e --column apartment=... si escludono");
    // --platform likewise is the platform of every row.
    for (const auto& c : columns)
        if (platform && c.first == CsvField::platform)
            return usage_error(err, "--platform e --column platform=... si escludono");
    if (has_property) {
        PropMap map = props(s).map;
        if (auto unknown = unknown_property(map, property))
            return finish(out, err, false, *unknown);
        if (!prop_id(map, property))
            return finish(out, err, false, "Immobile non trovato: " + property + ".");
    }
    CsvPlan plan;
    try {
        plan = csv_plan_file(file, encoding);
    } catch (const std::exception& e) {
        return finish(out, err, false, e.what());
    }
    for (const auto& [field, header] : columns)
        if (!csv_set_column(plan, field, header))
            return finish(out, err, false, "Colonna non trovata nel file: " + header + ".");
    if (has_property) {
        plan.of(CsvField::apartment).clear();
        plan.property = property;
    }
    if (platform) {
        plan.of(CsvField::platform).clear();
        plan.platform = *platform;
    }
    if (order) {
        plan.date_order = *order;
        plan.date_order_chosen = true;
    }
    if (form) {
        plan.number_form = *form;
        plan.number_form_chosen = true;
    }
    csv_reguess(plan);
    FileImportResult r = channel_import_csv(s, file, plan);
    return finish(out, err, r.ok, r.notice.text);
}

int run_import(Store& s, const std::vector<std::string>& args, std::ostream& out,
               std::ostream& err) {
    if (args.empty()) return usage_error(err, "Indica il tipo di file: csv o ical");
    const std::string& kind = args[0];
    if (kind == "csv") return run_import_csv(s, args, out, err);
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (kind == "guests") return run_import_guests(s, rest, out, err);
    if (kind == "alloggiati-tables") return run_import_alloggiati_tables(s, rest, out, err);
    if (kind == "ical") {
        std::string file, property;
        bool has_file = false, has_property = false;
        const std::string fault = read_cli_options(args, 1,
                                                   {{"--property",
                                                     [&](const std::string& v) {
                                                         property = v;
                                                         has_property = true;
                                                         return std::string();
                                                     }}},
                                                   {.plain = [&](const std::string& a) {
                                                       if (has_file)
                                                           return "Argomento in più: " + a;
                                                       file = a;
                                                       has_file = true;
                                                       return std::string();
                                                   }});
        if (!fault.empty()) return usage_error(err, fault);
        if (!has_file) return usage_error(err, "Indica il file iCal");
        if (!has_property) return usage_error(err, "Indica l'immobile con --property NOME");
        // With no apartment at all the import itself says to create one.
        if (PropMap map = props(s).map; !map.empty())
            if (auto unknown = unknown_property(map, property))
                return finish(out, err, false, *unknown);
        // An address is read once, not saved as a feed.
        const bool address = ical_is_address(file);
        FileImportResult r = address ? ical_import_address(s, file, property)
                                     : channel_import_ical(s, file, property);
        return finish(out, err, r.ok, r.notice.text);
    }
    return usage_error(err, "Tipo di file sconosciuto: " + kind);
}

}  // namespace

int run_ical_sync(Store& s, std::ostream& out, std::ostream& err) {
    IcalSyncOutcome o = ical_sync_feeds(s);
    if (o.read == 0 && o.ok) return finish(out, err, true, ICAL_NO_FEEDS);
    std::string done;
    for (const std::string& t : o.done) done += (done.empty() ? "" : "\n") + t;
    for (const std::string& t : o.failed) err << t << "\n";
    if (!done.empty()) {
        out << done << "\n";
        out.flush();
        if (!out) throw OutputError();
    }
    return o.ok ? 0 : 1;
}

Subcommand import_command() { return Subcommand{"import", IMPORT_USAGE, run_import}; }

namespace {

constexpr const char* DIAGNOSTICS_USAGE = "diagnostics channel PROVIDER";

int unknown_provider(std::ostream& err, const std::string& provider, const char* usage) {
    err << "Provider sconosciuto: " << provider
        << " (Smoobu, Beds24, Guesty, Hostaway, Octorate)\nUso: rorora-rovorez " << usage << "\n";
    return EXIT_USAGE;
}

}  // namespace

int run_channel_sync(Store& s, const std::string& provider, std::ostream& out, std::ostream& err,
                     const CredentialVault& vault) {
    std::optional<std::string> name = channel_provider_name(provider);
    if (!name) return unknown_provider(err, provider, "sync channel PROVIDER");
    ChannelConnection c = channel_connection(channel_stored_fields(s, *name, vault));
    SourceOutcome r = channel_sync_connection(s, c, false);
    // The property import's failure does not stop the run: it is told first.
    for (std::size_t i = 0; i + 1 < r.notices.size(); ++i) err << r.notices[i].text << "\n";
    std::string last = r.notices.empty() ? std::string() : r.notices.back().text;
    return finish(out, err, r.completed, last);
}

int run_channel_diagnostics(Store& s, const std::string& provider, std::ostream& out,
                            std::ostream& err, const CredentialVault& vault) {
    std::optional<std::string> name = channel_provider_name(provider);
    if (!name) return unknown_provider(err, provider, DIAGNOSTICS_USAGE);
    ChannelConnection c = channel_connection(channel_stored_fields(s, *name, vault));
    std::vector<EndpointProbe> probes;
    try {
        // The kept token first; one obtained here is kept, as a run keeps it.
        channel_load_token(s, c, vault);
        std::atomic<bool> never{false};
        try {
            probes = channel_probe_documented(c, channel_window(), never);
        } catch (...) {
            channel_keep_token(s, c, vault);
            throw;
        }
        channel_keep_token(s, c, vault);
    } catch (const std::exception& e) {
        return finish(out, err, false, channel_redact(store_error_text(e), c));
    }
    return finish(out, err, true, json_indented(probes_json(probes)));
}

Subcommand diagnostics_command() {
    return Subcommand{"diagnostics", DIAGNOSTICS_USAGE,
                      [](Store& store, const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err) {
                          if (args.size() == 2 && args[0] == "channel")
                              return run_channel_diagnostics(store, args[1], out, err);
                          err << (args.empty()           ? std::string("Servizio mancante")
                                  : args[0] != "channel" ? "Servizio sconosciuto: " + args[0]
                                  : args.size() == 1     ? std::string("Provider mancante")
                                                         : "Argomento in più: " + args[2])
                              << "\nUso: rorora-rovorez " << DIAGNOSTICS_USAGE << "\n";
                          return EXIT_USAGE;
                      }};
}

}  // namespace rr
