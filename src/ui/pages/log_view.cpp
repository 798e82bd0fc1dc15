#include "ui/pages/log_view.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>
#include <string>
#include <vector>

#include "ui/frame/dialogs.h"
#include "ui/widgets/column_fit.h"

namespace rr {

namespace {

constexpr int MESSAGE = 2;
constexpr const char* TITLE_PROPERTY = "logTitle";

ColumnFit* fit_of(QTableView* view) {
    return view->findChild<ColumnFit*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace

QTableView* log_table_view(QWidget* parent, QAbstractItemModel* model, const QString& title) {
    auto* v = new QTableView(parent);
    v->setModel(model);
    v->setProperty(TITLE_PROPERTY, title);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->verticalHeader()->hide();
    v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 6);
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v->horizontalHeader()->setHighlightSections(false);
    new ColumnFit(v, {ColumnRole::whole, ColumnRole::whole, ColumnRole::text});
    QObject::connect(v, &QTableView::doubleClicked, v,
                     [v](const QModelIndex& i) { show_log_message(v, i.row()); });
    fit_log(v);
    return v;
}

void fit_log(QTableView* view) {
    ColumnFit* fit = fit_of(view);
    QAbstractItemModel* m = view->model();
    if (!fit || !m) return;
    // The widest time and level whatever the rows; the longest messages.
    std::vector<std::vector<std::string>> texts{
        {"00/00/0000 00:00:00"}, {"ATTENZIONE", "ERRORE", "OK"}, {}};
    std::vector<QString> longest;
    for (int r = 0; r < m->rowCount(); ++r) {
        QString t = m->index(r, MESSAGE).data().toString();
        if (longest.size() < 3 || t.size() > longest.back().size()) {
            longest.push_back(std::move(t));
            std::sort(longest.begin(), longest.end(),
                      [](const QString& a, const QString& b) { return a.size() > b.size(); });
            if (longest.size() > 3) longest.pop_back();
        }
    }
    for (const QString& t : longest) texts[MESSAGE].push_back(t.left(400).toStdString());
    fit->fit(texts);
}

void show_log_message(QTableView* view, int row) {
    QAbstractItemModel* m = view->model();
    if (!m || row < 0 || row >= m->rowCount()) return;
    const QModelIndex i = m->index(row, MESSAGE);
    QString whole = i.data(Qt::ToolTipRole).toString();
    if (whole.isEmpty()) whole = i.data().toString();
    dialogs::show_text(view->window(), view->property(TITLE_PROPERTY).toString(), whole);
}

}  // namespace rr
