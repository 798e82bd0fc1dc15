// Pictures of the tabs with wide values, at the window's usual and minimum
// sizes, for a person to look at: written only when RR_SCREENSHOT_DIR names
// a folder (run under a real display server such as Xvfb).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <functional>
#include <initializer_list>
#include <memory>

#include "app/app.h"
#include "base/dates.h"
#include "channels/config.h"
#include "channels/properties.h"
#include "files/ical_import.h"
#include "model/booking_records.h"
#include "model/contract_records.h"
#include "model/expense_records.h"
#include "model/property_records.h"
#include "store/lodgify_tables.h"
#include "store/store.h"
#include "support/fixed_clock.h"
#include "support/temp_dir.h"
#include "ui/pages/channel_manager_tab.h"
#include "ui/pages/lodgify_tab.h"
#include "ui/tabs/bookings_tab.h"
#include "ui/tabs/calendar_tab.h"
#include "ui/tabs/contracts_tab.h"
#include "ui/tabs/expenses_tab.h"
#include "ui/widgets/month_dialog.h"
#include "ui/windows/overlap_banner.h"
#include "ui/windows/bin_window.h"
#include "ui/windows/overlaps_window.h"
#include "wide_data.h"

namespace rr {
namespace {

// Twelve apartments with long names and forty bookings of this year.
void fill_wide_values(Store& s) {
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
}

// Shows each tab of the main notebook at both sizes and saves the window as
// tab<index>_<width>x<height>.png.
void shoot(QMainWindow& window, App* app, const QString& out, std::initializer_list<int> tabs,
           const std::function<void(int)>& before = {}) {
    window.show();
    for (QSize size : {QSize(1380, 860), QSize(1150, 720)})
        for (int tab : tabs) {
            window.resize(size);
            app->nb->setCurrentIndex(tab);
            if (before) before(tab);
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
            const QString name = QString("%1/tab%2_%3x%4.png")
                                     .arg(out)
                                     .arg(tab)
                                     .arg(size.width())
                                     .arg(size.height());
            EXPECT_TRUE(window.grab().save(name)) << name.toStdString();
            EXPECT_EQ(window.size(), size);
        }
}

TEST(Screenshots, BothTabsWithWideValuesAtUsualAndMinimumSize) {
    const test::FixedClock fixed_clock;
    const QByteArray out = qgetenv("RR_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "RR_SCREENSHOT_DIR not set";
    test::TempDir dir;
    Store s(dir / "rr.db");
    fill_wide_values(s);
    QMainWindow window;
    auto* app = new App(s, &window);
    shoot(window, app, QString::fromUtf8(out), {1, 2});
}

TEST(Screenshots, SettingsAndContractsWithWideValuesAtUsualAndMinimumSize) {
    const test::FixedClock fixed_clock;
    const QByteArray out = qgetenv("RR_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "RR_SCREENSHOT_DIR not set";
    test::TempDir dir;
    Store s(dir / "rr.db");
    fill_wide_values(s);
    std::vector<Params> contracts;
    for (int i = 0; i < 12; i += 2)
        contracts.push_back({1001 + i, "Maria Antonietta Bianchi Verdi", "BNCMNT80A41H501Z",
                             "IT60X0542811101000000123456", 5 + i, "01/03/2025", "2027-02-28"});
    s.run_many(
        "INSERT INTO owner_contracts (property_id, owner_name, fiscal_code, iban, payment_day,"
        " start_date, end_date) VALUES (?, ?, ?, ?, ?, ?, ?)",
        contracts);
    s.run("UPDATE settings SET pm_mode = 'percentage_fixed_monthly', pm_fixed_monthly = 150");
    QMainWindow window;
    auto* app = new App(s, &window);
    auto* tab = app->tab<ContractsTab>();
    ASSERT_TRUE(tab);
    shoot(window, app, QString::fromUtf8(out), {7, 8}, [&](int index) {
        if (index != 8) return;
        // The form of an apartment with a contract, as after choosing it.
        tab->contract_combo->setCurrentIndex(0);
        tab->load_contract();
    });
}

// Overlapping bookings with long names, large ids and seven-digit amounts:
// the list with its red ids, and the window at what both screen sizes
// leave it.
TEST(Screenshots, OverlappingBookingsListAndWindow) {
    const test::FixedClock fixed_clock;
    const QByteArray out = qgetenv("RR_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "RR_SCREENSHOT_DIR not set";
    const std::string year = std::to_string(today().year);
    test::TempDir dir;
    Store s(dir / "rr.db");
    const std::string long_name(58, 'x');
    std::vector<Params> props, books;
    for (int i = 0; i < 4; ++i)
        props.push_back({1001 + i, "Residenza Storica sul Lungotevere degli Anguillara " +
                                       std::to_string(i) + " interno 12 scala B piano 4"});
    s.run_many("INSERT INTO properties (id, name) VALUES (?, ?)", props);
    // Back-to-back stays, then the same stay again from Lodgify and
    // stays that cross others.
    auto two = [](int d) { return std::string(d < 10 ? "0" : "") + std::to_string(d); };
    auto add = [&](int id, int prop, int from, int to, bool lodgify) {
        books.push_back({id, prop, lodgify ? "booking.com" : "Airbnb",
                         "Maria Antonietta Bianchi Verdi della Rovere Ospite " + std::to_string(id),
                         year + "-05-" + two(from), year + "-05-" + two(to), 1234567.89 + id % 100,
                         lodgify ? Value("Lodgify") : Value(),
                         lodgify ? Value("L-" + std::to_string(900000 + id)) : Value()});
    };
    for (int i = 0; i < 28; ++i)
        add(104000 + i, 1001 + i % 4, 1 + 3 * (i / 4), 4 + 3 * (i / 4), false);
    add(104050, 1001, 1, 4, true);
    add(104051, 1002, 10, 13, true);
    add(104052, 1003, 2, 9, false);
    add(104053, 1003, 5, 6, true);
    s.run_many(
        "INSERT INTO bookings (id, property_id, platform, guest, checkin, checkout, gross,"
        " external_source, external_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        books);
    s.run(
        "INSERT INTO bookings (id, property_id, guest, checkin, checkout, gross) VALUES"
        " (104100, 1002, 'Giovanni Battista', '2024-02-30', '2024-03-04', 2345678.5)");
    s.run(
        "INSERT INTO expenses (id, property_id, date, category, amount) VALUES"
        " (20001, 1003, '31/06/2024', 'Manutenzione', 1500)");
    QMainWindow window;
    auto* app = new App(s, &window);
    shoot(window, app, QString::fromUtf8(out), {0, 2});
    auto* tab = app->tab<BookingsTab>();
    ASSERT_TRUE(tab);
    window.resize(1380, 860);
    app->nb->setCurrentIndex(2);
    tab->overlap_banner->open_window();
    OverlapsWindow* w = tab->overlap_banner->window_shown();
    ASSERT_TRUE(w);
    w->select_pair(1);
    for (QSize screen : {QSize(1380, 860), QSize(1150, 720)}) {
        w->resize(screen - QSize(40, 60));
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        const QString name = QString("%1/overlaps_%2x%3.png")
                                 .arg(QString::fromUtf8(out))
                                 .arg(screen.width())
                                 .arg(screen.height());
        EXPECT_TRUE(w->grab().save(name)) << name.toStdString();
    }
    w->close();
}

// The dashboard, property-manager and report tabs over a year of ordinary
// figures (several months, expenses, fee methods) and over wide amounts.
TEST(Screenshots, DashboardPmAndReportTabsWithData) {
    const test::FixedClock fixed_clock;
    const QByteArray out = qgetenv("RR_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "RR_SCREENSHOT_DIR not set";
    const std::string year = std::to_string(today().year);
    const char* modes[] = {"percentage", "fixed_monthly", "fixed_booking",
                           "percentage_fixed_monthly", "percentage_fixed_booking"};
    const char* bases[] = {"gross_after_tax", "minus_platform", "minus_cedolare", "minus_both"};
    for (bool wide : {false, true}) {
        test::TempDir dir;
        Store s(dir / "rr.db");
        std::vector<Params> props, own, contracts, books, costs;
        for (int i = 0; i < 8; ++i) {
            props.push_back({101 + i, "Appartamento Panoramico " + std::to_string(i),
                             "Via Roma " + std::to_string(i), "Proprietario", "Roma"});
            own.push_back({101 + i, 15, 20, 21, 40, modes[i % 5], bases[i % 4], 120.0, 15.0});
            contracts.push_back({101 + i, "Proprietario", year + "-01-01", ""});
        }
        for (int i = 0; i < 120; ++i) {
            const int m = 1 + i % 10;
            const std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
            books.push_back({101 + i % 8, i % 3 ? "Airbnb" : "Booking.com",
                             "Ospite " + std::to_string(i),
                             year + "-" + mm + "-0" + std::to_string(1 + i % 8),
                             year + "-" + mm + "-1" + std::to_string(i % 8),
                             (wide ? 987654.32 : 380.0) + 17.5 * i, 2, 2});
        }
        for (int i = 0; i < 30; ++i) {
            const int m = 1 + i % 11;
            const std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
            costs.push_back({i % 5 == 0 ? Value() : Value(101 + i % 8), year + "-" + mm + "-15",
                             (wide ? 45678.9 : 35.0) + 4.0 * i, i % 3 ? "owner" : "pm"});
        }
        s.run_many("INSERT INTO properties (id, name, address, owner, city) VALUES (?, ?, ?, ?, ?)",
                   props);
        s.run_many(
            "INSERT INTO property_settings (property_id, platform, pm, cedolare, cleaning,"
            " pm_mode, pm_basis, pm_fixed_monthly, pm_fixed_booking)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            own);
        s.run_many(
            "INSERT INTO owner_contracts (property_id, owner_name, start_date, end_date)"
            " VALUES (?, ?, ?, ?)",
            contracts);
        s.run_many(
            "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross,"
            " guests, adults_taxable) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            books);
        s.run_many(
            "INSERT INTO expenses (property_id, date, category, description, amount, charged_to)"
            " VALUES (?, ?, 'Pulizie', 'Spesa', ?, ?)",
            costs);

        QMainWindow window;
        auto* app = new App(s, &window);
        window.show();
        for (QSize size : {QSize(1380, 860), QSize(1150, 720)})
            for (int tab : {0, 5, 6}) {
                window.resize(size);
                app->nb->setCurrentIndex(tab);
                for (int i = 0; i < 5; ++i) QApplication::processEvents();
                const QString name = QString("%1/%2tab%3_%4x%5.png")
                                         .arg(QString::fromUtf8(out))
                                         .arg(wide ? "wide_" : "")
                                         .arg(tab)
                                         .arg(size.width())
                                         .arg(size.height());
                EXPECT_TRUE(window.grab().save(name)) << name.toStdString();
                EXPECT_EQ(window.size(), size);
            }
    }
}

TEST(Screenshots, LodgifyPageWithMappedProperties) {
    const test::FixedClock fixed_clock;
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

TEST(Screenshots, OtherChannelManagersPageWithMappedProperties) {
    const test::FixedClock fixed_clock;
    const QByteArray out = qgetenv("RR_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "RR_SCREENSHOT_DIR not set";
    test::TempDir dir;
    test::ScopedEnv env("XDG_CONFIG_HOME", (dir / "config").string());
    Store s(dir / "rr.db");
    std::vector<Params> props;
    ChannelPropertyPage page;
    for (int i = 0; i < 9; ++i) {
        props.push_back({1001 + i, "Appartamento Panoramico " + std::to_string(i)});
        page.records.push_back(
            {{"id", std::to_string(770100 + i)},
             {"name", "Panoramic Apartment With A Rather Long Name " + std::to_string(i)}});
    }
    s.run_many("INSERT INTO properties (id, name) VALUES (?, ?)", props);
    page.path = "/apartments";
    channel_store_properties(s, "Smoobu", page);
    SourceRemoteValues values = source_remote_values(channel_property_options(s, "Smoobu"));
    for (int i = 0; i < 6; ++i) {
        std::string label =
            channel_remote_label("Panoramic Apartment With A Rather Long Name " + std::to_string(i),
                                 std::to_string(770100 + i));
        channel_save_mapping(s, "Smoobu", "Appartamento Panoramico " + std::to_string(i), values,
                             label);
    }
    ChannelFields f;
    f.key = "una-chiave-api-di-prova";
    f.secret = "un-segreto";
    f.account = "account-42";
    f.base = "https://login.smoobu.com/api";
    f.auto_sync = true;
    channel_save_config(s, f, true);
    channel_log(s, "Smoobu", "ERRORE",
                "Nessun endpoint disponibile.\n/reservations: HTTP 401: {\"detail\": "
                "\"Unauthorized\", \"title\": \"Api-Key non valida o scaduta per questo "
                "account\"}");
    for (int i = 0; i < 30; ++i)
        channel_log(s, "Smoobu", "OK",
                    "Sync Smoobu: 3 nuove, 1 aggiornate, 0 cancellate, 2 ignorate tramite "
                    "/reservations");
    ical_feed_add(s, "Appartamento Panoramico 0",
                  "https://www.airbnb.it/calendar/ical/1234567890123456.ics?s=0a1b2c3d4e5f6a7b",
                  "Airbnb");
    ical_feed_add(s, "Appartamento Panoramico 0",
                  "https://ical.booking.com/v1/export?t=7f0e1d2c-3b4a-5968-7766-554433221100",
                  "Booking.com");
    ical_feed_add(s, "Appartamento Panoramico 1",
                  "https://calendar.google.com/calendar/ical/"
                  "c_0123456789abcdef0123456789abcdef%40group.calendar.google.com/basic.ics",
                  "");
    s.run("UPDATE ical_feeds SET last_read = '2026-12-21T08:00:00.000000' WHERE id < 3");
    // Two stays moved to a listing that no apartment is associated with.
    s.run(
        "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross, "
        "external_id, external_source, external_property_id) VALUES "
        "(NULL, 'Airbnb', 'Giulia Bianchi', '2027-02-10', '2027-02-14', 480, 'S9001', 'Smoobu', "
        "'880001'), (NULL, 'Booking.com', 'Hans Müller', '2027-03-02', '2027-03-09', 910, "
        "'S9002', 'Smoobu', '880002')");

    QMainWindow window;
    auto* app = new App(s, &window);
    ASSERT_NE(app->tab<ChannelManagerTab>(), nullptr);
    window.show();
    app->nb->setCurrentIndex(app->nb->indexOf(app->tchannels));
    app->channels_nb->setCurrentIndex(1);
    for (QSize size : {QSize(1380, 860), QSize(1150, 720)}) {
        window.resize(size);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        const QString name = QString("%1/channels_other_%2x%3.png")
                                 .arg(QString::fromUtf8(out))
                                 .arg(size.width())
                                 .arg(size.height());
        EXPECT_TRUE(window.grab().save(name)) << name.toStdString();
        EXPECT_EQ(window.size(), size);
    }
}

TEST(Screenshots, ExpensesTabAndMonthDialogWithWideValues) {
    const test::FixedClock fixed_clock;
    const QByteArray out = qgetenv("RR_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "RR_SCREENSHOT_DIR not set";
    const QString dir_name = QString::fromUtf8(out);
    test::TempDir dir;
    Store s(dir / "rr.db");
    std::vector<Params> props, expenses;
    for (int i = 0; i < 12; ++i)
        props.push_back({1001 + i, "Appartamento Panoramico Sul Lago " + std::to_string(i)});
    s.run_many("INSERT INTO properties (id, name) VALUES (?, ?)", props);
    for (int i = 0; i < 60; ++i)
        expenses.push_back({i % 5 ? Value(1001 + i % 12) : Value(),
                            "2025-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10),
                            "Manutenzione straordinaria impianti",
                            "Sostituzione caldaia a condensazione e verifica dell'impianto "
                            "idraulico del bagno padronale " +
                                std::to_string(i),
                            1234567.89 + i, i % 3 ? "owner" : "pm"});
    s.run_many(
        "INSERT INTO expenses (property_id, date, category, description, amount, charged_to)"
        " VALUES (?, ?, ?, ?, ?, ?)",
        expenses);

    QMainWindow window;
    auto* app = new App(s, &window);
    window.show();
    app->nb->setCurrentWidget(app->texp);
    auto* tab = app->tab<ExpensesTab>();
    ASSERT_NE(tab, nullptr);
    // The longest repetition line: every month chosen.
    tab->ecombo->setCurrentText("Appartamento Panoramico Sul Lago 11");
    tab->e_description->setText("Sostituzione caldaia a condensazione");
    tab->e_amount->setText("1234,50");
    MonthDialog::set_test_mode(true);
    MonthDialog::queue_action([](MonthDialog& d) {
        for (QCheckBox* b : d.months) b->setChecked(true);
        d.confirm_button->click();
    });
    tab->months_button->click();
    for (QSize size : {QSize(1380, 860), QSize(1150, 720)}) {
        window.resize(size);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        const QString name =
            QString("%1/spese_%2x%3.png").arg(dir_name).arg(size.width()).arg(size.height());
        EXPECT_TRUE(window.grab().save(name)) << name.toStdString();
        EXPECT_EQ(window.size(), size);
    }

    MonthChoice start{"2025", {}};
    start.ticked[1] = start.ticked[3] = start.ticked[4] = true;
    MonthDialog dlg(start, &window);
    dlg.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const QString name = dir_name + "/month_dialog.png";
    EXPECT_TRUE(dlg.grab().save(name)) << name.toStdString();
}

// The calendar over one and three months: 70-character names, stays of
// every channel back to back, one overlapping pair, stays across the edges.
TEST(Screenshots, CalendarOneAndThreeMonths) {
    const test::FixedClock fixed_clock;
    const QByteArray out = qgetenv("RR_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "RR_SCREENSHOT_DIR not set";
    test::TempDir dir;
    Store s(dir / "rr.db");
    const Date t = today();
    const std::int64_t first = Date{t.year, t.month, 1}.serial();
    std::vector<Params> props, books;
    for (int i = 0; i < 40; ++i) {
        std::string name = "Appartamento Panoramico Vista Lago con Terrazza e Giardino " +
                           std::to_string(1001 + i) + " Nord";
        name.resize(70, 'x');
        props.push_back({1001 + i, name});
    }
    s.run_many("INSERT INTO properties (id, name) VALUES (?, ?)", props);
    const char* platforms[] = {"Booking.com", "Airbnb", "Vrbo", "Expedia", "Diretto", "Booking"};
    const char* sources[] = {"Lodgify", "Smoobu", "CSV", "iCal", "Beds24", ""};
    int n = 0;
    for (int i = 0; i < 40; ++i) {
        // Back to back from before the first month to after the third.
        std::int64_t day = first - 3 - i % 4;
        while (day < first + 100) {
            const int nights = 1 + (n * 7 + i) % 6;
            const int k = (n + i) % 6;
            books.push_back({52000 + n, 1001 + i, platforms[k],
                             "Ospite Con Un Nome Decisamente Lungo " + std::to_string(n),
                             iso_date(date_of_serial(day)), iso_date(date_of_serial(day + nights)),
                             1234567.89 + n, sources[k],
                             sources[k][0] ? Value("E" + std::to_string(n)) : Value()});
            ++n;
            day += nights + (n % 5 == 0 ? 2 : 0);
        }
    }
    // The pair that collides in the second apartment.
    books.push_back({99001, 1002, "Airbnb", "Doppione Importato Due Volte",
                     iso_date(date_of_serial(first + 5)), iso_date(date_of_serial(first + 9)),
                     980.0, "iCal", "DUP1"});
    s.run_many(
        "INSERT INTO bookings (id, property_id, platform, guest, checkin, checkout, gross,"
        " external_source, external_id, guests, adults_taxable) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?,"
        " 2, 2)",
        books);
    QMainWindow window;
    auto* app = new App(s, &window);
    auto* cal = app->tab<CalendarTab>();
    ASSERT_TRUE(cal);
    window.show();
    app->nb->setCurrentWidget(app->tcal);
    for (int period : {0, 1}) {
        cal->period_cb->setCurrentIndex(period);
        emit cal->period_cb->activated(period);
        for (QSize size : {QSize(1380, 860), QSize(1150, 720)}) {
            window.resize(size);
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
            cal->go_today();
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
            const QString name = QString("%1/calendar_%2m_%3x%4.png")
                                     .arg(QString::fromUtf8(out))
                                     .arg(period ? 3 : 1)
                                     .arg(size.width())
                                     .arg(size.height());
            EXPECT_TRUE(window.grab().save(name)) << name.toStdString();
            EXPECT_EQ(window.size(), size);
        }
    }
}

}  // namespace
}  // namespace rr

namespace rr {
namespace {

// Every tab and page over the widest values: ids above 1,000, seven- and
// eight-digit amounts, 70-character names.
TEST(Screenshots, EveryTabWithTheWidestValues) {
    const test::FixedClock fixed_clock;
    const QByteArray out = qgetenv("RR_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "RR_SCREENSHOT_DIR not set";
    test::TempDir dir;
    test::ScopedEnv env("XDG_CONFIG_HOME", (dir / "config").string());
    Store s(dir / "rr.db");
    test::fill_widest(s);
    QMainWindow window;
    auto* app = new App(s, &window);
    window.show();
    for (QSize size : {QSize(1380, 860), QSize(1150, 720)}) {
        window.resize(size);
        for (int t = 0; t < app->nb->count(); ++t) {
            app->nb->setCurrentIndex(t);
            auto* inner = app->nb->currentWidget()->findChild<QTabWidget*>();
            for (int p = 0; p < (inner ? inner->count() : 1); ++p) {
                if (inner) inner->setCurrentIndex(p);
                for (int i = 0; i < 5; ++i) QApplication::processEvents();
                const QString name = QString("%1/every_%2%3_%4x%5.png")
                                         .arg(QString::fromUtf8(out))
                                         .arg(t)
                                         .arg(inner ? QString("_%1").arg(p) : QString())
                                         .arg(size.width())
                                         .arg(size.height());
                EXPECT_TRUE(window.grab().save(name)) << name.toStdString();
                EXPECT_EQ(window.size(), size);
            }
        }
    }
}

// The "File" menu open over the window, and the window "Cestino" over it
// with deleted rows of every kind, at both sizes.
TEST(Screenshots, FileMenuAndBinWindow) {
    const test::FixedClock fixed_clock;
    const QByteArray out = qgetenv("RR_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "RR_SCREENSHOT_DIR not set";
    test::TempDir dir;
    Store s(dir / "rr.db");
    fill_wide_values(s);
    s.run("UPDATE properties SET name = ? WHERE id = 1001",
          {std::string("Appartamento Panoramico con Terrazza sul Lungotevere e Vista Cupola 01")});
    s.run(
        "INSERT INTO expenses (id, property_id, date, category, description, amount) VALUES "
        "(4321, 1002, '2025-03-02', 'Manutenzione straordinaria', 'Rifacimento completo "
        "impianto idraulico', 1234567.5)");
    s.run(
        "INSERT INTO owner_contracts (property_id, owner_name) VALUES (1003, 'Maria "
        "Antonietta Bianchi Verdi')");
    QMainWindow window;
    auto* app = new App(s, &window);
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 14; ++i) ids.push_back(52000 + i);
    delete_bookings(s, plan_delete(s, ids));
    delete_expense(s, 4321);
    delete_contract(s, 1003);
    delete_property(s, 1005);
    app->refresh();
    window.show();
    QMenu* menu = window.menuBar()->findChild<QMenu*>("file_menu");
    ASSERT_TRUE(menu);
    for (QSize size : {QSize(1380, 860), QSize(1150, 720)}) {
        window.resize(size);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        const QString tag = QString("%1x%2").arg(size.width()).arg(size.height());
        {
            menu->popup(window.mapToGlobal(QPoint(8, window.menuBar()->height())));
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
            QPixmap shot = window.grab();
            QPainter p(&shot);
            p.drawPixmap(window.mapFromGlobal(menu->pos()), menu->grab());
            p.end();
            menu->hide();
            EXPECT_TRUE(shot.save(QString::fromUtf8(out) + "/file_menu_" + tag + ".png"));
        }
        {
            app->open_bin();
            BinWindow* bin = nullptr;
            for (QWidget* t : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<BinWindow*>(t)) bin = b;
            ASSERT_TRUE(bin);
            bin->select_rows({1, 2});
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
            QPixmap shot = window.grab();
            QPainter p(&shot);
            QPixmap dlg = bin->grab();
            p.drawPixmap((shot.width() - dlg.width()) / 2, (shot.height() - dlg.height()) / 2, dlg);
            p.end();
            EXPECT_TRUE(shot.save(QString::fromUtf8(out) + "/bin_window_" + tag + ".png"));
            bin->close();
            QApplication::processEvents();
        }
    }
}

}  // namespace
}  // namespace rr
