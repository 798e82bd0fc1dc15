// A database, a credential key of its own and a fake provider server for the
// channel-manager tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channels/config.h"
#include "model/model_fixture.h"
#include "net/fake_server.h"
#include "store/store.h"
#include "support/fixed_clock.h"
#include "support/store_files.h"

namespace rr::test {

class ChannelTest : public ::testing::Test {
  protected:
    FixedClock fixed_clock;
    TempDir keys;
    CredentialVault vault{keys / "credentials.key"};
    ModelDb db;
    Store& s = db.store();
    FakeServer server;

    // The provider's fields pointing at the fake server under /api.
    ChannelFields fields(const std::string& provider, const std::string& key = "k-123") {
        ChannelFields f;
        f.provider = provider;
        f.key = key;
        f.base = server.base() + "/api";
        return f;
    }
    ChannelConnection connection(const std::string& provider, const std::string& key = "k-123") {
        return channel_connection(fields(provider, key));
    }
    std::vector<SourceLogEntry> log(const std::string& provider) {
        return channel_log_entries(s, provider, 1000);
    }
    std::vector<std::string> all_log_text() {
        std::vector<std::string> out;
        for (const Row& r : s.all("SELECT provider, level, message FROM channel_sync_log"))
            out.push_back(r["message"].text());
        return out;
    }
    // Every byte of the database and its journal files.
    std::string file_bytes() {
        std::string all = read_bytes(s.file());
        for (const char* ext : {"-wal", "-shm", "-journal"})
            all += read_bytes(s.file().string() + ext);
        return all;
    }
};

}  // namespace rr::test
