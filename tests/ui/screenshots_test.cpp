// Pictures of the tabs with wide values, at the window's usual and minimum
// sizes, for a person to look at: written only when RR_SCREENSHOT_DIR names
// a folder (run under a real display server such as Xvfb).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPixmap>
#include <QTabWidget>
#include <memory>

#include "app/app.h"
#include "base/dates.h"
#include "store/lodgify_tables.h"
#include "store/store.h"
#include "support/temp_dir.h"
#include "ui/lodgify_tab.h"

namespace rr {
namespace {

TEST(Screenshots, BothTabsWithWideValuesAtUsualAndMinimumSize) {
    const QByteArray out = qgetenv("RR_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "RR_SCREENSHOT_DIR not set";
    test::TempDir dir;
    Store s(dir / "rr.db");
    const std::string year = std::to_string(today().year);
    std::vector<Params> props, books;
    for (int i = 0; i < 12; ++i)
        props.push_back({1001 + i, "Appartamento Panoramico " + std::to_string(i),
                         "Via della Conciliazione " + std::to_string(100 + i),
                         "Proprietario Esempio", "Ciampino", "IT058120C2ABCDEFGH",
                         "058120-CV-01234", "Maria Antonietta", 12});
    s.run_many(
        "INSERT INTO properties (id, name, address, owner, city, cin, cir, manager, beds)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        props);
    for (int i = 0; i < 40; ++i)
        books.push_back({52000 + i, 1001 + i % 12, i % 2 ? "booking.com" : "Airbnb",
                         "Ospite Con Un Nome Lungo " + std::to_string(i),
                         year + "-0" + std::to_string(1 + i % 9) + "-10",
                         year + "-0" + std::to_string(1 + i % 9) + "-20", 1234567.89 + i, 4, 4});
    s.run_many(
        "INSERT INTO bookings (id, property_id, platform, guest, checkin, checkout, gross,"
        " guests, adults_taxable) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        books);

    QMainWindow window;
    auto* app = new App(s, &window);
    window.show();
    for (QSize size : {QSize(1380, 860), QSize(1150, 720)})
        for (int tab : {1, 2}) {
            window.resize(size);
            app->nb->setCurrentIndex(tab);
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
            const QString name = QString("%1/tab%2_%3x%4.png")
                                     .arg(QString::fromUtf8(out))
                                     .arg(tab)
                                     .arg(size.width())
                                     .arg(size.height());
            EXPECT_TRUE(window.grab().save(name)) << name.toStdString();
            EXPECT_EQ(window.size(), size);
        }
}

TEST(Screenshots, LodgifyPageWithMappedProperties) {
    const QByteArray out = qgetenv("RR_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "RR_SCREENSHOT_DIR not set";
    test::TempDir dir;
    test::ScopedEnv env("XDG_CONFIG_HOME", (dir / "config").string());
    Store s(dir / "rr.db");
    std::vector<Params> props, remote, mapped;
    for (int i = 0; i < 9; ++i) {
        props.push_back({1001 + i, "Appartamento Panoramico " + std::to_string(i)});
        remote.push_back({std::to_string(480100 + i),
                          "Panoramic Apartment With A Rather Long Name " + std::to_string(i)});
        if (i < 6)
            mapped.push_back({1001 + i, std::to_string(480100 + i),
                              "Panoramic Apartment With A Rather Long Name " + std::to_string(i)});
    }
    s.run_many("INSERT INTO properties (id, name) VALUES (?, ?)", props);
    s.run_many(
        "INSERT INTO lodgify_properties (lodgify_id, name, raw_json, updated_at) "
        "VALUES (?, ?, '{}', '')",
        remote);
    s.run_many(
        "INSERT INTO lodgify_property_mapping (property_id, lodgify_id, lodgify_name) "
        "VALUES (?, ?, ?)",
        mapped);
    lodgify_log(s, "OK", "Importati/aggiornati 9 immobili Lodgify tramite /v2/properties.");
    lodgify_log(s, "ERRORE",
                "Nessun endpoint Lodgify ha risposto.\n/v2/properties: HTTP 401: Unauthorized\n"
                "/v1/properties: HTTP 401: Unauthorized\n/properties: HTTP 404: Not Found");
    for (int i = 0; i < 30; ++i)
        lodgify_log(s, "OK", "Connessione riuscita tramite /v2/properties.");

    QMainWindow window;
    auto* app = new App(s, &window);
    auto* tab = app->tab<LodgifyTab>();
    ASSERT_NE(tab, nullptr);
    tab->lod_key->setText("una-chiave-api-di-prova");
    window.show();
    app->nb->setCurrentIndex(app->nb->indexOf(app->tchannels));
    app->channels_nb->setCurrentIndex(0);
    for (QSize size : {QSize(1380, 860), QSize(1150, 720)}) {
        window.resize(size);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        const QString name = QString("%1/lodgify_%2x%3.png")
                                 .arg(QString::fromUtf8(out))
                                 .arg(size.width())
                                 .arg(size.height());
        EXPECT_TRUE(window.grab().save(name)) << name.toStdString();
        EXPECT_EQ(window.size(), size);
    }
}

}  // namespace
}  // namespace rr
