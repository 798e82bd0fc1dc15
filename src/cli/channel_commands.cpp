#include "cli/channel_commands.h"

#include <ostream>
#include <stdexcept>

#include "channels/bookings.h"
#include "channels/documented.h"
#include "channels/file_import.h"
#include "channels/tokens.h"
#include "store/store.h"

namespace rr {

namespace {

constexpr const char* IMPORT_USAGE = "import csv FILE | import ical FILE --property NOME";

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
    if (!out) throw std::runtime_error("scrittura dell'uscita non riuscita");
    return 0;
}

int run_import(Store& s, const std::vector<std::string>& args, std::ostream& out,
               std::ostream& err) {
    if (args.empty()) return usage_error(err, "Indica il tipo di file: csv o ical");
    const std::string& kind = args[0];
    if (kind == "csv") {
        if (args.size() != 2) return usage_error(err, "Uso errato di import csv");
        FileImportResult r = channel_import_csv(s, args[1]);
        return finish(out, err, r.ok, r.notice.text);
    }
    if (kind == "ical") {
        std::string file, property;
        bool has_file = false, has_property = false;
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--property") {
                if (i + 1 >= args.size()) return usage_error(err, "Valore mancante per --property");
                property = args[++i];
                has_property = true;
            } else if (args[i].rfind("--", 0) == 0) {
                return usage_error(err, "Opzione sconosciuta: " + args[i]);
            } else if (!has_file) {
                file = args[i];
                has_file = true;
            } else {
                return usage_error(err, "Argomento in più: " + args[i]);
            }
        }
        if (!has_file) return usage_error(err, "Indica il file iCal");
        if (!has_property) return usage_error(err, "Indica l'immobile con --property NOME");
        FileImportResult r = channel_import_ical(s, file, property);
        return finish(out, err, r.ok, r.notice.text);
    }
    return usage_error(err, "Tipo di file sconosciuto: " + kind);
}

}  // namespace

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
    ChannelSyncResult r = channel_sync_connection(s, c, false);
    // The property import's failure does not stop the run: it is told first.
    for (std::size_t i = 0; i + 1 < r.notices.size(); ++i) err << r.notices[i].text << "\n";
    std::string last = r.notices.empty() ? std::string() : r.notices.back().text;
    return finish(out, err, r.ok, last);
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
