#include "store/protect.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace rr {
namespace {

namespace fs = std::filesystem;

TEST(Protect, RoundTripWithOwnerOnlyKey) {
    test::TempDir dir;
    CredentialVault v(dir / "cfg" / "credentials.key");
    std::string secret = "sk_live_àèì_123";
    std::string stored = v.protect(secret);
    EXPECT_EQ(stored.rfind(std::string(PROTECTED_PREFIX), 0), 0u);
    EXPECT_EQ(stored.find(secret), std::string::npos);
    EXPECT_EQ(v.unprotect(stored), secret);
    // A fresh nonce each time.
    EXPECT_NE(v.protect(secret), stored);

    struct stat st {};
    ASSERT_EQ(stat((dir / "cfg" / "credentials.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
}

TEST(Protect, EmptyAndLegacyValues) {
    test::TempDir dir;
    CredentialVault v(dir / "k");
    EXPECT_EQ(v.protect(""), "");
    EXPECT_EQ(v.unprotect(""), "");
    EXPECT_EQ(v.unprotect("plain-old-key"), "plain-old-key");
    EXPECT_FALSE(fs::exists(dir / "k"));  // nothing to protect, no key made
}

TEST(Protect, UnreadableProtectedValueGivesEmptyText) {
    test::TempDir dir;
    CredentialVault a(dir / "a.key");
    CredentialVault b(dir / "b.key");
    std::string stored = a.protect("secret");
    b.protect("other");  // b now has a different key
    EXPECT_EQ(b.unprotect(stored), "");
    CredentialVault missing(dir / "none.key");
    EXPECT_EQ(missing.unprotect(stored), "");
    EXPECT_EQ(a.unprotect(std::string(PROTECTED_PREFIX) + "!!not base64!!"), "");
    EXPECT_EQ(a.unprotect(std::string(PROTECTED_PREFIX) + "AAAA"), "");
    std::string tampered = stored;
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_EQ(a.unprotect(tampered), "");
}

// Each cause of a value that cannot be opened is told apart, and none of
// them gives any text.
TEST(Protect, AValueThatCannotBeOpenedSaysWhy) {
    test::TempDir dir;
    CredentialVault a(dir / "a.key");
    const std::string stored = a.protect("segreto");
    CredentialVault other(dir / "b.key");
    other.protect("altro");  // a key of its own
    std::string tampered = stored;
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
    fs::create_directories(dir / "folder.key" / "inside");
    std::ofstream(dir / "short.key", std::ios::binary) << "0123456789";
    struct Case {
        const char* what;
        CredentialVault vault;
        std::string stored;
        UnprotectError why;
    };
    const Case cases[] = {
        {"plain legacy value", a, "plain-old-key", UnprotectError::none},
        {"opens", a, stored, UnprotectError::none},
        {"not base64", a, std::string(PROTECTED_PREFIX) + "!!not base64!!",
         UnprotectError::damaged},
        {"too short", a, std::string(PROTECTED_PREFIX) + "AAAA", UnprotectError::damaged},
        {"no home for a key", CredentialVault(fs::path()), stored, UnprotectError::no_key},
        {"no key file", CredentialVault(dir / "none.key"), stored, UnprotectError::no_key},
        {"a folder at the key's place", CredentialVault(dir / "folder.key"), stored,
         UnprotectError::key_unusable},
        {"a short key file", CredentialVault(dir / "short.key"), stored,
         UnprotectError::key_unusable},
        {"another key", other, stored, UnprotectError::wrong_key},
        {"altered text", a, tampered, UnprotectError::wrong_key},
    };
    for (const Case& c : cases) {
        Unprotected got = c.vault.unprotect_checked(c.stored);
        EXPECT_EQ(got.error, c.why) << c.what;
        EXPECT_EQ(got.ok(), c.why == UnprotectError::none) << c.what;
        if (!got.ok()) {
            EXPECT_EQ(got.text, "") << c.what;
        }
        EXPECT_EQ(c.vault.unprotect(c.stored), got.text) << c.what;
    }
    EXPECT_EQ(a.unprotect_checked(stored).text, "segreto");
    // Reading never makes or moves a key.
    EXPECT_FALSE(fs::exists(dir / "none.key"));
    EXPECT_TRUE(fs::is_directory(dir / "folder.key"));
    EXPECT_EQ(fs::file_size(dir / "short.key"), 10u);
}

TEST(Protect, DefaultKeyLivesUnderConfigFolder) {
    test::TempDir dir;
    test::ScopedEnv env("XDG_CONFIG_HOME", dir.path().string());
    EXPECT_EQ(default_key_file(), dir / "Varnolt" / "Rorora Rovorez" / "credentials.key");
    std::string stored = protect("abc");
    EXPECT_EQ(unprotect(stored), "abc");
    EXPECT_TRUE(fs::exists(default_key_file()));
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Twenty processes make the key at the same moment (a start-up sync and a
// scheduled job on first use): each one's stored value must open with the
// key that stays, in every process.
TEST(Protect, TwentyProcessesCreatingTheKeyAtOnceShareOneKey) {
    constexpr int N = 20;
    for (int round = 0; round < 3; ++round) {
        test::TempDir dir;
        const fs::path key = dir / "cfg" / "credentials.key";
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<pid_t> kids;
        for (int i = 0; i < N; ++i) {
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(go[1]);
                char c;
                // Released together when the parent closes the pipe.
                (void)!::read(go[0], &c, 1);
                int rc = 0;
                try {
                    std::string stored =
                        CredentialVault(key).protect("segreto-" + std::to_string(i));
                    std::ofstream(dir / ("out-" + std::to_string(i))) << stored;
                } catch (...) {
                    rc = 3;
                }
                ::_exit(rc);
            }
            kids.push_back(pid);
        }
        ::close(go[0]);
        ::close(go[1]);
        for (pid_t pid : kids) {
            int st = 0;
            ASSERT_EQ(::waitpid(pid, &st, 0), pid);
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
        }
        std::vector<std::string> stored;
        for (int i = 0; i < N; ++i) stored.push_back(slurp(dir / ("out-" + std::to_string(i))));
        // Each process reads every stored credential back.
        kids.clear();
        for (int i = 0; i < N; ++i) {
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                CredentialVault v(key);
                int bad = 0;
                for (int j = 0; j < N; ++j)
                    bad += v.unprotect(stored[static_cast<std::size_t>(j)]) !=
                           "segreto-" + std::to_string(j);
                ::_exit(bad == 0 ? 0 : 4);
            }
            kids.push_back(pid);
        }
        for (pid_t pid : kids) {
            int st = 0;
            ASSERT_EQ(::waitpid(pid, &st, 0), pid);
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "round " << round;
        }
        // One key, no temporary file left beside it.
        EXPECT_EQ(names_in(key.parent_path()), std::vector<std::string>{"credentials.key"});
        EXPECT_EQ(fs::file_size(key), 32u);
    }
}

// A key file that is no key (short, empty, a folder) once made every later
// save fail for good; now it is moved aside and saving works again.
TEST(Protect, KeyFileThatIsNoKeyIsMovedAsideWhenACredentialIsSaved) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        bool folder;
    };
    const std::vector<Case> cases = {
        {"empty", [](const fs::path& p) { std::ofstream(p, std::ios::binary); }, false},
        {"short", [](const fs::path& p) { std::ofstream(p, std::ios::binary) << "0123456789"; },
         false},
        {"long",
         [](const fs::path& p) { std::ofstream(p, std::ios::binary) << std::string(33, 'k'); },
         false},
        {"folder",
         [](const fs::path& p) {
             fs::create_directories(p);
             std::ofstream(p / "inside") << "x";
         },
         true},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const fs::path key = dir / "credentials.key";
        c.make(key);
        const std::string before = c.folder ? std::string() : slurp(key);
        CredentialVault v(key);
        EXPECT_EQ(v.unprotect(std::string(PROTECTED_PREFIX) + std::string(60, 'A')), "") << c.what;
        std::string stored;
        ASSERT_NO_THROW(stored = v.protect("nuovo")) << c.what;
        EXPECT_EQ(v.unprotect(stored), "nuovo") << c.what;
        EXPECT_EQ(CredentialVault(key).unprotect(v.protect("ancora")), "ancora") << c.what;
        ASSERT_TRUE(fs::is_regular_file(key)) << c.what;
        EXPECT_EQ(fs::file_size(key), 32u);
        // The old one is kept aside under its dated name, as it was.
        std::vector<std::string> names = names_in(dir.path());
        ASSERT_EQ(names.size(), 2u) << c.what;
        const std::string aside = names[1];
        ASSERT_EQ(aside.rfind("credentials.key.broken-", 0), 0u) << aside;
        const std::string stamp = aside.substr(std::string("credentials.key.broken-").size());
        EXPECT_EQ(stamp.size(), 14u) << aside;
        EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << aside;
        if (c.folder)
            EXPECT_TRUE(fs::exists(dir / aside / "inside"));
        else
            EXPECT_EQ(slurp(dir / aside), before) << c.what;
    }
}

TEST(Protect, TemporaryKeysOfDeadProcessesGoWhenAKeyIsMade) {
    test::TempDir dir;
    const fs::path dead = dir / "credentials.key.tmp-999999999-00ff";
    const fs::path live = dir / ("credentials.key.tmp-" + std::to_string(::getppid()) + "-0a");
    std::ofstream(dead) << "x";
    std::ofstream(live) << "x";
    CredentialVault v(dir / "credentials.key");
    EXPECT_EQ(v.unprotect(v.protect("s")), "s");
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(live));  // its process may still link it
}

TEST(Protect, KeyFoldersAreTheOwnersOnlyWhateverTheUmask) {
    test::TempDir dir;
    test::ScopedEnv xdg("XDG_CONFIG_HOME", "");
    test::ScopedEnv home("HOME", dir.path().string());
    const mode_t old = ::umask(0);
    const std::string stored = protect("abc");
    ::umask(old);
    EXPECT_EQ(default_key_file(),
              dir / ".config" / "Varnolt" / "Rorora Rovorez" / "credentials.key");
    for (const fs::path& p :
         {dir / ".config" / "Varnolt", dir / ".config" / "Varnolt" / "Rorora Rovorez"}) {
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
    }
    EXPECT_EQ(unprotect(stored), "abc");
}

}  // namespace
}  // namespace rr
