#include "ui/tab_context.h"

#include <exception>

#include "ui/dialogs.h"

namespace rr {

std::optional<std::int64_t> TabContext::prop_id(const QString& choice) const {
    return rr::prop_id(prop_map(), choice.toStdString());
}

bool TabContext::run(QWidget* parent, const QString& title, const std::function<void()>& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        dialogs::error(parent, title, QString::fromUtf8(e.what()));
        return false;
    }
}

}  // namespace rr
