#include "ui/tabs/city_tax_tab.h"

#include <QBrush>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "base/numbers.h"
#include "model/city_tax_docs.h"
#include "model/shown_dates.h"
#include "reports/csv/city_tax_returns_csv.h"
#include "reports/csv/csv_export.h"
#include "reports/pdf/pdf_report.h"
#include "store/store.h"
#include "ui/frame/style.h"
#include "ui/frame/tab_context.h"
#include "ui/models/text_table_model.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/widgets.h"

namespace rr {

// The periods with the deadline and state of a late one in red.
class PeriodRowsModel : public TextTableModel {
  public:
    using TextTableModel::TextTableModel;
    void set_late(std::vector<bool> late) { late_ = std::move(late); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::ForegroundRole && index.isValid() &&
            static_cast<std::size_t>(index.row()) < late_.size() &&
            late_[static_cast<std::size_t>(index.row())] && index.column() >= DEADLINE_COLUMN)
            return QBrush(QColor(QStringLiteral("#c62828")));
        return TextTableModel::data(index, role);
    }
    static constexpr int DEADLINE_COLUMN = 11;

  private:
    std::vector<bool> late_;
};

namespace {

QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(style::HEADING);
    return l;
}

}  // namespace

CityTaxTab::CityTaxTab(TabContext& context, QWidget* parent)
    : Tab(context, QString::fromUtf8(CITY_TAX_TAB_TITLE), parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 8);
    outer->setSpacing(6);
    year_ = today().year;

    auto* bar = new QHBoxLayout();
    bar->setSpacing(8);
    bar->addWidget(new QLabel(QStringLiteral("Appartamento:"), this));
    property_combo = dropdown(this, 28);
    property_combo->setObjectName(QStringLiteral("city_tax_property"));
    ctx().add_selector(property_combo, Choices::names);
    bar->addWidget(property_combo);
    bar->addSpacing(8);
    bar->addWidget(new QLabel(QStringLiteral("Anno:"), this));
    year_edit = entry(this, 6);
    year_edit->setObjectName(QStringLiteral("city_tax_year"));
    year_edit->setText(QString::number(year_));
    bar->addWidget(year_edit);
    bar->addSpacing(12);
    terms_label = new QLabel(this);
    terms_label->setObjectName(style::SECONDARY);
    bar->addWidget(terms_label);
    bar->addStretch(1);
    outer->addLayout(bar);

    FlowLayout* buttons = wrapping_row(this, outer);
    return_pdf_button = new QPushButton(QStringLiteral("Esporta riepilogo PDF"), this);
    return_csv_button = new QPushButton(QStringLiteral("Esporta riepilogo CSV"), this);
    declaration_pdf_button = new QPushButton(QStringLiteral("Prospetto dichiarazione PDF"), this);
    declaration_csv_button = new QPushButton(QStringLiteral("Prospetto dichiarazione CSV"), this);
    for (QPushButton* b :
         {return_pdf_button, return_csv_button, declaration_pdf_button, declaration_csv_button})
        buttons->addWidget(b);

    periods_ = new PeriodRowsModel(city_tax_period_columns());
    // Thirteen columns inside the smallest window: the headings of the
    // counts and amounts on two lines, no wider than their values; with
    // amounts of many digits the state gives way last (its tooltip whole).
    periods_->set_two_line_headings(true);
    periods_table = text_table(this, periods_, {0, 1, 2, 11});
    periods_table->setObjectName(QStringLiteral("city_tax_periods"));
    outer->addWidget(periods_table, 3);
    auto* rule = new QLabel(QString::fromUtf8(CITY_TAX_CHECKIN_RULE), this);
    rule->setObjectName(style::SECONDARY);
    outer->addWidget(rule);

    outer->addWidget(heading(QStringLiteral("Versamenti al comune"), this));
    // The payment's fields and buttons: one line, two at a narrow window.
    FlowLayout* form = wrapping_row(this, outer);
    pay_period = dropdown(this, 18);
    pay_period->setObjectName(QStringLiteral("city_tax_pay_period"));
    form->addWidget(labelled(this, QStringLiteral("Periodo:"), pay_period));
    pay_date = entry(this, 10);
    pay_date->setObjectName(QStringLiteral("city_tax_pay_date"));
    // As every date of the window; the year-month-day form is read too.
    pay_date->setText(q(shown_day(iso_date(today()), today())));
    form->addWidget(labelled(this, QStringLiteral("Data:"), pay_date));
    pay_amount = entry(this, 10);
    pay_amount->setObjectName(QStringLiteral("city_tax_pay_amount"));
    form->addWidget(labelled(this, QStringLiteral("Importo:"), pay_amount));
    pay_reference = entry(this, 22);
    pay_reference->setObjectName(QStringLiteral("city_tax_pay_reference"));
    form->addWidget(labelled(this, QStringLiteral("Riferimento:"), pay_reference));
    pay_button = new QPushButton(QStringLiteral("Registra versamento"), this);
    form->addWidget(pay_button);
    delete_payment_button = new QPushButton(QStringLiteral("Elimina versamento"), this);
    form->addWidget(delete_payment_button);

    payments_ = new TextTableModel(city_tax_payment_columns());
    payments_table = text_table(this, payments_, {0, 1});
    payments_table->setObjectName(QStringLiteral("city_tax_payments"));
    outer->addWidget(payments_table, 2);

    connect(property_combo, &QComboBox::activated, this, [this] { redraw(); });
    connect(year_edit, &QLineEdit::editingFinished, this, [this] { redraw(); });
    connect(pay_button, &QPushButton::clicked, this, &CityTaxTab::record_payment);
    connect(delete_payment_button, &QPushButton::clicked, this, &CityTaxTab::delete_payment);
    connect(return_pdf_button, &QPushButton::clicked, this, &CityTaxTab::export_return_pdf);
    connect(return_csv_button, &QPushButton::clicked, this, &CityTaxTab::export_return_csv);
    connect(declaration_pdf_button, &QPushButton::clicked, this,
            &CityTaxTab::export_declaration_pdf);
    connect(declaration_csv_button, &QPushButton::clicked, this,
            &CityTaxTab::export_declaration_csv);
}

