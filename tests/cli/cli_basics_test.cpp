#include <gtest/gtest.h>

#include <string>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

test::RunResult run(const std::string& arg, const test::TempDir& home) {
    return test::run_binary({arg}, home);
}

TEST(Cli, VersionAndHelp) {
    test::TempDir home;
    test::RunResult v = run("--version", home);
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "Varnolt Rorora Rovorez 3.0.2\n");

    test::RunResult h = run("--help", home);
    EXPECT_EQ(h.status, 0);
    EXPECT_NE(h.out.find("rorora-rovorez"), std::string::npos);
    // Neither opens the database.
    EXPECT_FALSE(std::filesystem::exists(home / "Varnolt"));
}

TEST(Cli, UnknownSubcommandIsAUsageError) {
    test::TempDir home;
    test::RunResult r = run("frobnicate", home);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("frobnicate"), std::string::npos);
    EXPECT_NE(r.err.find("Uso:"), std::string::npos);
    EXPECT_EQ(run("--bogus", home).status, 2);
}

}  // namespace
}  // namespace rr
