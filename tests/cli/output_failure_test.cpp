// A command whose output cannot be written after its work is committed says
// so, and does not blame the database.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "cli/cli.h"
#include "store/store.h"
#include "support/store_files.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

TEST(OutputFailure, AnImportIntoAFullOutputIsDoneAndSaysSo) {
    test::TempDir home;
    test::ScopedEnv env{"LOCALAPPDATA", home.path().string()};
    {
        Store s(Store::default_file());
        s.run("INSERT INTO properties (name) VALUES ('Mare')");
    }
    const auto csv = home / "righe.csv";
    std::ofstream(csv) << "immobile;checkin;checkout;id\nMare;2026-05-01;2026-05-03;X1\n";
    const auto errfile = home / "err.txt";
    const std::string cmd = "LOCALAPPDATA='" + home.path().string() +
                            "' '" RR_BINARY "' import csv '" + csv.string() + "' > /dev/full 2> '" +
                            errfile.string() + "'";
    const int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 1);
    const std::string err = test::read_bytes(errfile);
    EXPECT_EQ(err, std::string("Errore: ") + OutputError::OUTPUT_FAILED + "\n");
    EXPECT_EQ(err.find("rorora_rovorez.db"), std::string::npos);
    Store s(Store::default_file());
    EXPECT_EQ(s.one("SELECT count(*) FROM bookings")->at(0).as_int(), 1);
}

}  // namespace
}  // namespace rr
