#include "ui/pages/csv_import_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>
#include <exception>

#include "ui/frame/style.h"
#include "ui/models/text_table_model.h"
#include "ui/widgets/column_fit.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/widgets.h"

namespace rr {

namespace {

constexpr const char* ERROR_COLOUR = "#b91c1c";

}  // namespace

CsvImportDialog::CsvImportDialog(QWidget* parent, Store& s, std::filesystem::path file,
                                 CsvPlan plan, const std::vector<std::string>& apartments)
    : QDialog(parent), store_(s), file_(std::move(file)), plan_(std::move(plan)) {
    setWindowTitle(QString::fromUtf8(CSV_IMPORT_TITLE));
    setModal(true);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(14, 12, 14, 12);
    lay->setSpacing(8);

    auto* top = new QHBoxLayout();
    file_label = new QLabel(this);
    file_label->setObjectName(QString::fromUtf8(style::HEADING));
    file_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(file_label, 1);
    encoding_cb = dropdown(this, 16);
    for (TextEncoding e : TEXT_ENCODINGS) encoding_cb->addItem(q(text_encoding_label(e)));
    top->addWidget(labelled(this, QStringLiteral("Codifica del testo:"), encoding_cb));
    lay->addLayout(top);

    auto* group = new QGroupBox(QStringLiteral("Colonne del file"), this);
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(5);
    const std::vector<std::string> choices = csv_column_choices(plan_);
    for (std::size_t i = 0; i < CSV_FIELDS; ++i) {
        const CsvField f = CSV_FIELD_LIST[i];
        QComboBox* cb = dropdown(group, 26);
        for (const std::string& c : choices) cb->addItem(q(c));
        column_cbs[i] = cb;
        // Three groups of five: the dialog fits the smaller window.
        const int row = static_cast<int>(i % 5), col = static_cast<int>(i / 5) * 2;
        grid->addWidget(new QLabel(QString::fromUtf8(csv_field_label(f)), group), row, col);
        grid->addWidget(cb, row, col + 1);
        connect(cb, &QComboBox::currentIndexChanged, this,
                [this, f](int index) { column_chosen(f, index); });
    }
    grid->setColumnStretch(6, 1);
    lay->addWidget(group);

    auto* choices_box = new QWidget(this);
    auto* choices_row = new FlowLayout(choices_box, 14, 4);
    choices_row->setContentsMargins(0, 0, 0, 0);
    property_cb = dropdown(this, 55);
    property_cb->addItem(QString::fromUtf8(CSV_NO_PROPERTY));
    for (const std::string& a : apartments) property_cb->addItem(q(a));
    choices_row->addWidget(
        labelled(choices_box, QStringLiteral("Immobile per tutte le righe:"), property_cb));
    platform_cb = dropdown(this, 16);
    platform_cb->setEditable(true);
    platform_cb->setInsertPolicy(QComboBox::NoInsert);
    for (const char* name : CSV_PLATFORM_CHOICES) platform_cb->addItem(q(name));
    choices_row->addWidget(
        labelled(choices_box, QStringLiteral("Piattaforma per tutte le righe:"), platform_cb));
    date_order_cb = dropdown(this, 18);
    for (DateOrder o : DATE_ORDERS) date_order_cb->addItem(q(date_order_label(o)));
    choices_row->addWidget(
        labelled(choices_box, QStringLiteral("Ordine delle date:"), date_order_cb));
    number_form_cb = dropdown(this, 20);
    for (NumberForm n : NUMBER_FORMS) number_form_cb->addItem(q(number_form_label(n)));
    choices_row->addWidget(
        labelled(choices_box, QStringLiteral("Formato dei numeri:"), number_form_cb));
    lay->addWidget(choices_box);

    rows_label =
        new QLabel(QStringLiteral("Prime %1 righe del file, come saranno salvate, e il loro esito:")
                       .arg(CSV_PREVIEW_ROWS),
                   this);
    lay->addWidget(rows_label);
    const auto& cols = csv_preview_columns();
    model = new TextTableModel(std::vector<TableColumn>(cols.begin(), cols.end()));
    // The code, the dates and the outcome are read whole; the apartment and
    // the guest give way.
    table = text_table(this, model, {1, 2, 3, 8});
    table->verticalHeader()->setVisible(false);
    lay->addWidget(table, 1);

    summary = new QLabel(this);
    summary->setWordWrap(true);
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lay->addWidget(summary);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    import_button = new QPushButton(QStringLiteral("Importa"), this);
    import_button->setDefault(true);
    cancel_button = new QPushButton(QStringLiteral("Annulla"), this);
    buttons->addWidget(import_button);
    buttons->addWidget(cancel_button);
    lay->addLayout(buttons);
    connect(import_button, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);

    connect(encoding_cb, &QComboBox::currentIndexChanged, this,
            [this](int index) { encoding_chosen(index); });
    connect(property_cb, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_) return;
        plan_.property = index <= 0 ? std::string() : u(property_cb->itemText(index));
        update_preview();
    });
    // Typed or picked, the preview shows the platform as it will be stored.
    connect(platform_cb, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (filling_) return;
        plan_.platform = u(text);
        update_preview();
    });
    connect(date_order_cb, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_ || index < 0) return;
        plan_.date_order = DATE_ORDERS[static_cast<std::size_t>(index)];
        plan_.date_order_chosen = true;
        update_preview();
    });
    connect(number_form_cb, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_ || index < 0) return;
        plan_.number_form = NUMBER_FORMS[static_cast<std::size_t>(index)];
        plan_.number_form_chosen = true;
        update_preview();
    });

    QSize size(1240, 760);
    if (parent) size = size.boundedTo(parent->window()->size() - QSize(40, 40));
    resize(size.expandedTo(QSize(860, 560)));
    show_plan();
    update_preview();
}