TextTableModel* CityTaxTab::periods_model() {
    ensure_drawn();
    return periods_;
}

TextTableModel* CityTaxTab::payments_model() {
    ensure_drawn();
    return payments_;
}

void CityTaxTab::draw(const std::shared_ptr<const Snapshot>& snap) {
    const auto y = reads_whole(u(year_edit->text()));
    if (y && *y >= 1 && *y <= 9999)
        year_ = static_cast<int>(*y);
    else
        year_edit->setText(QString::number(year_));
    return_.reset();
    payment_ids_.clear();
    const auto pid = snap->prop_map.find(u(property_combo->currentText()));
    if (!pid) {
        periods_->set_rows(snap, TextRows{});
        payments_->set_rows(snap, TextRows{});
        terms_label->setText(property_combo->count() > 0 ? QStringLiteral("Scegli un appartamento.")
                                                         : QStringLiteral("Nessun appartamento."));
        return;
    }
    std::vector<CityTaxPayment> pays;
    ctx().store().read_transaction([&] { pays = city_tax_payments(ctx().store(), *pid, year_); });
    return_ = city_tax_return(*snap, pays, *pid, year_);
    const CityTaxReturn& r = *return_;
    std::vector<bool> late;
    for (const PeriodReturn& p : r.periods) late.push_back(p.overdue(snap->today));
    periods_->set_late(std::move(late));
    periods_->set_rows(snap, city_tax_period_rows(r, snap->today));
    periods_->set_total(city_tax_period_total(r));
    fit_columns(periods_table);
    payments_->set_rows(snap, city_tax_payment_rows(r));
    fit_columns(payments_table);
    // The ids in the order of the rows.
    std::vector<const CityTaxPayment*> all;
    for (const PeriodReturn& p : r.periods)
        for (const CityTaxPayment& pay : p.payments) all.push_back(&pay);
    std::stable_sort(all.begin(), all.end(), [](const CityTaxPayment* a, const CityTaxPayment* b) {
        return a->paid_on != b->paid_on ? a->paid_on < b->paid_on : a->id < b->id;
    });
    for (const CityTaxPayment* p : all) payment_ids_.push_back(p->id);

    int keep = pay_period->currentIndex();
    if (picker_for_ != std::make_pair(r.property_id, r.year)) {
        // A new apartment or year: the period last ended is the one usually paid.
        const Date& t = snap->today;
        const int n = periods_in_year(r.terms.kind);
        keep = t.year > r.year   ? n - 1
               : t.year < r.year ? 0
                                 : std::max(0, period_of_month(r.terms.kind, t.month) - 2);
        picker_for_ = std::make_pair(r.property_id, r.year);
    }
    pay_period->clear();
    for (int n = 1; n <= periods_in_year(r.terms.kind); ++n)
        pay_period->addItem(q(period_title(r.terms.kind, r.year, n)), n);
    if (keep >= 0 && keep < pay_period->count()) pay_period->setCurrentIndex(keep);
    terms_label->setText(QStringLiteral("Periodo %1, versamento entro %2 giorni dalla fine")
                             .arg(q(tax_period_label(r.terms.kind)))
                             .arg(r.terms.due_days));
}

void CityTaxTab::release() {
    periods_->release();
    payments_->release();
}

void CityTaxTab::warn(const QString& text) { ctx().warning(this, title(), text); }

