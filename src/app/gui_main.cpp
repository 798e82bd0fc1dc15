#include "app/gui_main.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <exception>

#include "app/session.h"
#include "base/names.h"
#include "store/store.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/italian.h"
#include "ui/frame/style.h"

namespace rr {

int start_gui(QApplication& qapp, bool run_loop) {
    // Without Qt's translation file only Qt's own texts stay English.
    install_italian(qapp);
    style::apply(qapp);
    std::filesystem::path file;
    try {
        file = Store::default_file();
    } catch (const std::exception& e) {
        // No home to keep the data in: nothing is written anywhere.
        dialogs::error(nullptr, QString::fromUtf8(APP), QString::fromUtf8(e.what()));
        return 1;
    }
    Session session(file);
    // The window shows at once; the data fill its tabs when loaded.
    if (!session.open(App::FirstLoad::later)) return 1;
    session.window()->show();
    // A failed first load ends the start as a failed open does.
    if (!run_loop) return session.wait_first_load() ? 0 : 1;
    session.on_failed = [] { QCoreApplication::exit(1); };
    return qapp.exec();
}

int run_gui(int& argc, char** argv) {
    QApplication qapp(argc, argv);
    return start_gui(qapp, true);
}

}  // namespace rr