void CsvImportDialog::show_plan() {
    filling_ = true;
    // A file cut short by an open quote has no count of rows to tell.
    file_label->setText(plan_.error ? QStringLiteral("File: %1").arg(q(plan_.file_name))
                                    : QStringLiteral("File: %1 · righe nel file: %2")
                                          .arg(q(plan_.file_name))
                                          .arg(plan_.rows));
    encoding_cb->setCurrentIndex(static_cast<int>(plan_.encoding));
    for (std::size_t i = 0; i < CSV_FIELDS; ++i) {
        const auto& cols = plan_.of(CSV_FIELD_LIST[i]);
        column_cbs[i]->setCurrentIndex(cols.empty() ? 0 : static_cast<int>(cols.front()) + 1);
    }
    const bool no_column = plan_.of(CsvField::apartment).empty();
    property_cb->setEnabled(no_column);
    const int at = property_cb->findText(q(plan_.property));
    property_cb->setCurrentIndex(plan_.property.empty() || at < 0 ? 0 : at);
    platform_cb->setEnabled(plan_.of(CsvField::platform).empty());
    platform_cb->setCurrentText(q(plan_.platform));
    date_order_cb->setCurrentIndex(static_cast<int>(plan_.date_order));
    number_form_cb->setCurrentIndex(static_cast<int>(plan_.number_form));
    filling_ = false;
}

void CsvImportDialog::update_preview() {
    std::optional<std::string> error = failure_;
    if (!error) {
        try {
            preview_ = csv_preview(store_, file_, plan_);
            error = preview_.error;
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    if (error) {
        preview_ = CsvPreview();
        preview_.error = error;
    }
    std::vector<std::array<std::string, CSV_PREVIEW_COLUMNS>> rows;
    for (const CsvPreviewRow& r : preview_.rows) rows.push_back(csv_preview_texts(r));
    model->set_rows(nullptr, rows);
    // Twenty rows at most: each is measured.
    if (auto* fit = table->findChild<ColumnFit*>(QString(), Qt::FindDirectChildrenOnly))
        fit->fit_rows();
    summary->setText(q(csv_preview_text(preview_)));
    summary->setStyleSheet(error ? QStringLiteral("color: %1; font-weight: bold;").arg(ERROR_COLOUR)
                                 : QStringLiteral("font-weight: bold;"));
    import_button->setEnabled(!error);
}

void CsvImportDialog::column_chosen(CsvField f, int index) {
    if (filling_ || index < 0) return;
    auto& cols = plan_.of(f);
    cols.clear();
    if (index > 0) cols.push_back(static_cast<std::size_t>(index - 1));
    csv_reguess(plan_);
    show_plan();
    update_preview();
}

void CsvImportDialog::encoding_chosen(int index) {
    if (filling_ || index < 0) return;
    try {
        plan_ = csv_replan(file_, plan_, TEXT_ENCODINGS[static_cast<std::size_t>(index)]);
        failure_.reset();
        // The names of the columns may read differently now.
        const std::vector<std::string> choices = csv_column_choices(plan_);
        filling_ = true;
        for (QComboBox* cb : column_cbs) {
            cb->clear();
            for (const std::string& c : choices) cb->addItem(q(c));
        }
        filling_ = false;
        show_plan();
    } catch (const std::exception& e) {
        failure_ = e.what();
    }
    update_preview();
}

}  // namespace rr
