#include <gtest/gtest.h>

#include <string>

#include "lodgify/config.h"
#include "lodgify/sync.h"
#include "net/fake_server.h"
#include "store/store.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

using test::Answer;
using test::FakeServer;

class SyncCommand : public ::testing::Test {
  protected:
    test::TempDir home, config;
    // The child inherits it: its key file stays in the test's folder.
    test::ScopedEnv xdg{"XDG_CONFIG_HOME", config.path().string()};
    FakeServer server;

    std::filesystem::path db_file() const {
        return home / "Varnolt" / "Rorora Rovorez" / "rorora_rovorez.db";
    }
    // A configured store: key, base address, one mapped apartment.
    void configure(bool mapped = true) {
        Store s(db_file());
        LodgifyFields f;
        f.key = "k-cli-1";
        f.base = server.base();
        lodgify_save_config(s, f, true);
        s.run("INSERT INTO properties (name) VALUES ('Casa Blu')");
        s.run("INSERT INTO lodgify_properties (lodgify_id, name) VALUES ('1001', 'Blu')");
        if (mapped) s.run("INSERT INTO lodgify_property_mapping VALUES (1, '1001', 'Blu')");
    }
    test::RunResult sync(const std::vector<std::string>& args = {"sync", "lodgify"}) {
        return test::run_binary(args, home);
    }
};

TEST_F(SyncCommand, CompletedRunPrintsTheSummary) {
    configure();
    server.answer("/v2/reservations/bookings",
                  Answer{200, R"([{"id": 1, "property_id": 1001, "arrival": "2030-05-01",
                                   "departure": "2030-05-03", "status": "Booked"},
                                  {"id": 2, "property_id": 9}])"});
    test::RunResult r = sync();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Sincronizzazione /v2/reservations/bookings: 1 nuove, 0 aggiornate, 0 collegate, 0 "
              "duplicati uniti, 0 cancellate/rifiutate escluse, 0 eliminate localmente, 1 non "
              "associate.\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(server.requests()[0].header("x-apikey"), "k-cli-1");
    Store s(db_file());
    EXPECT_EQ(s.one("SELECT count(*) FROM bookings")->at(0).as_int(), 1);
    EXPECT_NE(s.one("SELECT last_sync FROM lodgify_settings")->at(0).text(), "");
}

TEST_F(SyncCommand, WarningsAndErrorsGoToStderr) {
    configure(false);
    test::RunResult r = sync();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(NO_MAPPING) + "\n");

    {
        Store s(db_file());
        s.run("INSERT INTO lodgify_property_mapping VALUES (1, '1001', 'Blu')");
    }
    r = sync();  // the fake server knows no path
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The documented list's failure first, then the older paths' last ones.
    EXPECT_EQ(r.err.rfind("Prenotazioni Lodgify non disponibili.\n/v2/reservations/bookings: "
                          "HTTP 404: Not Found\n/v1/bookings: HTTP 404",
                          0),
              0u)
        << r.err;
    EXPECT_EQ(r.err.find("k-cli-1"), std::string::npos);
}

TEST_F(SyncCommand, UnreadableStoredKeyIsNotOverwritten) {
    configure();
    {
        Store s(db_file());
        s.run("UPDATE lodgify_settings SET api_key = 'rrsec1:bm90IGEga2V5'");
    }
    test::RunResult r = sync();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(KEY_UNREADABLE) + "\n");
    EXPECT_TRUE(server.requests().empty());
    Store s(db_file());
    EXPECT_EQ(s.one("SELECT api_key FROM lodgify_settings")->at(0).text(), "rrsec1:bm90IGEga2V5");
}

TEST_F(SyncCommand, UsageErrors) {
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"sync"},
                                               {"sync", "smoobu"},
                                               {"sync", "Lodgify"},
                                               {"sync", "lodgify", "--now"},
                                               {"sync", "channel"},
                                               {"sync", "channel", "Smoobu", "--now"}}) {
        test::RunResult r = sync(args);
        EXPECT_EQ(r.status, 2) << args.size();
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Uso: rorora-rovorez sync lodgify"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SyncCommand, UnknownChannelProviderIsAUsageError) {
    test::RunResult r = sync({"sync", "channel", "Nessuno"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(SyncCommand, ChannelProviderWithoutKeyFailsWithItsMessage) {
    test::RunResult r = sync({"sync", "channel", "smoobu"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Smoobu"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace rr
