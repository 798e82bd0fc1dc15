#include "ui/tab_context.h"

#include <exception>

#include "ui/dialogs.h"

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
        dialogs::error(parent, title, QString::fromUtf8(e.what()));
    } catch (...) {
        dialogs::error(parent, title, QStringLiteral("Errore sconosciuto."));
    }
    return false;
}

void TabContext::warning(QWidget* parent, const QString& title, const QString& text) {
    dialogs::warning(parent, title, text);
}

void TabContext::information(QWidget* parent, const QString& title, const QString& text) {
    dialogs::information(parent, title, text);
}

void TabContext::error(QWidget* parent, const QString& title, const QString& text) {
    dialogs::error(parent, title, text);
}

bool TabContext::ask_yes_no(QWidget* parent, const QString& title, const QString& text) {
    return dialogs::ask_yes_no(parent, title, text);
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
