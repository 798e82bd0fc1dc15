#include "channels/properties.h"

#include <gtest/gtest.h>

#include "channels/channel_fixture.h"

namespace rr {
namespace {

using test::Answer;

class ChannelProperties : public test::ChannelTest {
  protected:
    std::vector<Row> stored(const std::string& provider) {
        return s.all(
            "SELECT remote_id, name, raw_json FROM channel_properties WHERE provider = ? "
            "ORDER BY remote_id",
            {provider});
    }
};

TEST_F(ChannelProperties, RecordsGiveIdAndNameFromTheirPaths) {
    struct Case {
        const char* record;
        const char* id;
        const char* name;
    } cases[] = {
        {R"({"id":12,"name":"Casa"})", "12", "Casa"},
        {R"({"_id":"a1","title":"T"})", "a1", "T"},
        {R"({"propertyId":0,"internalName":"I"})", "0", "I"},
        {R"({"apartment":{"id":7},"nickname":"N"})", "7", "N"},
        {R"({"listingId":"L","address":{"city":"Roma"}})", "L", R"({"city":"Roma"})"},
        {R"({"id":"","property_id":"p","name":""})", "p", "p"},
        {R"({"name":"Senza id"})", "", "Senza id"},
    };
    for (const Case& c : cases) {
        ChannelPropertyRecord r = channel_property_record(json_parse(c.record));
        EXPECT_EQ(r.id, c.id) << c.record;
        EXPECT_EQ(r.name, c.name) << c.record;
    }
}

TEST_F(ChannelProperties, ImportCountsEveryRecordStoresThoseWithIdAndUpdatesOnRepeat) {
    server.answer("/api/apartments",
                  Answer{200, R"({"apartments":[{"id":1,"name":"Mare"},{"name":"Senza"},)"
                              R"({"id":2,"name":"Città"}]})"});
    ChannelPropertyImport r = channel_fetch_properties(s, fields("Smoobu"), false, vault);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.notice, Notice::info("Immobili Smoobu trovati: 3", CHANNEL_TITLE));
    EXPECT_EQ(server.requests().at(0).query, "limit=100");
    auto rows = stored("Smoobu");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]["name"].text(), "Città");
    EXPECT_EQ(rows[1]["raw_json"].text(), R"({"id":2,"name":"Città"})");
    EXPECT_EQ(log("Smoobu")[0].message, "Importati/aggiornati 3 immobili tramite /apartments");

    server.answer("/api/apartments", Answer{200, R"([{"id":1,"name":"Mare Nuovo"}])"});
    r = channel_fetch_properties(s, fields("Smoobu"), true, vault);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.notice);  // quiet
    rows = stored("Smoobu");
    ASSERT_EQ(rows.size(), 2u);  // no duplicates, the missing one stays
    EXPECT_EQ(rows[0]["name"].text(), "Mare Nuovo");

    // The same remote id under another provider is a row of its own.
    server.answer("/api/properties", Answer{200, R"({"data":[{"id":1,"name":"Beds"}]})"});
    channel_fetch_properties(s, fields("Beds24"), true, vault);
    EXPECT_EQ(stored("Beds24").size(), 1u);
    EXPECT_EQ(stored("Smoobu").size(), 2u);
    EXPECT_TRUE(channel_has_properties(s, "Beds24"));
    EXPECT_FALSE(channel_has_properties(s, "Guesty"));
}

TEST_F(ChannelProperties, FailureIsLoggedAndShownEvenWhenQuiet) {
    server.answer("/api/listings", Answer{403, "forbidden"});
    ChannelPropertyImport r = channel_fetch_properties(s, fields("Guesty"), true, vault);
    EXPECT_FALSE(r.ok);
    // A refusal of the documented list is no reason to try an older one.
    EXPECT_EQ(r.notice, Notice::error("HTTP 403: forbidden", CHANNEL_TITLE));
    EXPECT_EQ(log("Guesty")[0].level, "ERRORE");
}

