#include "ui/pages/ical_feeds_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "channels/config.h"
#include "net/http.h"
#include "ui/frame/tab_context.h"
#include "ui/widgets/widgets.h"

namespace rr {

namespace {

QString feeds_title() { return QString::fromUtf8(ICAL_FEEDS_TITLE); }

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "\n\n") + p;
    return out;
}

// "2026-12-21T08:00:00.123456" as "21/12/2026 08:00"; never read: "Mai".
QString read_time(const std::string& stamp) {
    if (stamp.size() < 16) return QStringLiteral("Mai");
    return q(stamp.substr(8, 2) + "/" + stamp.substr(5, 2) + "/" + stamp.substr(0, 4) + " " +
             stamp.substr(11, 5));
}

}  // namespace

std::string ical_progress_text(const IcalFeed& f) {
    return "Lettura del calendario " + f.name + " (" + f.apartment + ")…";
}

IcalFeedsPanel::IcalFeedsPanel(TabContext& ctx, QWidget* parent)
    : QGroupBox(feeds_title(), parent), ctx_(ctx) {
    // Compact, to stand beside the association table: the fields say what
    // they are for, and the table is at least one row high (the rest scrolls).
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(10, 6, 10, 6);
    lay->setSpacing(4);
    auto* fields = new QHBoxLayout;
    fields->setSpacing(6);
    apartment = dropdown(this, 24);
    apartment->setMinimumWidth(char_width(apartment, 12));
    apartment->setPlaceholderText(QStringLiteral("Immobile"));
    name = entry(this, 12);
    name->setMinimumWidth(char_width(name, 7));
    name->setPlaceholderText(QStringLiteral("Nome"));
    address = new QLineEdit(this);
    address->setMinimumWidth(char_width(address, 12));
    address->setPlaceholderText(QStringLiteral("Indirizzo https://…"));
    add_button = new QPushButton(QStringLiteral("Aggiungi"), this);
    fields->addWidget(apartment, 2);
    fields->addWidget(name, 1);
    fields->addWidget(address, 3);
    fields->addWidget(add_button);
    lay->addLayout(fields);

    table = new QTableWidget(0, 4, this);
    table->setHorizontalHeaderLabels({QStringLiteral("Immobile"), QStringLiteral("Nome"),
                                      QStringLiteral("Indirizzo"),
                                      QStringLiteral("Ultima lettura")});
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The columns share the width; every cell has its whole text as tip.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setMinimumHeight(table->horizontalHeader()->sizeHint().height() +
                            table->verticalHeader()->defaultSectionSize() * 1 +
                            2 * table->frameWidth());
    lay->addWidget(table, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    read_button = new QPushButton(QStringLiteral("Aggiorna ora"), this);
    remove_button = new QPushButton(QStringLiteral("Rimuovi calendario"), this);
    buttons->addWidget(read_button);
    buttons->addWidget(remove_button);
    buttons->addStretch(1);
    lay->addLayout(buttons);

    ctx_.add_selector(apartment, Choices::names);
    connect(add_button, &QPushButton::clicked, this, &IcalFeedsPanel::add);
    connect(remove_button, &QPushButton::clicked, this, &IcalFeedsPanel::remove);
    connect(read_button, &QPushButton::clicked, this, &IcalFeedsPanel::read_now);
    ctx_.run(this, feeds_title(), [&] { fill(); });
}

void IcalFeedsPanel::fill() {
    feeds_ = ical_feeds(ctx_.store());
    table->setRowCount(static_cast<int>(feeds_.size()));
    for (std::size_t i = 0; i < feeds_.size(); ++i) {
        const IcalFeed& f = feeds_[i];
        const QString cells[] = {
            f.apartment.empty() ? QStringLiteral("(immobile eliminato)") : q(f.apartment),
            q(f.name), q(ical_address_shown(f.address)), read_time(f.last_read)};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setToolTip(cells[c]);
            table->setItem(static_cast<int>(i), c, item);
        }
    }
}

void IcalFeedsPanel::add() {
    std::int64_t added = 0;
    ctx_.run(this, feeds_title(), [&] {
        try {
            added = ical_feed_add(ctx_.store(), u(apartment->currentText()), u(address->text()),
                                  u(name->text()));
        } catch (const ImportError& e) {
            ctx_.warning(this, feeds_title(), QString::fromUtf8(e.what()));
            return;
        }
        name->clear();
        address->clear();
        fill();
    });
    // Its bookings at once, as the user expects of a calendar just added.
    if (added && !task_) start(false, nullptr, {added});
}

