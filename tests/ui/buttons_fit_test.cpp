// Every button of every tab in sight and whole at the window's usual and
// smallest sizes over the widest values: a row too long for the window goes
// on to a second line instead of being cut or squeezed.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>
#include <string>

#include "app/app.h"
#include "store/store.h"
#include "support/fixed_clock.h"
#include "support/temp_dir.h"
#include "wide_data.h"

namespace rr {
namespace {

// The buttons of window shown cut: narrower than their text, or outside
// one of the widgets that hold them.
std::vector<std::string> cut_buttons(QWidget* window, const std::string& where) {
    std::vector<std::string> out;
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        if (!b->isVisible()) continue;
        const std::string name = where + " \"" + b->text().toStdString() + "\"";
        if (b->width() < b->minimumSizeHint().width() ||
            b->height() < b->minimumSizeHint().height())
            out.push_back(name + " squeezed to " + std::to_string(b->width()) + "x" +
                          std::to_string(b->height()));
        for (QWidget* holder = b->parentWidget(); holder; holder = holder->parentWidget()) {
            // Inside a scrolled area a button may lie out of sight.
            if (qobject_cast<QAbstractScrollArea*>(holder) ||
                qobject_cast<QAbstractScrollArea*>(holder->parentWidget()))
                break;
            const QRect r(b->mapTo(holder, QPoint(0, 0)), b->size());
            if (!holder->rect().contains(r)) {
                out.push_back(name + " cut by a " + holder->metaObject()->className() + " " +
                              holder->objectName().toStdString() + " at " +
                              std::to_string(r.bottom()) + " > " +
                              std::to_string(holder->rect().bottom()));
                break;
            }
            if (holder == window) break;
        }
    }
    return out;
}

// Buttons of window drawn over a field: a button row placed in a cell that
// a wide field also spans.
std::vector<std::string> buttons_over_fields(QWidget* window, const std::string& where) {
    std::vector<std::string> out;
    auto on_window = [&](QWidget* w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); };
    std::vector<QWidget*> fields;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->isVisible() && (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) &&
            !qobject_cast<QComboBox*>(w->parentWidget()))
            fields.push_back(w);
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        if (!b->isVisible()) continue;
        for (QWidget* f : fields)
            if (on_window(b).intersects(on_window(f)))
                out.push_back(where + " \"" + b->text().toStdString() + "\" over the field " +
                              f->objectName().toStdString() + " at " +
                              std::to_string(on_window(f).x()) + "," +
                              std::to_string(on_window(f).y()));
    }
    return out;
}

TEST(ButtonsFit, EveryButtonOfEveryTabWholeAtBothSizes) {
    const test::FixedClock fixed_clock;
    test::TempDir dir;
    test::ScopedEnv env("XDG_CONFIG_HOME", (dir / "config").string());
    Store s(dir / "rr.db");
    test::fill_widest(s);
    QMainWindow window;
    auto* app = new App(s, &window);
    window.show();
    // The status bar in sight, as after any message: the least room.
    app->show_status(QStringLiteral("Dati aggiornati."));
    for (QSize size : {QSize(1380, 860), QSize(1150, 720)}) {
        window.resize(size);
        for (int t = 0; t < app->nb->count(); ++t) {
            app->nb->setCurrentIndex(t);
            auto* inner = app->nb->currentWidget()->findChild<QTabWidget*>();
            const int pages = inner ? inner->count() : 1;
            for (int p = 0; p < pages; ++p) {
                if (inner) inner->setCurrentIndex(p);
                for (int i = 0; i < 5; ++i) QApplication::processEvents();
                const std::string where = std::to_string(size.width()) + "x" +
                                          std::to_string(size.height()) + " " +
                                          app->nb->tabText(t).toStdString() +
                                          (inner ? "/" + inner->tabText(p).toStdString() : "");
                for (const std::string& problem : cut_buttons(&window, where))
                    ADD_FAILURE() << problem;
                for (const std::string& problem : buttons_over_fields(&window, where))
                    ADD_FAILURE() << problem;
                if (!qgetenv("RR_SCREENSHOT_DIR").isEmpty())
                    window.grab().save(QString::fromUtf8(qgetenv("RR_SCREENSHOT_DIR")) +
                                       QString::fromStdString("/buttons_" + std::to_string(t) +
                                                              "_" + std::to_string(p) + "_" +
                                                              std::to_string(size.width()) +
                                                              ".png"));
            }
        }
    }
}

}  // namespace
}  // namespace rr