TEST_F(ChannelProperties, MappingIsOneToOnePerProvider) {
    std::int64_t a = db.property("Appartamento A");
    std::int64_t b = db.property("Appartamento B");
    server.answer("/api/listings",
                  Answer{200, R"([{"id":"r1","name":"Uno"},{"id":"r2","name":"Due  [ID x]"}])"});
    channel_fetch_properties(s, fields("Hostaway"), true, vault);
    auto options = channel_property_options(s, "Hostaway");
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0].label, "Due  [ID x]  [ID r2]");
    EXPECT_EQ(options[1].label, "Uno  [ID r1]");
    SourceRemoteValues values = source_remote_values(options);

    EXPECT_EQ(channel_save_mapping(s, "Hostaway", "", values, "Uno  [ID r1]"),
              Notice::warning("Seleziona entrambi gli immobili", CHANNEL_TITLE));
    EXPECT_EQ(channel_save_mapping(s, "Hostaway", "Appartamento A", values, "nessuno"),
              Notice::warning("Seleziona entrambi gli immobili", CHANNEL_TITLE));
    EXPECT_EQ(channel_save_mapping(s, "Hostaway", "Appartamento A", values, "Uno  [ID r1]"),
              Notice::info("Associazione salvata", CHANNEL_TITLE));
    // Taken by A: refused, A keeps it.
    EXPECT_EQ(channel_save_mapping(s, "Hostaway", "Appartamento B", values, "Uno  [ID r1]"),
              Notice::error("Questo immobile remoto è già associato.", CHANNEL_TITLE));
    EXPECT_EQ(channel_mapping_rows(s, "Hostaway"),
              (std::vector<SourceMappingRow>{{"Appartamento A", "r1", "Uno"}}));
    // A's association is replaced; the remote name is cut at the first mark.
    EXPECT_EQ(channel_save_mapping(s, "Hostaway", "Appartamento A", values, "Due  [ID x]  [ID r2]"),
              Notice::info("Associazione salvata", CHANNEL_TITLE));
    EXPECT_EQ(channel_mapping_rows(s, "Hostaway"),
              (std::vector<SourceMappingRow>{{"Appartamento A", "r2", "Due"}}));
    // Now r1 is free for B; another provider may map r2 again.
    channel_save_mapping(s, "Hostaway", "Appartamento B", values, "Uno  [ID r1]");
    s.run(
        "INSERT INTO channel_properties (provider, remote_id, name) VALUES ('Guesty', 'r2', 'G')");
    EXPECT_EQ(channel_save_mapping(s, "Guesty", "Appartamento B",
                                   source_remote_values(channel_property_options(s, "Guesty")),
                                   "G  [ID r2]"),
              Notice::info("Associazione salvata", CHANNEL_TITLE));
    auto lookup = channel_mapping_lookup(s, "Hostaway");
    EXPECT_EQ(lookup, (std::map<std::string, std::int64_t>{{"r1", b}, {"r2", a}}));

    channel_remove_mapping(s, "Hostaway", "");  // nothing chosen: nothing happens
    EXPECT_EQ(channel_mapping_lookup(s, "Hostaway").size(), 2u);
    channel_remove_mapping(s, "Hostaway", "Appartamento A");
    EXPECT_EQ(channel_mapping_lookup(s, "Hostaway"),
              (std::map<std::string, std::int64_t>{{"r1", b}}));
    EXPECT_EQ(channel_mapping_lookup(s, "Guesty").size(), 1u);

    // An association whose apartment is gone is not listed.
    s.run("DELETE FROM properties WHERE id = ?", {b});
    EXPECT_TRUE(channel_mapping_rows(s, "Hostaway").empty());
}

TEST_F(ChannelProperties, LogViewShowsTheNewestEntriesOfOneProvider) {
    for (int i = 0; i < 90; ++i) channel_log(s, "Smoobu", "OK", "voce " + std::to_string(i));
    channel_log(s, "Beds24", "ERRORE", std::string(2500, 'z'));
    auto entries = channel_log_entries(s, "Smoobu");
    ASSERT_EQ(entries.size(), 80u);
    EXPECT_EQ(entries.front().message, "voce 89");
    EXPECT_EQ(entries.back().message, "voce 10");
    auto beds = channel_log_entries(s, "Beds24");
    ASSERT_EQ(beds.size(), 1u);
    EXPECT_EQ(beds[0].message.size(), 2000u);
    EXPECT_EQ(channel_log_line({"2025-01-02 03:04:05", "OK", "m"}), "[2025-01-02 03:04:05] OK: m");
    EXPECT_EQ(entries.front().created_at.size(), 19u);
}

}  // namespace
}  // namespace rr
