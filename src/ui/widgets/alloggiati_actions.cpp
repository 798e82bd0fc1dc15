#include "ui/widgets/alloggiati_actions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <filesystem>

#include "base/files.h"
#include "files/guest_import.h"
#include "model/alloggiati.h"
#include "model/guest_form.h"
#include "model/report_docs.h"
#include "store/guest_store.h"
#include "store/store.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/style.h"
#include "ui/frame/tab_context.h"
#include "ui/widgets/guests_section.h"
#include "ui/widgets/widgets.h"

namespace rr {

namespace {

QString title() { return QString::fromUtf8(ALLOGGIATI_WEB_TITLE); }

std::filesystem::path fs_path(const QString& p) {
    return std::filesystem::path(p.toStdU16String());
}

}  // namespace

namespace {

// Lines too long for the banner lose their middle, the apartment's name,
// and keep the booking and its deadline; the whole text is the tooltip.
class ElidedLines : public QLabel {
  public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        const QFontMetrics fm = fontMetrics();
        const QRect r = contentsRect();
        int y = r.top() + fm.ascent();
        for (const QString& line : text().split(QLatin1Char('\n'))) {
            p.drawText(r.left(), y, fm.elidedText(line, Qt::ElideMiddle, r.width()));
            y += fm.lineSpacing();
        }
    }
};

}  // namespace

AlloggiatiBanner::AlloggiatiBanner(TabContext& ctx, QWidget* parent) : QFrame(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("alloggiatiBanner"));
    setStyleSheet(
        QStringLiteral("#alloggiatiBanner { background: #fdecec; border: 1px solid #e3a1a1; }"
                       "#alloggiatiBanner QLabel { color: #8a1c1c; background: transparent;"
                       " border: none; }"
                       "#alloggiatiBanner QPushButton { padding: 0px 10px; }"));
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(10, 1, 4, 1);
    lay->setSpacing(10);
    text = new ElidedLines(this);
    text->setWordWrap(false);
    sent_button = new QPushButton(QStringLiteral("Segna come inviate"), this);
    sent_button->setAutoDefault(false);
    sent_button->setFixedHeight(fontMetrics().height() + 6);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    lay->addWidget(text, 1);
    lay->addWidget(sent_button, 0, Qt::AlignTop);
    setVisible(false);
    connect(sent_button, &QPushButton::clicked, this, &AlloggiatiBanner::mark_sent_asked);
}

void AlloggiatiBanner::show_due() {
    std::string line;
    try {
        line = alloggiati_due_text(alloggiati_due(ctx_.store(), today()));
    } catch (const std::exception&) {
        line.clear();
    }
    text->setText(q(line));
    text->setToolTip(q(line));
    setVisible(!line.empty());
}

void AlloggiatiBanner::mark_sent_asked() {
    std::vector<Date> days;
    if (!ctx_.run(this, title(),
                  [&] { days = alloggiati_due_days(alloggiati_due(ctx_.store(), today())); }))
        return;
    if (days.empty()) return;
    QStringList options;
    for (const Date& d : days) options << q("Arrivi del " + alloggiati_day_text(d));
    const int chosen = dialogs::choose(this, title(),
                                       QStringLiteral("Di quale giorno sono le schedine inviate "
                                                      "al portale?"),
                                       options, static_cast<int>(days.size()) - 1);
    if (chosen < 0) return;
    std::int64_t n = 0;
    if (!ctx_.run(this, title(), [&] {
            Store& s = ctx_.store();
            n = mark_guests_sent(
                s, alloggiati_arrivals(s, days[static_cast<std::size_t>(chosen)], std::nullopt));
        }))
        return;
    ctx_.refresh();
    dialogs::information(this, title(), q(alloggiati_sent_text(n)));
}

AlloggiatiTablesBox::AlloggiatiTablesBox(TabContext& ctx, QWidget* parent)
    : QFrame(parent), ctx_(ctx) {
    setObjectName(style::BOX);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(16, 8, 16, 8);
    lay->setSpacing(12);
    auto* heading = new QLabel(title(), this);
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    status = new QLabel(this);
    status->setWordWrap(true);
    import_button = new QPushButton(QString::fromUtf8(ALLOGGIATI_TABLES_TITLE), this);
    lay->addWidget(heading);
    lay->addWidget(status, 1);
    lay->addWidget(import_button);
    lay->addSpacing(12);
    lay->addWidget(new QLabel(QStringLiteral("Dati degli ospiti conservati (mesi):"), this));
    retention = new QSpinBox(this);
    retention->setRange(1, GUEST_RETENTION_MONTHS_MAX);
    lay->addWidget(retention);
    connect(retention, &QSpinBox::editingFinished, this, [this] {
        ctx_.run(this, title(),
                 [&] { save_guest_retention_months(ctx_.store(), retention->value()); });
    });
    connect(import_button, &QPushButton::clicked, this, [this] {
        import_alloggiati_tables_asked(ctx_, this);
        show_status();
    });
    show_status();
}

