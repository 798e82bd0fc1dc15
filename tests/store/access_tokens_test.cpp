#include "store/access_tokens.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "store/schema.h"
#include "store/store.h"
#include "support/store_files.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

struct TokenDb {
    test::TempDir dir;
    CredentialVault vault{dir / "credentials.key"};
    Store s{dir / "rorora_rovorez.db"};
};

TEST(AccessTokens, KeptProtectedForTheCredentialsThatObtainedThem) {
    TokenDb db;
    const std::int64_t now = 1'800'000'000;
    save_access_token(db.s, "Guesty", "id-1\nsecret-1", {"tok-ABC-123", now + 86400}, db.vault);
    Row r = *db.s.one("SELECT * FROM channel_integrations WHERE provider = 'Guesty'");
    EXPECT_TRUE(CredentialVault::is_protected(r["access_token"].text()));
    EXPECT_TRUE(CredentialVault::is_protected(r["token_credential"].text()));
    EXPECT_EQ(r["token_expires"].as_int(), now + 86400);
    std::string bytes;
    for (const char* ext : {"", "-wal", "-shm", "-journal"})
        bytes += test::read_bytes(db.s.file().string() + ext);
    EXPECT_EQ(bytes.find("tok-ABC-123"), std::string::npos);
    EXPECT_EQ(bytes.find("secret-1"), std::string::npos);

    EXPECT_EQ(load_access_token(db.s, "Guesty", "id-1\nsecret-1", now, db.vault),
              (AccessToken{"tok-ABC-123", now + 86400}));
    // Other credentials, another provider: no token.
    EXPECT_FALSE(load_access_token(db.s, "Guesty", "id-1\nsecret-2", now, db.vault));
    EXPECT_FALSE(load_access_token(db.s, "Hostaway", "id-1\nsecret-1", now, db.vault));
    // Another key file cannot open it.
    CredentialVault other(db.dir / "other.key");
    EXPECT_FALSE(load_access_token(db.s, "Guesty", "id-1\nsecret-1", now, other));
}

TEST(AccessTokens, RenewedShortlyBeforeTheyExpire) {
    TokenDb db;
    const std::int64_t now = 1'800'000'000;
    save_access_token(db.s, "Hostaway", "c", {"t", now + TOKEN_MARGIN_SECONDS + 1}, db.vault);
    EXPECT_TRUE(load_access_token(db.s, "Hostaway", "c", now, db.vault));
    EXPECT_FALSE(load_access_token(db.s, "Hostaway", "c", now + 1, db.vault));
    // An answer without its lifetime: used until the service refuses it.
    save_access_token(db.s, "Hostaway", "c", {"t2", 0}, db.vault);
    EXPECT_TRUE(load_access_token(db.s, "Hostaway", "c", now + 999'999, db.vault));
    forget_access_token(db.s, "Hostaway");
    EXPECT_FALSE(load_access_token(db.s, "Hostaway", "c", now, db.vault));
    EXPECT_EQ(db.s.one("SELECT access_token FROM channel_integrations WHERE provider = "
                       "'Hostaway'")
                  ->get("access_token")
                  .text(),
              "");
}

TEST(AccessTokens, AnOlderFileGetsTheColumnsAtStart) {
    test::TempDir dir;
    std::filesystem::path file = dir / "old.db";
    test::write_old_layout(file);
    {
        Store s(file);
        EXPECT_FALSE(migration_needed(s));
        EXPECT_TRUE(s.cols("channel_integrations").count("token_expires"));
    }
    // A file of the release before: channel_integrations without the columns.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "ALTER TABLE channel_integrations DROP COLUMN access_token; "
                           "ALTER TABLE channel_integrations DROP COLUMN token_expires; "
                           "ALTER TABLE channel_integrations DROP COLUMN token_credential;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    Store s(file);  // the start-up migration adds them back
    EXPECT_TRUE(s.cols("channel_integrations").count("token_credential"));
    EXPECT_FALSE(migration_needed(s));
}

}  // namespace
}  // namespace rr
