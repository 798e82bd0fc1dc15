#include <iostream>

#include "app/gui_main.h"
#include "app/headless_pdf.h"
#include "cli/cli.h"
#include "cli/export_command.h"

int main(int argc, char** argv) {
    if (rr::wants_cli(argc, argv))
        return rr::run_cli(argc, argv, std::cout, std::cerr,
                           {rr::export_command(rr::write_pdf_headless)});
    return rr::run_gui(argc, argv);
}
