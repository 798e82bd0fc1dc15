#include "ui/exports/exports.h"

#include <exception>
#include <filesystem>
#include <optional>

#include "base/names.h"
#include "reports/csv/csv_export.h"
#include "reports/pdf/pdf_report.h"
#include "store/store.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/tab_context.h"
#include "ui/widgets/widgets.h"

namespace rr {

namespace {

std::filesystem::path fs_path(const QString& p) {
    return std::filesystem::path(p.toStdU16String());
}

// Runs one export; a failure of the data or of the file shows its error box
// under title instead of leaving the window.
template <class F>
void guarded(QWidget* parent, const QString& title, F f) {
    try {
        f();
    } catch (const std::exception& e) {
        dialogs::error(parent, title, q(store_error_text(e)));
    }
}

}  // namespace

QString save_pdf_dialog(QWidget* parent, const QString& default_name) {
    return dialogs::save_file(parent, q(PDF_EXPORT_TITLE), default_name,
                              QStringLiteral("Documento PDF (*.pdf)"));
}

void export_pdf_report(TabContext& ctx, QWidget* parent, const ExportRequest& asked) {
    const QString title = q(PDF_EXPORT_TITLE);
    ExportRequest r = asked;
    if (r.kind == "owner") {
        // Every apartment chosen: which one, before a file name is asked.
        std::shared_ptr<const Snapshot> snap = ctx.current();
        if (!owner_apartment(*snap, r.filter.property, r.fallback_property)) {
            QStringList names;
            for (const std::string& n : owner_statement_choices(*snap)) names << q(n);
            if (names.isEmpty()) {
                dialogs::warning(parent, q(OWNER_STATEMENT_TITLE), q(OWNER_NEEDS_APARTMENT));
                return;
            }
            const int i = dialogs::choose(parent, q(OWNER_STATEMENT_TITLE),
                                          q(OWNER_WHICH_APARTMENT), names, 0);
            if (i < 0) return;
            r.fallback_property = u(names[i]);
            r.filter.property.clear();
        }
    }
    const QString path = save_pdf_dialog(parent, q(pdf_file_name(r.kind)));
    if (path.isEmpty()) return;
    guarded(parent, title, [&] {
        const std::optional<ReportDoc> doc = export_doc(*ctx.current(), r);
        if (!doc) {
            dialogs::warning(parent, q(OWNER_STATEMENT_TITLE), q(OWNER_NEEDS_APARTMENT));
            return;
        }
        try {
            write_pdf(*doc, path);
        } catch (const PdfWriteError& e) {
            dialogs::error(parent, title, q(cannot_write_text(u(path), e.what())));
            return;
        }
        dialogs::exported(parent, title, q(pdf_done_text(u(path))), path);
    });
}

void export_report(QWidget* parent, const std::string& kind, const TextTable& rows) {
    const QString title = q(REPORT_CSV_TITLE);
    const QString path =
        dialogs::save_file(parent, title, QString(), QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty()) return;
    guarded(parent, title, [&] {
        try {
            write_file_atomically(fs_path(path), summary_csv(kind, rows));
        } catch (const WriteError& e) {
            dialogs::error(parent, title, q(cannot_write_text(u(path), e.what())));
            return;
        }
        dialogs::exported(parent, title, q(REPORT_SAVED_TEXT), path);
    });
}

void export_city_tax_report(TabContext& ctx, QWidget* parent, const PeriodFilter& f) {
    const QString title = q(CITY_TAX_CSV_TITLE);
    guarded(parent, title, [&] {
        const QString path = dialogs::save_file(parent, title, q(city_tax_file_name(f.year)),
                                                QStringLiteral("CSV (*.csv)"));
        if (path.isEmpty()) return;
        const CityTaxCsv csv = city_tax_csv(*ctx.current(), f);
        try {
            write_file_atomically(fs_path(path), csv.text);
        } catch (const WriteError& e) {
            dialogs::error(parent, title, q(cannot_write_text(u(path), e.what())));
            return;
        }
        dialogs::exported(parent, title, q(city_tax_done_text(csv.total)), path);
    });
}

}  // namespace rr
