#include "app/gui_main.h"

#include <QApplication>
#include <QMainWindow>

#include "app/session.h"
#include "store/store.h"
#include "ui/style.h"

namespace rr {

int start_gui(QApplication& qapp, bool run_loop) {
    style::apply(qapp);
    Session session(Store::default_file());
    if (!session.open()) return 1;
    session.window()->show();
    if (!run_loop) return 0;
    return qapp.exec();
}

int run_gui(int& argc, char** argv) {
    QApplication qapp(argc, argv);
    return start_gui(qapp, true);
}

}  // namespace rr