void IcalFeedsPanel::remove() {
    const int row = table->currentRow();
    if (row < 0 || row >= static_cast<int>(feeds_.size())) {
        ctx_.warning(this, feeds_title(), QStringLiteral("Seleziona un calendario."));
        return;
    }
    const IcalFeed f = feeds_[static_cast<std::size_t>(row)];
    if (!ctx_.ask_yes_no(this, feeds_title(),
                         q("Rimuovere il calendario " + f.name + " di " + f.apartment +
                           "?\n\nLe prenotazioni già importate restano.")))
        return;
    ctx_.run(this, feeds_title(), [&] {
        ical_feed_remove(ctx_.store(), f.id);
        fill();
    });
}

void IcalFeedsPanel::read_now() {
    if (task_) return;
    ctx_.run(this, feeds_title(), [&] { fill(); });
    if (feeds_.empty()) {
        ctx_.information(this, feeds_title(), QString::fromUtf8(ICAL_NO_FEEDS));
        return;
    }
    std::vector<std::int64_t> chosen;
    for (const QModelIndex& at : table->selectionModel()->selectedRows()) {
        const auto row = static_cast<std::size_t>(at.row());
        if (row < feeds_.size()) chosen.push_back(feeds_[row].id);
    }
    start(false, nullptr, chosen);
}

void IcalFeedsPanel::read_quietly(QStatusBar* bar) {
    if (task_) return;
    if (!ctx_.run(this, feeds_title(), [&] { fill(); }) || feeds_.empty()) return;
    start(true, bar);
}

void IcalFeedsPanel::start(bool quiet, QStatusBar* bar, const std::vector<std::int64_t>& ids) {
    Run run;
    for (const IcalFeed& f : feeds_) {
        if (!ids.empty() && std::find(ids.begin(), ids.end(), f.id) == ids.end()) continue;
        if (!f.apartment.empty()) run.feeds.push_back(f);  // an apartment in the bin waits
    }
    if (run.feeds.empty()) return;
    run.quiet = quiet;
    wrote_ = false;
    const QString first = q(ical_progress_text(run.feeds.front()));
    start_source_task(this, task_, feeds_title(), first, quiet, bar,
                      {[this](bool on) {
                           for (QPushButton* b : {add_button, remove_button, read_button})
                               b->setEnabled(!on);
                       },
                       [this] {
                           // What was read before "Annulla" stays: the window shows it.
                           if (wrote_) ctx_.refresh();
                           wrote_ = false;
                           ctx_.run(this, feeds_title(), [&] {
                               channel_log(ctx_.store(), ICAL_TITLE, "ATTENZIONE", net::CANCELLED);
                               fill();
                           });
                       },
                       {}});
    read_next(task_, std::move(run));
}

void IcalFeedsPanel::read_next(BackgroundTask* t, Run run) {
    const IcalFeed f = run.feeds[run.next];
    t->then<std::string>(
        [address = f.address, text = ical_progress_text(f)](TaskControl& tc) {
            tc.say(text);
            return ical_fetch(address, &tc.cancel_flag());
        },  // network only
        [this, t, f, run](Finished<std::string>& r) mutable {
            ctx_.run(this, feeds_title(), [&] {
                FileImportResult out;
                try {
                    out = ical_feed_store(ctx_.store(), f, r.get());
                } catch (const std::exception& e) {
                    out = ical_feed_failure(ctx_.store(), f, e);
                }
                run.wrote = run.wrote || out.refresh;
                wrote_ = run.wrote;
                (out.ok ? run.done : run.failed).push_back(ical_feed_title(f) + out.notice.text);
            });
            if (++run.next < run.feeds.size())
                read_next(t, std::move(run));
            else
                finished(t, run);
        });
}

void IcalFeedsPanel::finished(BackgroundTask* t, const Run& run) {
    t->hide_view();
    wrote_ = false;
    if (run.wrote) ctx_.refresh();
    ctx_.run(this, feeds_title(), [&] { fill(); });
    if (run.quiet) return;
    if (run.failed.empty()) {
        ctx_.information(this, feeds_title(), q(joined(run.done)));
        return;
    }
    std::vector<std::string> all = run.failed;
    all.insert(all.end(), run.done.begin(), run.done.end());
    ctx_.error(this, feeds_title(), q(joined(all)));
}

}  // namespace rr
