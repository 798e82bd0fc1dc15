#include "cli/export_command.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>

#include "base/names.h"
#include "cli/guest_commands.h"
#include "cli/options.h"
#include "cli/period_commands.h"
#include "model/dashboard_rows.h"
#include "model/pm_rows.h"
#include "model/report_docs.h"
#include "model/report_rows.h"
#include "model/snapshot.h"
#include "reports/csv/csv_export.h"
#include "store/store.h"

namespace rr {

namespace {

constexpr const char* USAGE =
    "export pdf|csv TIPO FILE [--property NOME] [--month Tutti|1..12] [--year ANNO] | export "
    "alloggiati --date AAAA-MM-GG FILE [--property NOME]";

const std::vector<std::string>& csv_kinds() {
    static const std::vector<std::string> kinds = {"city_tax", "pm", "report", "dashboard"};
    return kinds;
}

bool among(const std::vector<std::string>& list, const std::string& v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

int usage_error(std::ostream& err, const std::string& message) {
    err << message << "\nUso: rorora-rovorez " << USAGE << "\n"
        << "Tipi pdf: dashboard, bookings, expenses, pm, report, city_tax, owner\n"
        << "Tipi csv: city_tax, pm, report, dashboard\n";
    return EXIT_USAGE;
}

// The dashboard's fields for the options: nothing is "Totale generale", a
// year alone "Anno", a month "Mese".
DashboardFields dashboard_fields(const PeriodFilter& f) {
    DashboardFields d;
    if (f.month != ALL_MONTHS) {
        d.kind = PERIOD_MONTH;
        d.month = f.month;
    } else if (!f.year.empty()) {
        d.kind = PERIOD_YEAR;
    }
    d.year = f.year;
    return d;
}

TextTable texts(const auto& rows) {
    TextTable out;
    out.reserve(rows.size());
    for (const auto& r : rows) out.emplace_back(r.begin(), r.end());
    return out;
}

// What the kind's tab would hand over for these filter values: the rows it
// would show, drawn from the same snapshot.
ExportRequest request_for(const Snapshot& snap, const std::string& kind, const PeriodFilter& f) {
    ExportRequest r;
    r.kind = kind;
    r.filter = f;
    if (kind == "dashboard") {
        const DashboardView v = dashboard_view(snap, f.property, dashboard_fields(f));
        r.filter = PeriodFilter{f.property, v.period.month, v.period.year};
        r.label = v.label;
        r.rows = texts(v.summary);
    } else if (kind == "expenses") {
        r.rows = expense_list_rows(snap, f.property);
    } else if (kind == "pm") {
        PmTable t = pm_table(snap, f);
        r.rows = texts(t.rows);
        r.total.assign(t.total.begin(), t.total.end());
    } else if (kind == "report") {
        r.rows = texts(report_rows(snap, f));
    }
    return r;
}

std::string csv_text(const Snapshot& snap, const std::string& kind, const PeriodFilter& f) {
    if (kind == "city_tax") return city_tax_csv(snap, f).text;
    // The CSV has no totals line: a script summing its rows stays right.
    return summary_csv(kind, request_for(snap, kind, f).rows);
}

int run_export(const PdfWriter& write_pdf, Store& store, const std::vector<std::string>& args,
               std::ostream& out, std::ostream& err) {
    if (!args.empty() && args[0] == "alloggiati")
        return run_export_alloggiati(store, {args.begin() + 1, args.end()}, out, err);
    if (args.size() < 3) return usage_error(err, "Argomenti mancanti");
    const std::string& format = args[0];
    const std::string& kind = args[1];
    const std::string& file = args[2];
    if (format != "pdf" && format != "csv")
        return usage_error(err, "Formato sconosciuto: " + format);
    if (!among(format == "pdf" ? pdf_kinds() : csv_kinds(), kind))
        return usage_error(err, "Tipo sconosciuto per " + format + ": " + kind);
    if (file.empty()) return usage_error(err, "Nome del file mancante");
    if (is_option_like(file)) return usage_error(err, "Opzione sconosciuta: " + file);
    std::string error;
    const std::vector<std::string> options(args.begin() + 3, args.end());
    auto filter = parse_period_args(options, error);
    if (!filter) return usage_error(err, error);
    const bool has_property =
        std::find(options.begin(), options.end(), "--property") != options.end();
    if (kind == "owner" && !has_property)
        return usage_error(err, "Il rendiconto proprietario richiede --property");

    std::optional<Snapshot> snap;
    store.read_transaction([&] { snap = Snapshot::load(store); });
    if (auto unknown = unknown_property(snap->prop_map, filter->property)) {
        err << *unknown << "\n";
        return 1;
    }
    if (kind == "owner" && !owner_apartment(*snap, filter->property, "")) {
        err << OWNER_NEEDS_APARTMENT << "\n";
        return 1;
    }

    try {
        if (format == "pdf") {
            write_pdf(*export_doc(*snap, request_for(*snap, kind, *filter)), file);
        } else {
            write_file_atomically(std::filesystem::path(file), csv_text(*snap, kind, *filter));
        }
    } catch (const std::runtime_error& e) {
        err << cannot_write_text(file, e.what()) << "\n";
        return 1;
    }
    out << file << "\n";
    out.flush();
    return 0;
}

}  // namespace

Subcommand export_command(PdfWriter write_pdf) {
    return Subcommand{
        "export", USAGE,
        [write_pdf = std::move(write_pdf)](Store& store, const std::vector<std::string>& args,
                                           std::ostream& out, std::ostream& err) {
            return run_export(write_pdf, store, args, out, err);
        }};
}

}  // namespace rr
