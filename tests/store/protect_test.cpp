#include "store/protect.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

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

TEST(Protect, DefaultKeyLivesUnderConfigFolder) {
    test::TempDir dir;
    test::ScopedEnv env("XDG_CONFIG_HOME", dir.path().string());
    EXPECT_EQ(default_key_file(), dir / "Varnolt" / "Rorora Rovorez" / "credentials.key");
    std::string stored = protect("abc");
    EXPECT_EQ(unprotect(stored), "abc");
    EXPECT_TRUE(fs::exists(default_key_file()));
}

}  // namespace
}  // namespace rr
