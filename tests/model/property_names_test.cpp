#include "model/property_names.h"

#include <gtest/gtest.h>

#include <set>

#include "model/settings.h"
#include "model_fixture.h"
#include "store/store.h"

namespace rr {
namespace {

struct NamesCase {
    const char* what;
    std::vector<PropertyName> props;
    std::vector<std::string> shown;
};

TEST(ShownPropertyNames, TellsApartTheApartmentsOfOneName) {
    const NamesCase cases[] = {
        {"distinct names stay as they are",
         {{"Casa Blu", "Roma", 1}, {"Casa Rossa", "Roma", 2}},
         {"Casa Blu", "Casa Rossa"}},
        {"one name in two cities",
         {{"Casa Blu", "Roma", 12}, {"Casa Blu", "Milano", 13}, {"Attico", "", 14}},
         {"Casa Blu (Roma)", "Casa Blu (Milano)", "Attico"}},
        {"without a city, the id",
         {{"Casa Blu", "", 12}, {"Casa Blu", "Roma", 13}},
         {"Casa Blu (#12)", "Casa Blu (Roma)"}},
        {"the same city told apart by id, blanks and case ignored",
         {{"Casa Blu", "Roma", 3}, {"Casa Blu", " roma ", 4}, {"Casa Blu", "Milano", 5}},
         {"Casa Blu (#3)", "Casa Blu (#4)", "Casa Blu (Milano)"}},
        {"a city trimmed",
         {{"Casa Blu", "  Roma ", 3}, {"Casa Blu", "", 4}},
         {"Casa Blu (Roma)", "Casa Blu (#4)"}},
        {"a city form that is another apartment's own name gives way to the id",
         {{"Casa Blu (Roma)", "", 1}, {"Casa Blu", "Roma", 2}, {"Casa Blu", "Milano", 3}},
         {"Casa Blu (Roma)", "Casa Blu (#2)", "Casa Blu (Milano)"}},
        {"empty names too", {{"", "", 7}, {"", "", 8}}, {" (#7)", " (#8)"}},
    };
    for (const auto& c : cases) {
        const auto shown = shown_property_names(c.props);
        EXPECT_EQ(shown, c.shown) << c.what;
        std::set<std::string> unique(shown.begin(), shown.end());
        EXPECT_EQ(unique.size(), shown.size()) << c.what;
    }
}

TEST(ShownPropertyNames, ReadsPropertiesRowsWithOrWithoutTheCity) {
    test::ModelDb db;
    const auto roma = db.property("Casa Blu");
    const auto milano = db.property("Casa Blu");
    db.store().run("UPDATE properties SET city = 'Roma' WHERE id = ?", {roma});
    db.store().run("UPDATE properties SET city = 'Milano' WHERE id = ?", {milano});
    const auto rows = db.store().all("SELECT * FROM properties ORDER BY id");
    EXPECT_EQ(shown_property_names(rows),
              (std::vector<std::string>{"Casa Blu (Roma)", "Casa Blu (Milano)"}));
    const auto bare = db.store().all("SELECT id, name FROM properties ORDER BY id");
    EXPECT_EQ(shown_property_names(bare),
              (std::vector<std::string>{"Casa Blu (#" + std::to_string(roma) + ")",
                                        "Casa Blu (#" + std::to_string(milano) + ")"}));
}

// Every apartment can be chosen by its shown name; the plain shared name
// still finds one of them, as a typed or imported name did before.
TEST(PropMap, EveryApartmentOnceUnderItsShownName) {
    test::ModelDb db;
    const auto roma = db.property("Casa Blu");
    const auto milano = db.property("Casa Blu");
    const auto verde = db.property("Casa Verde");
    db.store().run("UPDATE properties SET city = 'Roma' WHERE id = ?", {roma});
    db.store().run("UPDATE properties SET city = 'Milano' WHERE id = ?", {milano});
    const PropsResult r = props(db.store());
    EXPECT_EQ(r.map.size(), 3u);
    EXPECT_EQ(r.map.names(),
              (std::vector<std::string>{"Casa Blu (Roma)", "Casa Blu (Milano)", "Casa Verde"}));
    EXPECT_EQ(prop_id(r.map, "Casa Blu (Roma)"), roma);
    EXPECT_EQ(prop_id(r.map, "Casa Blu (Milano)"), milano);
    EXPECT_EQ(prop_id(r.map, "Casa Verde"), verde);
    EXPECT_EQ(prop_id(r.map, "Casa Blu"), milano);  // the one read last
    EXPECT_FALSE(prop_id(r.map, "Casa Blu (Napoli)"));
    ASSERT_NE(r.map.shown(roma), nullptr);
    EXPECT_EQ(*r.map.shown(roma), "Casa Blu (Roma)");
    EXPECT_EQ(r.map.shown(999), nullptr);
    EXPECT_EQ(shown_property_name(db.store(), milano), "Casa Blu (Milano)");
    EXPECT_FALSE(shown_property_name(db.store(), std::nullopt));
}

}  // namespace
}  // namespace rr