void AlloggiatiTablesBox::show_status() {
    std::string t;
    try {
        t = alloggiati_tables_status(ctx_.store());
        const QSignalBlocker quiet(retention);
        retention->setValue(guest_retention_months(ctx_.store()));
    } catch (const std::exception&) {
    }
    status->setText(q(t));
}

GuestsWindow* open_guests_window(TabContext& ctx, QWidget* parent, std::int64_t booking_id) {
    bool stored = false;
    ctx.run(parent, QString::fromUtf8(GUESTS_TITLE),
            [&] { stored = guests_booking(ctx.store(), booking_id).has_value(); });
    if (!stored) {
        dialogs::warning(parent, QString::fromUtf8(GUESTS_TITLE),
                         QStringLiteral("Seleziona una prenotazione salvata nell'elenco."));
        return nullptr;
    }
    auto* w = new GuestsWindow(ctx, booking_id, parent);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    w->raise();
    return w;
}

void alloggiati_web_asked(TabContext& ctx, QWidget* parent) {
    const Date now = today();
    const Date days[] = {now, add_days(now, -1)};
    const int chosen = dialogs::choose(
        parent, title(), QStringLiteral("Il portale accetta gli arrivi di oggi e di ieri."),
        {q("Arrivi di oggi (" + alloggiati_day_text(days[0]) + ")"),
         q("Arrivi di ieri (" + alloggiati_day_text(days[1]) + ")")},
        0);
    if (chosen < 0) return;
    const Date day = days[chosen];
    std::variant<AlloggiatiFile, std::string> file;
    if (!ctx.run(parent, title(), [&] { file = alloggiati_file(ctx.store(), day, std::nullopt); }))
        return;
    if (auto* refusal = std::get_if<std::string>(&file)) {
        dialogs::warning(parent, title(), q(*refusal));
        return;
    }
    const AlloggiatiFile& f = std::get<AlloggiatiFile>(file);
    const QString path = dialogs::save_file(parent, title(), q(alloggiati_file_name(day)),
                                            QStringLiteral("File di testo (*.txt)"));
    if (path.isEmpty()) return;
    try {
        write_file_atomically(fs_path(path), f.text);
    } catch (const std::exception& e) {
        dialogs::error(parent, title(), q(cannot_write_text(u(path), e.what())));
        return;
    }
    dialogs::exported(parent, title(),
                      QStringLiteral("Schedine scritte: %1\nCarica il file sul portale Alloggiati "
                                     "Web, poi usa \"Segna come inviate\".")
                          .arg(f.cards),
                      path);
}

void import_guests_asked(TabContext& ctx, QWidget* parent) {
    const QString path = dialogs::open_file(parent, QString::fromUtf8(GUEST_IMPORT_TITLE),
                                            QStringLiteral("File CSV (*.csv *.txt)"));
    if (path.isEmpty()) return;
    GuestImport r;
    if (!ctx.run(parent, QString::fromUtf8(GUEST_IMPORT_TITLE),
                 [&] { r = import_guests(ctx.store(), fs_path(path)); }))
        return;
    if (r.bookings > 0) ctx.refresh();
    if (r.ok)
        dialogs::information(parent, QString::fromUtf8(GUEST_IMPORT_TITLE), q(r.text()));
    else
        dialogs::warning(parent, QString::fromUtf8(GUEST_IMPORT_TITLE), q(r.text()));
}

void import_alloggiati_tables_asked(TabContext& ctx, QWidget* parent) {
    const QString t = QString::fromUtf8(ALLOGGIATI_TABLES_TITLE);
    std::vector<std::filesystem::path> files;
    for (;;) {
        const QString path =
            dialogs::open_file(parent, t, QStringLiteral("Tabelle Alloggiati (*.csv *.txt *.zip)"));
        if (path.isEmpty()) break;
        files.push_back(fs_path(path));
        if (!dialogs::ask_yes_no(parent, t, QStringLiteral("Aggiungere un'altra tabella?"))) break;
    }
    if (files.empty()) return;
    CodeTableImport r;
    if (!ctx.run(parent, t, [&] { r = import_alloggiati_tables(ctx.store(), files); })) return;
    QString lines;
    for (const std::string& l : r.lines) lines += q(l) + "\n";
    if (!r.ok) {
        dialogs::warning(parent, t, lines + q(r.error));
        return;
    }
    ctx.refresh();
    dialogs::information(parent, t, lines.trimmed());
}

}  // namespace rr
