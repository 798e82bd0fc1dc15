#include "ui/frame/tab_context.h"

#include <exception>

#include "store/store.h"
#include "ui/frame/dialogs.h"

namespace rr {

std::optional<std::int64_t> TabContext::prop_id(const QString& choice) const {
    return rr::prop_id(prop_map(), choice.toStdString());
}

void TabContext::add_tab(Tab&) {}

bool TabContext::show_booking(std::int64_t) { return false; }

bool TabContext::show_expense(std::int64_t) { return false; }

void TabContext::add_selector(QComboBox*, Choices) {}

bool TabContext::run(QWidget* parent, const QString& title, const std::function<void()>& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        dialogs::error(parent, title, QString::fromStdString(store_error_text(e)));
    } catch (...) {
        dialogs::error(parent, title, QStringLiteral("Errore sconosciuto."));
    }
    return false;
}

void TabContext::show(QWidget* parent, const Notice& n) {
    const QString title = QString::fromStdString(n.title), text = QString::fromStdString(n.text);
    switch (n.kind) {
        case Notice::Kind::none:
            break;
        case Notice::Kind::information:
            information(parent, title, text);
            break;
        case Notice::Kind::warning:
            warning(parent, title, text);
            break;
        case Notice::Kind::error:
            error(parent, title, text);
            break;
    }
}

void TabContext::warning(QWidget* parent, const QString& title, const QString& text) {
    dialogs::warning(parent, title, text);
}

void TabContext::information(QWidget* parent, const QString& title, const QString& text) {
    dialogs::information(parent, title, text);
}

void TabContext::exported(QWidget* parent, const QString& title, const QString& text,
                          const QString& path) {
    dialogs::exported(parent, title, text, path);
}

void TabContext::error(QWidget* parent, const QString& title, const QString& text) {
    dialogs::error(parent, title, text);
}

bool TabContext::ask_yes_no(QWidget* parent, const QString& title, const QString& text) {
    return dialogs::ask_yes_no(parent, title, text);
}

bool TabContext::ask_no_yes(QWidget* parent, const QString& title, const QString& text) {
    return dialogs::ask_no_yes(parent, title, text);
}

bool TabContext::closed_months_allowed(QWidget* parent, const std::vector<MonthTouched>& places) {
    const std::vector<ClosedMonth> closed = closed_months_touched(store(), places);
    if (closed.empty()) return true;
    return ask_no_yes(parent, QString::fromUtf8(CLOSED_MONTH_TITLE),
                      QString::fromStdString(closed_month_question(closed)));
}

int TabContext::choose(QWidget* parent, const QString& title, const QString& text,
                       const QStringList& options, int proposed) {
    return dialogs::choose(parent, title, text, options, proposed);
}

QString TabContext::open_file(QWidget* parent, const QString& title, const QString& filter) {
    return dialogs::open_file(parent, title, filter);
}

QString TabContext::save_file(QWidget* parent, const QString& title, const QString& suggested_name,
                              const QString& filter) {
    return dialogs::save_file(parent, title, suggested_name, filter);
}

}  // namespace rr
