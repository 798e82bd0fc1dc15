// Where the data lives when the environment names no folder: the home the
// system knows for the user, and with no home at all nothing written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/files.h"
#include "store/protect.h"
#include "store/store.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

namespace fs = std::filesystem;

TEST(Home, WithoutHomeTheFoldersComeFromTheSystemsAccount) {
    test::ScopedEnv local("LOCALAPPDATA", "");
    test::ScopedEnv xdg("XDG_CONFIG_HOME", "");
    test::ScopedEnv home("HOME", "");
    const passwd* pw = ::getpwuid(::getuid());
    ASSERT_TRUE(pw && pw->pw_dir && fs::is_directory(pw->pw_dir));
    const fs::path account = pw->pw_dir;
    ASSERT_TRUE(user_home());
    EXPECT_EQ(*user_home(), account);
    EXPECT_EQ(Store::data_dir(), account / "Varnolt" / "Rorora Rovorez");
    EXPECT_EQ(default_key_file(),
              account / ".config" / "Varnolt" / "Rorora Rovorez" / "credentials.key");
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The real program, run as a user the system has no account for, with
// neither HOME nor LOCALAPPDATA: it stops with the Italian message and
// leaves the folder it was started in as it was.
TEST(Home, WithNoHomeAtAllTheProgramStopsAndWritesNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to run as another user";
    uid_t uid = 4000000;
    while (::getpwuid(uid)) ++uid;
    test::TempDir work, out;
    ::chmod(work.path().c_str(), 0777);
    for (const char* cmd : {"totals", "bookings"}) {
        const fs::path err = out / (std::string(cmd) + ".err");
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (fd < 0 || ::dup2(fd, 2) < 0 || ::chdir(work.path().c_str()) != 0) ::_exit(90);
            ::unsetenv("HOME");
            ::unsetenv("LOCALAPPDATA");
            ::unsetenv("XDG_CONFIG_HOME");
            if (::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(91);
            ::execl(RR_BINARY, RR_BINARY, cmd, static_cast<char*>(nullptr));
            ::_exit(92);
        }
        int st = 0;
        ASSERT_EQ(::waitpid(pid, &st, 0), pid);
        ASSERT_TRUE(WIFEXITED(st));
        EXPECT_EQ(WEXITSTATUS(st), 1) << cmd << ": " << slurp(err);
        EXPECT_EQ(slurp(err), std::string("Errore: ") + NO_HOME_TEXT + "\n") << cmd;
        EXPECT_TRUE(fs::is_empty(work.path())) << cmd;
    }
}

}  // namespace
}  // namespace rr
