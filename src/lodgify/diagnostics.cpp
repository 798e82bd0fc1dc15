#include "lodgify/diagnostics.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "base/files.h"
#include "base/sys_errors.h"
#include "base/text.h"
#include "lodgify/documented.h"
#include "lodgify/properties.h"
#include "lodgify/sync.h"
#include "store/lodgify_tables.h"
#include "store/schema.h"
#include "store/store.h"

namespace rr {

namespace fs = std::filesystem;

namespace {

const char* const SECRET_WORDS[] = {"email",   "phone",   "telephone", "mobile",
                                    "address", "api_key", "apikey",    "token"};

bool secret_key(const std::string& key) {
    std::string low = text_lower(key);
    for (const char* w : SECRET_WORDS)
        if (low.find(w) != std::string::npos) return true;
    return false;
}

struct Range {
    const char* name;
    std::string from, to;  // empty: no dates
};

struct Style {
    const char* name;
    const char* from;  // nullptr: no date parameters
    const char* to;
};
constexpr Style STYLES[] = {{"start_end", "start_date", "end_date"},
                            {"arrival", "arrival_from", "arrival_to"},
                            {"from_to", "from", "to"},
                            {"stay", "stay_from", "stay_to"},
                            {"created", "created_from", "created_to"},
                            {"none", nullptr, nullptr}};

std::string day(const Date& today, std::int64_t offset) {
    return iso_date(add_days(today, offset));
}

// "2025-03-01 14:05:09" to "20250301_140509".
std::string folder_stamp(const std::string& log_time) {
    std::string out;
    for (char c : log_time) {
        if (c == ' ')
            out += '_';
        else if (c != '-' && c != ':')
            out += c;
    }
    return out;
}

// Text mode: the platform's line ends. The key never reaches a file.
void write_text(const fs::path& file, const std::string& text, const std::string& key) {
    try {
        write_file_atomically(file, lodgify_redact(text, key));  // 0600: answers name guests
    } catch (const WriteError&) {
        throw SourceError("Impossibile scrivere il file " + file.string());
    }
}

void write_json(const fs::path& file, const Json& data, const std::string& key) {
    write_text(file, json_indented(lodgify_redact(data)), key);
}

std::string join(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

}  // namespace

Json lodgify_redact(const Json& data) {
    if (data.is_object()) {
        Json out = Json::object();
        for (auto it = data.begin(); it != data.end(); ++it)
            out[it.key()] = secret_key(it.key()) ? Json(REDACTED) : lodgify_redact(it.value());
        return out;
    }
    if (data.is_array()) {
        Json out = Json::array();
        for (const Json& v : data) out.push_back(lodgify_redact(v));
        return out;
    }
    return data;
}

fs::path lodgify_home_folder() {
    for (const char* var : {"HOME", "USERPROFILE"}) {
        const char* v = std::getenv(var);
        if (v && *v) return fs::path(v);
    }
    throw SourceError("Cartella home dell'utente non trovata");
}

fs::path lodgify_diagnostic_folder(const fs::path& home, const std::string& stamp) {
    fs::path folder = home / "Desktop" / (DIAG_FOLDER_PREFIX + stamp);
    const std::error_code ec = make_private_dirs(folder);
    if (ec || !fs::is_directory(folder))
        throw SourceError("Impossibile creare la cartella " + folder.string() + ": " +
                          (ec ? system_error_text(ec) : std::string("non è una cartella")));
    return folder;
}

fs::path lodgify_diagnostic_folder() {
    return lodgify_diagnostic_folder(lodgify_home_folder(), folder_stamp(now_log()));
}

std::string DiagnosticProbe::file_name() const {
    std::string safe = endpoint;
    while (!safe.empty() && safe.front() == '/') safe.erase(safe.begin());
    while (!safe.empty() && safe.back() == '/') safe.pop_back();
    std::replace(safe.begin(), safe.end(), '/', '_');
    return safe + "__" + range + "__" + style + ".json";
}

std::string DiagnosticProbe::description() const {
    return endpoint + " | " + range + " | " + style;
}

std::vector<DiagnosticProbe> lodgify_diagnostic_probes(const Date& today) {
    const std::string ahead = day(today, 730);
    const Range ranges[] = {{"storico_10_anni", day(today, -3650), ahead},
                            {"storico_completo", "2000-01-01", ahead},
                            {"solo_passate", "2000-01-01", day(today, -1)},
                            {"senza_date", "", ""}};
    std::vector<DiagnosticProbe> out;
    for (const std::string& path : lodgify_booking_paths()) {
        for (const Range& r : ranges) {
            for (const Style& st : STYLES) {
                bool dated = !r.from.empty();
                if (!dated && st.from) continue;
                DiagnosticProbe p{path, r.name, st.name, {{"limit", PAGE_SIZE}, {"offset", 0}}};
                if (st.from) {
                    p.params.emplace_back(st.from, r.from);
                    p.params.emplace_back(st.to, r.to);
                }
                out.push_back(std::move(p));
            }
        }
    }
    return out;
}

DiagnosticsRun lodgify_run_diagnostics(const LodgifyFields& f, const fs::path& home,
                                       std::atomic<bool>& cancel, const ProbeProgress& progress) {
    DiagnosticsRun run;
    LodgifyConnection c = lodgify_connection(f);
    c.abort = &cancel;  // "Annulla" also stops the probe under way
    const std::string& key = c.key;
    try {
        std::string now = now_log();
        run.folder = lodgify_diagnostic_folder(home, folder_stamp(now));
        std::string base = trim(f.base);
        std::vector<std::string> report = {
            "Varnolt Rorora Rovorez 2.3 - Diagnostica Lodgify", "Data: " + now,
            "Base API: " + (base.empty() ? LODGIFY_BASE_URL : base), ""};
        if (cancel.load()) throw LodgifyCancelled();
        EndpointAnswer props = lodgify_try_endpoints(c, lodgify_property_paths(),
                                                     {{"limit", PAGE_SIZE}, {"offset", 0}});
        write_json(run.folder / DIAG_PROPERTIES, props.data, key);
        report.push_back("Endpoint proprietà: " + props.path);
        report.push_back("Immobili rilevati: " + std::to_string(lodgify_items(props.data).size()));

        // What the documented lists answer, as the synchronisation asks them.
        std::vector<EndpointProbe> documented =
            lodgify_probe_documented(c, lodgify_sync_window(f), cancel);
        write_text(run.folder / DIAG_DOCUMENTED, json_indented(probes_json(documented)), key);
        report.push_back("");
        report.push_back("Endpoint documentati:");
        for (const EndpointProbe& p : documented) report.push_back(" - " + probe_line(p));
        report.push_back("");

        std::vector<DiagnosticProbe> probes = lodgify_diagnostic_probes();
        long best_count = -1;
        Json best;
        std::string best_description;
        int n = 0;
        for (const DiagnosticProbe& p : probes) {
            if (cancel.load()) throw LodgifyCancelled();
            if (progress) progress(++n, static_cast<int>(probes.size()), p);
            try {
                Json data = lodgify_request(c, p.endpoint, p.params, DIAG_TIMEOUT);
                long count = static_cast<long>(lodgify_items(data).size());
                write_json(run.folder / p.file_name(), data, key);
                report.push_back("OK " + p.description() + ": " + std::to_string(count) +
                                 " elementi");
                if (count > best_count) {
                    best_count = count;
                    best = std::move(data);
                    best_description = p.description();
                }
            } catch (const std::exception& e) {
                report.push_back("ERRORE " + p.description() + ": " + e.what());
            }
        }
        if (best_count >= 0) {
            write_json(run.folder / DIAG_BEST, best, key);
            report.push_back("");
            report.push_back("Migliore risposta: " + best_description);
            report.push_back("Numero elementi migliore risposta: " + std::to_string(best_count));
            Json items = lodgify_items(best);
            if (!items.empty() && items.front().is_object()) {
                std::vector<std::string> keys;
                for (auto it = items.front().begin(); it != items.front().end(); ++it)
                    keys.push_back(it.key());
                std::sort(keys.begin(), keys.end());
                report.push_back("Campi primo record:");
                for (const std::string& k : keys) report.push_back(" - " + k);
            }
        }
        write_text(run.folder / DIAG_REPORT, join(report), key);
        run.completed = true;
    } catch (const LodgifyCancelled&) {
        run.cancelled = true;
    } catch (const std::exception& e) {
        run.error = lodgify_redact(e.what(), key);
    }
    return run;
}

DiagnosticsOutcome lodgify_finish_diagnostics(Store& s, const DiagnosticsRun& run) {
    DiagnosticsOutcome out;
    out.folder = run.folder;
    if (run.cancelled) {
        out.cancelled = true;
        out.problem = CANCELLED_BY_USER;
        lodgify_log(s, "ATTENZIONE", out.problem);
        return out;
    }
    if (!run.completed) {
        out.problem = "Diagnostica API: " + run.error;
        out.notice = {Notice::Kind::error, DIAG_TITLE, run.error};
        lodgify_log(s, "ERRORE", out.problem);
        return out;
    }
    out.completed = true;
    lodgify_log(s, "OK", "Diagnostica esportata in " + run.folder.string());
    out.notice = {Notice::Kind::information, DIAG_TITLE,
                  "Diagnostica completata.\n\nCartella creata sul Desktop:\n" +
                      run.folder.string() + "\n\nComprimi la cartella in ZIP e inviamela."};
    return out;
}

DiagnosticsOutcome lodgify_export_diagnostics(Store& s, const LodgifyFields& f,
                                              const CredentialVault& vault, const fs::path& home,
                                              std::atomic<bool>& cancel,
                                              const ProbeProgress& progress) {
    DiagnosticsRun run;
    try {
        lodgify_save_config(s, f, true, vault);
    } catch (const std::exception& e) {
        run.error = lodgify_redact(store_error_text(e), trim(f.key));
        return lodgify_finish_diagnostics(s, run);
    }
    return lodgify_finish_diagnostics(s, lodgify_run_diagnostics(f, home, cancel, progress));
}

DiagnosticsOutcome lodgify_export_diagnostics(Store& s, const LodgifyFields& f,
                                              const CredentialVault& vault) {
    std::atomic<bool> never{false};
    DiagnosticsRun run;
    fs::path home;
    try {
        home = lodgify_home_folder();
    } catch (const std::exception& e) {
        run.error = e.what();
        return lodgify_finish_diagnostics(s, run);
    }
    return lodgify_export_diagnostics(s, f, vault, home, never);
}

}  // namespace rr
