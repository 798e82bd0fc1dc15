#include "app/gui_main.h"

#include <QApplication>

namespace rr {

int run_gui(int& argc, char** argv) {
    QApplication qapp(argc, argv);
    return 0;
}

}  // namespace rr
