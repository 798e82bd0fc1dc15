#include "lodgify/ignored.h"

#include <gtest/gtest.h>

#include "lodgify/properties.h"
#include "model/model_fixture.h"
#include "store/lodgify_tables.h"

namespace rr {
namespace {

class LodgifyIgnored : public ::testing::Test {
  protected:
    test::ModelDb db;
    Store& s = db.store();

    void ignore(const std::string& id, std::int64_t pid, const std::string& at) {
        s.run(
            "INSERT INTO lodgify_ignored_bookings (external_id, external_property_id, "
            "property_id, guest, checkin, checkout, platform, gross, ignored_at) "
            "VALUES (?, '1001', ?, 'Rossi', '2030-05-01', '2030-05-04', 'Airbnb', 250.5, ?)",
            {id, pid, at});
    }
    std::vector<SourceLogEntry> log() { return lodgify_log_entries(s); }
};

TEST_F(LodgifyIgnored, RowsNewestFirstWithTheApartmentName) {
    std::int64_t kept = db.property("Casa Blu");
    ignore("A", kept, "2025-03-01T10:00:00.000000");
    ignore("B", 999, "2025-03-02T10:00:00.000000");  // apartment deleted since
    // The other columns keep their defaults, so the listing has to turn missing values into empty
    // text and a zero amount.
    s.run("INSERT INTO lodgify_ignored_bookings (external_id) VALUES ('C')");
    auto rows = lodgify_ignored_rows(s);
    // B is stamped a day after A and comes first; C has no stamp and sorts last.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (IgnoredRow{"B", "", "Rossi", "2030-05-01", "2030-05-04", "Airbnb",
                                   "250,50 €", "2025-03-02T10:00:00.000000"}));
    EXPECT_EQ(rows[1].property, "Casa Blu");
    EXPECT_EQ(rows[2], (IgnoredRow{"C", "", "", "", "", "", "0,00 €", ""}));
    EXPECT_EQ(lodgify_ignored_count_text(rows.size()), "Prenotazioni eliminate localmente: 3");
}

TEST_F(LodgifyIgnored, RestoreSelectedAndAll) {
    EXPECT_EQ(lodgify_restore_selected(s, {}),
              (Notice{Notice::Kind::warning, "Ripristino", "Seleziona almeno una prenotazione"}));
    EXPECT_TRUE(log().empty());
    for (const char* id : {"A", "B", "C"}) ignore(id, 1, "2025-03-01T10:00:00.000000");
    EXPECT_EQ(lodgify_restore_question(2),
              "Ripristinare 2 prenotazioni selezionate?\n\nSaranno reimportate alla prossima "
              "sincronizzazione Lodgify.");
    EXPECT_EQ(lodgify_restore_selected(s, {"A", "C"}),
              (Notice{Notice::Kind::information, "Ripristino",
                      "Prenotazioni ripristinate.\nPremi Sincronizza prenotazioni per "
                      "reimportarle."}));
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].message, "Ripristinate 2 prenotazioni ignorate.");
    EXPECT_FALSE(lodgify_is_ignored(s, "A"));
    EXPECT_TRUE(lodgify_is_ignored(s, "B"));

    EXPECT_EQ(lodgify_restore_all_question(1), "Ripristinare la prenotazione ignorata?");
    EXPECT_EQ(lodgify_restore_all(s), 1u);
    EXPECT_EQ(log()[0].message, "Ripristinate tutte le 1 prenotazioni ignorate.");
    // An empty list: nothing done, nothing logged.
    EXPECT_EQ(lodgify_restore_all(s), 0u);
    EXPECT_EQ(log().size(), 2u);
}

}  // namespace
}  // namespace rr
