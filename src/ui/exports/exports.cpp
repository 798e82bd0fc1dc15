#include "ui/exports/exports.h"

#include <QComboBox>
#include <QLineEdit>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <utility>

#include "base/names.h"
#include "model/report_docs.h"
#include "reports/csv/csv_export.h"
#include "reports/pdf/pdf_report.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/tab_host.h"
#include "ui/models/expense_table_model.h"
#include "ui/tabs/bookings_tab.h"
#include "ui/tabs/contracts_tab.h"
#include "ui/tabs/dashboard_tab.h"
#include "ui/tabs/expenses_tab.h"
#include "ui/tabs/pm_tab.h"
#include "ui/tabs/report_tab.h"
#include "ui/widgets/widgets.h"

namespace rr {

namespace {

std::filesystem::path fs_path(const QString& p) {
    return std::filesystem::path(p.toStdU16String());
}

template <class T>
T* find_tab(TabHost& host, QWidget* parent) {
    if (T* t = host.tab<T>()) return t;
    QWidget* top = parent ? parent->window() : nullptr;
    return top ? top->findChild<T*>() : nullptr;
}

// The expense list as shown: its apartment filter and its rows.
std::pair<std::string, TextTable> expense_list(TabHost& host, QWidget* parent,
                                               const Snapshot& snap) {
    auto* tab = find_tab<ExpensesTab>(host, parent);
    if (!tab || !tab->eviewcombo || !tab->model) return {ALL, expense_list_rows(snap, ALL)};
    TextTable rows;
    for (int i = 0; i < tab->model->rowCount(); ++i)
        if (const ExpenseRec* e = tab->model->expense_at(i)) rows.push_back(expense_pdf_texts(*e));
    return {u(tab->eviewcombo->currentText()), std::move(rows)};
}

PeriodFilter bookings_filter(TabHost& host, QWidget* parent) {
    auto* tab = find_tab<BookingsTab>(host, parent);
    if (!tab) return {};
    return PeriodFilter{u(tab->filter_prop->currentText()), u(tab->filter_month->currentText()),
                        u(tab->filter_year->text())};
}

template <class T>
T& need_tab(TabHost& host, QWidget* parent) {
    T* t = find_tab<T>(host, parent);
    if (!t) throw std::runtime_error("scheda non disponibile");
    return *t;
}

// Builds the kind's document; none after the owner statement's warning.
std::optional<ReportDoc> build_doc(TabHost& host, QWidget* parent, const std::string& kind) {
    if (kind == "dashboard") {
        auto& dash = need_tab<DashboardTab>(host, parent);
        const auto [month, year] = dash.dashboard_period_filters();
        const std::string label = dash.dashboard_period_label();
        const TextTable summary = dash.summary_rows();
        return dashboard_doc(*host.current(), u(dash.dcombo->currentText()), month, year, label,
                             summary);
    }
    if (kind == "bookings") return bookings_doc(*host.current(), bookings_filter(host, parent));
    if (kind == "expenses") {
        auto snap = host.current();
        auto [prop, rows] = expense_list(host, parent, *snap);
        return expenses_doc(prop, rows);
    }
    if (kind == "pm") {
        auto& pm = need_tab<PmTab>(host, parent);
        return pm_doc(pm.filter(), pm.rows());
    }
    if (kind == "report") {
        auto& rep = need_tab<ReportTab>(host, parent);
        const TextTable rows = rep.rows();
        return report_doc(*host.current(), rep.filter(), rows);
    }
    if (kind == "city_tax") {
        auto& rep = need_tab<ReportTab>(host, parent);
        return city_tax_doc(*host.current(), rep.filter());
    }
    if (kind == "owner") {
        auto& pm = need_tab<PmTab>(host, parent);
        auto* contracts = find_tab<ContractsTab>(host, parent);
        const PeriodFilter f = pm.filter();
        auto snap = host.current();
        const auto prop =
            owner_apartment(*snap, f.property, contracts ? u(contracts->contract_prop()) : "");
        if (!prop) {
            dialogs::warning(parent, q(OWNER_STATEMENT_TITLE), q(OWNER_NEEDS_APARTMENT));
            return std::nullopt;
        }
        return owner_doc(*snap, *prop, f.month, f.year);
    }
    // No button passes another kind: an empty portrait document.
    ReportDoc d;
    d.kind = kind;
    d.orientation = pdf_orientation(kind);
    return d;
}

// Runs one export; a failure of the data or of the file shows its error box
// under title instead of leaving the window.
template <class F>
void guarded(QWidget* parent, const QString& title, F f) {
    try {
        f();
    } catch (const std::exception& e) {
        dialogs::error(parent, title, q(e.what()));
    }
}

}  // namespace

QString save_pdf_dialog(QWidget* parent, const QString& default_name) {
    return dialogs::save_file(parent, q(PDF_EXPORT_TITLE), default_name,
                              QStringLiteral("Documento PDF (*.pdf)"));
}

void export_pdf_report(TabHost& host, QWidget* parent, const std::string& kind) {
    const QString title = q(PDF_EXPORT_TITLE);
    const QString path = save_pdf_dialog(parent, q(pdf_file_name(kind)));
    if (path.isEmpty()) return;
    guarded(parent, title, [&] {
        auto doc = build_doc(host, parent, kind);
        if (!doc) return;
        try {
            write_pdf(*doc, path);
        } catch (const PdfWriteError& e) {
            dialogs::error(parent, title, q(cannot_write_text(u(path), e.what())));
            return;
        }
        dialogs::information(parent, title, q(pdf_done_text(u(path))));
    });
}

void export_report(TabHost& host, QWidget* parent, const std::string& kind) {
    const QString title = q(REPORT_CSV_TITLE);
    const QString path =
        dialogs::save_file(parent, title, QString(), QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty()) return;
    guarded(parent, title, [&] {
        TextTable rows;
        if (kind == "pm")
            rows = need_tab<PmTab>(host, parent).rows();
        else if (kind == "report")
            rows = need_tab<ReportTab>(host, parent).rows();
        else
            rows = need_tab<DashboardTab>(host, parent).summary_rows();
        try {
            write_file_atomically(fs_path(path), summary_csv(kind, rows));
        } catch (const WriteError& e) {
            dialogs::error(parent, title, q(cannot_write_text(u(path), e.what())));
            return;
        }
        dialogs::information(parent, title, q(REPORT_SAVED_TEXT));
    });
}

void export_city_tax_report(TabHost& host, QWidget* parent) {
    const QString title = q(CITY_TAX_CSV_TITLE);
    guarded(parent, title, [&] {
        auto& rep = need_tab<ReportTab>(host, parent);
        const PeriodFilter f = rep.filter();
        const QString path = dialogs::save_file(parent, title, q(city_tax_file_name(f.year)),
                                                QStringLiteral("CSV (*.csv)"));
        if (path.isEmpty()) return;
        const CityTaxCsv csv = city_tax_csv(*host.current(), f);
        try {
            write_file_atomically(fs_path(path), csv.text);
        } catch (const WriteError& e) {
            dialogs::error(parent, title, q(cannot_write_text(u(path), e.what())));
            return;
        }
        dialogs::information(parent, title, q(city_tax_done_text(csv.total)));
    });
}

}  // namespace rr
