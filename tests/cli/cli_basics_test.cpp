#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace rr {
namespace {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

Result run(const std::string& args, const test::TempDir& home) {
    std::string errfile = (home / "stderr.txt").string();
    std::string cmd = "LOCALAPPDATA='" + home.path().string() + "' '" + RR_BINARY + "' " + args +
                      " 2>'" + errfile + "'";
    Result r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream in(errfile);
    r.err.assign(std::istreambuf_iterator<char>(in), {});
    return r;
}

TEST(Cli, VersionAndHelp) {
    test::TempDir home;
    Result v = run("--version", home);
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "Varnolt Rorora Rovorez 3.0.2\n");

    Result h = run("--help", home);
    EXPECT_EQ(h.status, 0);
    EXPECT_NE(h.out.find("rorora-rovorez"), std::string::npos);
    // Neither opens the database.
    EXPECT_FALSE(std::filesystem::exists(home / "Varnolt"));
}

TEST(Cli, UnknownSubcommandIsAUsageError) {
    test::TempDir home;
    Result r = run("frobnicate", home);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("frobnicate"), std::string::npos);
    EXPECT_NE(r.err.find("Uso:"), std::string::npos);
    EXPECT_EQ(run("--bogus", home).status, 2);
}

}  // namespace
}  // namespace rr