void CityTaxTab::record_payment() {
    ensure_drawn();
    if (!return_) return warn(QStringLiteral("Seleziona un appartamento."));
    const auto amount = read_payment_amount(u(pay_amount->text()));
    if (!amount)
        return warn(QStringLiteral("Importo non valido: scrivi per esempio 1.234,56 o 1234.56."));
    if (!parse_date(u(pay_date->text().trimmed())))
        return warn(QStringLiteral("Data del versamento non valida."));
    PaymentEntry e;
    e.property_id = return_->property_id;
    e.year = return_->year;
    e.period = pay_period->currentData().toInt();
    e.paid_on = u(pay_date->text().trimmed());
    e.amount = *amount;
    e.reference = u(pay_reference->text());
    run([&] {
        try {
            add_city_tax_payment(ctx().store(), e);
        } catch (const std::invalid_argument& ex) {
            return warn(QString::fromUtf8(ex.what()));
        }
        pay_amount->clear();
        pay_reference->clear();
        ctx().refresh();
    });
}

void CityTaxTab::delete_payment() {
    ensure_drawn();
    const auto sel = payments_table->selectionModel()->selectedRows();
    if (sel.isEmpty()) return warn(QStringLiteral("Seleziona un versamento nella tabella."));
    const auto row = static_cast<std::size_t>(sel.front().row());
    if (row >= payment_ids_.size()) return;
    const std::int64_t id = payment_ids_[row];
    if (!ctx().ask_yes_no(this, title(),
                          QStringLiteral("Eliminare il versamento selezionato?\nResterà nel "
                                         "Cestino per 30 giorni.")))
        return;
    run([&] {
        delete_city_tax_payment(ctx().store(), id);
        ctx().refresh();
    });
}

std::vector<CityTaxDeclaration> CityTaxTab::declaration(const Snapshot& snap) {
    std::vector<CityTaxPayment> pays;
    ctx().store().read_transaction(
        [&] { pays = city_tax_payments(ctx().store(), std::nullopt, year_); });
    return city_tax_declaration(snap, pays, year_);
}

void CityTaxTab::export_return_pdf() {
    ensure_drawn();
    if (!return_) return warn(QStringLiteral("Seleziona un appartamento."));
    const QString path =
        ctx().save_file(this, title(), q(city_tax_return_file_stem(*return_) + ".pdf"),
                        QStringLiteral("Documento PDF (*.pdf)"));
    if (path.isEmpty()) return;
    run([&] {
        try {
            write_pdf(city_tax_return_doc(*return_, ctx().current()->today), path);
        } catch (const PdfWriteError& e) {
            return ctx().error(this, title(), q(cannot_write_text(u(path), e.what())));
        }
        ctx().exported(this, title(), q(pdf_done_text(u(path))), path);
    });
}

void CityTaxTab::export_return_csv() {
    ensure_drawn();
    if (!return_) return warn(QStringLiteral("Seleziona un appartamento."));
    const QString path =
        ctx().save_file(this, title(), q(city_tax_return_file_stem(*return_) + ".csv"),
                        QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty()) return;
    run([&] {
        try {
            write_file_atomically(u(path), city_tax_return_csv(*return_));
        } catch (const WriteError& e) {
            return ctx().error(this, title(), q(cannot_write_text(u(path), e.what())));
        }
        ctx().exported(this, title(), q(REPORT_SAVED_TEXT), path);
    });
}

void CityTaxTab::export_declaration_pdf() {
    ensure_drawn();
    const QString path = ctx().save_file(this, q(city_tax_declaration_title(year_)),
                                         q(city_tax_declaration_file_stem(year_) + ".pdf"),
                                         QStringLiteral("Documento PDF (*.pdf)"));
    if (path.isEmpty()) return;
    run([&] {
        const auto snap = ctx().current();
        try {
            write_pdf(city_tax_declaration_doc(declaration(*snap), year_), path);
        } catch (const PdfWriteError& e) {
            return ctx().error(this, title(), q(cannot_write_text(u(path), e.what())));
        }
        ctx().exported(this, title(), q(pdf_done_text(u(path))), path);
    });
}

void CityTaxTab::export_declaration_csv() {
    ensure_drawn();
    const QString path = ctx().save_file(this, q(city_tax_declaration_title(year_)),
                                         q(city_tax_declaration_file_stem(year_) + ".csv"),
                                         QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty()) return;
    run([&] {
        const auto snap = ctx().current();
        try {
            write_file_atomically(u(path), city_tax_declaration_csv(declaration(*snap)));
        } catch (const WriteError& e) {
            return ctx().error(this, title(), q(cannot_write_text(u(path), e.what())));
        }
        ctx().exported(this, title(), q(REPORT_SAVED_TEXT), path);
    });
}

}  // namespace rr
