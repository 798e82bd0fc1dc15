#include <iostream>

#include "app/export_command.h"
#include "app/gui_main.h"
#include "cli/cli.h"

int main(int argc, char** argv) {
    if (rr::wants_cli(argc, argv))
        return rr::run_cli(argc, argv, std::cout, std::cerr, {rr::export_command()});
    return rr::run_gui(argc, argv);
}
