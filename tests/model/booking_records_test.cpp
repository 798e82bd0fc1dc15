#include "model/booking_records.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/dates.h"
#include "base/numbers.h"
#include "model/platform_defaults.h"
#include "store/lodgify_tables.h"
#include "store/store.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

BookingFormTexts form(std::string ci, std::string co) {
    BookingFormTexts f;
    f.property = "Casa Blu";
    f.guest = "Rossi";
    f.checkin = std::move(ci);
    f.checkout = std::move(co);
    f.gross = "500";
    return f;
}

TEST(FormCount, WholePartNeverNegative) {
    EXPECT_EQ(form_count("2,7"), 2);
    EXPECT_EQ(form_count("2.7"), 2);
    EXPECT_EQ(form_count("-1"), 0);
    EXPECT_EQ(form_count("abc"), 0);
    EXPECT_EQ(form_count(""), 0);
    EXPECT_EQ(form_count(" 3 "), 3);
}

TEST(ComposeGuests, SumOfCountsOrTotalAsAdults) {
    struct Case {
        const char *a, *mt, *me, *oe, *total;
        Composition out;
    };
    const Case cases[] = {
        {"0", "0", "0", "0", "3", {3, 0, 0, 0, 3}},    {"2", "1", "0", "1", "9", {2, 1, 0, 1, 4}},
        {"0", "0", "0", "0", "", {1, 0, 0, 0, 1}},     {"0", "0", "0", "0", "x", {1, 0, 0, 0, 1}},
        {"0", "0", "0", "0", "-4", {1, 0, 0, 0, 1}},   {"0", "0", "0", "0", "2,9", {2, 0, 0, 0, 2}},
        {"-1", "0", "2,7", "0", "5", {0, 0, 2, 0, 2}},
    };
    for (const auto& c : cases) {
        BookingFormTexts f;
        f.adults_taxable = c.a;
        f.minors_taxable = c.mt;
        f.minors_exempt = c.me;
        f.other_exempt = c.oe;
        f.guests = c.total;
        EXPECT_EQ(compose_guests(f), c.out)
            << c.a << " " << c.mt << " " << c.me << " " << c.oe << " / " << c.total;
    }
}

TEST(ReadBookingForm, AddRefusalsHaveNoFullStop) {
    auto problem = [](const BookingFormTexts& f, std::optional<std::int64_t> pid) {
        auto r = read_booking_form(f, pid, FormAction::add);
        return std::get<FormProblem>(r);
    };
    EXPECT_EQ(problem(form("2024-03-01", "2024-03-05"), std::nullopt),
              (FormProblem{"Prenotazioni", "Seleziona immobile"}));
    const FormProblem bad{"Prenotazioni", "Inserisci check-in e check-out validi"};
    EXPECT_EQ(problem(form(" 2024-03-01", "2024-03-05"), 1), bad);
    EXPECT_EQ(problem(form("2024-03-01", "2024-03-05 "), 1), bad);
    EXPECT_EQ(problem(form("2024-03-01", ""), 1), bad);
    EXPECT_EQ(problem(form("2024-02-30", "2024-03-05"), 1), bad);
    const FormProblem order{"Prenotazioni", "Il check-out deve essere successivo al check-in"};
    EXPECT_EQ(problem(form("2024-03-05", "2024-03-05"), 1), order);
    EXPECT_EQ(problem(form("05/03/2024", "2024-03-05"), 1), order);
    EXPECT_EQ(problem(form("2024-03-06", "2024-03-05"), 1), order);
}

TEST(ReadBookingForm, EditRefusalsEndWithFullStop) {
    auto problem = [](const BookingFormTexts& f, std::optional<std::int64_t> pid) {
        return std::get<FormProblem>(read_booking_form(f, pid, FormAction::edit));
    };
    EXPECT_EQ(problem(form("2024-03-01", "2024-03-05"), std::nullopt),
              (FormProblem{"Modifica prenotazione", "Seleziona un appartamento."}));
    EXPECT_EQ(problem(form("x", "2024-03-05"), 1),
              (FormProblem{"Modifica prenotazione", "Inserisci check-in e check-out validi."}));
    EXPECT_EQ(
        problem(form("2024-03-05", " 2024-03-05 "), 1),
        (FormProblem{"Modifica prenotazione", "Il check-out deve essere successivo al check-in."}));
}

TEST(ReadBookingForm, AddKeepsDatesAsTypedEditTrimsThem) {
    auto f = form("05/03/2024", "2024-03-08");
    f.gross = "12,5";
    f.extra = " ";  // blank: none
    auto in = std::get<BookingEntry>(read_booking_form(f, 7, FormAction::add));
    EXPECT_EQ(in.property_id, 7);
    EXPECT_EQ(in.checkin, "05/03/2024");
    EXPECT_EQ(in.checkout, "2024-03-08");
    EXPECT_DOUBLE_EQ(in.gross, 12.5);
    EXPECT_DOUBLE_EQ(in.extra, 0);
    // Text that is no amount is refused, naming the field.
    f.extra = "x";
    EXPECT_EQ(
        std::get<FormProblem>(read_booking_form(f, 7, FormAction::edit)),
        (FormProblem{"Modifica prenotazione",
                     "Importo non valido: scrivi per esempio 1.200,50.\nCampo: Spese extra"}));

    auto e = std::get<BookingEntry>(
        read_booking_form(form(" 2024-03-01", "2024-03-04\t"), 7, FormAction::edit));
    EXPECT_EQ(e.checkin, "2024-03-01");
    EXPECT_EQ(e.checkout, "2024-03-04");
}

TEST(ReadBookingForm, ImpossibleStaysAndUnreadableAmountsAreRefused) {
    static constexpr const char* GROSS_REFUSED =
        "Importo non valido: scrivi per esempio 1.200,50.\nCampo: Incasso lordo";
    static constexpr const char* EXTRA_REFUSED =
        "Importo non valido: scrivi per esempio 1.200,50.\nCampo: Spese extra";
    struct Case {
        const char *checkin, *checkout, *gross, *extra;
        const char* text;  // empty: accepted
    };
    const Case cases[] = {
        {"1999-12-31", "2000-01-02", "", "0",
         "Data di check-in non valida (un giorno reale, anno da 2000 a 2100)"},
        {"2100-12-30", "2101-01-02", "", "0",
         "Data di check-out non valida (un giorno reale, anno da 2000 a 2100)"},
        {"0001-01-01", "0001-01-05", "", "0",
         "Data di check-in non valida (un giorno reale, anno da 2000 a 2100)"},
        {"2024-01-01", "2025-01-01", "", "0", "Il soggiorno supera 365 notti"},  // 366: leap
        {"2024-01-01", "2024-12-31", "", "0", ""},                               // 365 nights
        {"2000-01-01", "2000-01-02", "", "0", ""},
        {"2100-12-30", "2100-12-31", "", "0", ""},
        {"2024-03-01", "2024-03-04", "abc", "0", GROSS_REFUSED},
        {"2024-03-01", "2024-03-04", "=1+1", "0", GROSS_REFUSED},
        {"2024-03-01", "2024-03-04", "nan", "0", GROSS_REFUSED},
        {"2024-03-01", "2024-03-04", "1e999", "0", GROSS_REFUSED},
        {"2024-03-01", "2024-03-04", "1e16", "0", GROSS_REFUSED},
        {"2024-03-01", "2024-03-04", "100", "x", EXTRA_REFUSED},
        {"2024-03-01", "2024-03-04", " 1250,50 ", "-3.5", ""},
        {"2024-03-01", "2024-03-04", "1.250,50", "", ""},
        {"2024-03-01", "2024-03-04", "", "", ""},
    };
    for (const Case& c : cases) {
        auto f = form(c.checkin, c.checkout);
        f.gross = c.gross;
        f.extra = c.extra;
        const auto got = read_booking_form(f, 7, FormAction::add);
        if (*c.text == '\0') {
            EXPECT_TRUE(std::holds_alternative<BookingEntry>(got)) << c.checkin << " " << c.gross;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<FormProblem>(got)) << c.checkin << " " << c.gross;
        EXPECT_EQ(std::get<FormProblem>(got), (FormProblem{"Prenotazioni", c.text}));
        // Editing says the same, a date's text with a full stop.
        const bool amount = c.text == GROSS_REFUSED || c.text == EXTRA_REFUSED;
        EXPECT_EQ(std::get<FormProblem>(read_booking_form(f, 7, FormAction::edit)).text,
                  std::string(c.text) + (amount ? "" : "."));
    }
}

TEST(DefaultBookingForm, TodayAndDefaults) {
    set_clock_local(2028, 2, 29, 23, 59, 0);
    auto f = default_booking_form();
    auto d = parse_date(f.checkin);
    ASSERT_TRUE(d);
    EXPECT_EQ(*d, (Date{2028, 2, 29}));
    EXPECT_EQ(f.checkin.size(), 10u);
    EXPECT_EQ(f.property, "");
    EXPECT_EQ(f.platform, "Booking");
    EXPECT_EQ(f.adults_taxable, "1");
    EXPECT_EQ(f.minors_taxable, "0");
    EXPECT_EQ(f.guests, "1");
    EXPECT_EQ(f.gross, "");
    EXPECT_EQ(f.extra, "0");
}

class BookingStoreTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    Store s{dir / "db.sqlite"};

    std::int64_t prop(const std::string& name) {
        s.run("INSERT INTO properties (name) VALUES (?)", {name});
        return s.last_insert_id();
    }
    std::int64_t synced(const std::string& ext, const std::string& source = "Lodgify") {
        s.run(
            "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross, "
            "external_id, external_source, external_property_id, notes, city_tax, "
            "manual_platform, manual_pm, created) VALUES (1, 'Airbnb', 'Ext', '2024-05-01', "
            "'2024-05-03', 300, ?, ?, 'P9', 'nota', 12, 5, 6, 'c0')",
            {ext, source});
        return s.last_insert_id();
    }
    BookingEntry input(std::int64_t pid) {
        auto f = form("2024-03-01", "2024-03-05");
        f.adults_taxable = "2";
        f.minors_exempt = "1";
        f.extra = "10,5";
        return std::get<BookingEntry>(read_booking_form(f, pid, FormAction::add));
    }
};

TEST_F(BookingStoreTest, InsertWritesFormColumnsOnly) {
    auto pid = prop("Casa Blu");
    auto id = insert_booking(s, input(pid));
    auto r = read_booking(s, id);
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["property_id"], Value(static_cast<long long>(pid)));
    EXPECT_EQ((*r)["platform"].text(), "Booking");
    EXPECT_EQ((*r)["guest"].text(), "Rossi");
    EXPECT_EQ((*r)["checkin"].text(), "2024-03-01");
    EXPECT_DOUBLE_EQ(num((*r)["gross"]), 500);
    EXPECT_DOUBLE_EQ(num((*r)["extra"]), 10.5);
    EXPECT_EQ(whole((*r)["guests"]), 3);
    EXPECT_EQ(whole((*r)["adults_taxable"]), 2);
    EXPECT_EQ(whole((*r)["minors_exempt"]), 1);
    EXPECT_DOUBLE_EQ(num((*r)["city_tax"]), 0);
    EXPECT_TRUE((*r)["manual_platform"].is_null());
    EXPECT_TRUE((*r)["manual_pm"].is_null());
    EXPECT_TRUE((*r)["external_id"].is_null());
    EXPECT_EQ(whole((*r)["manual_override"]), 0);
    EXPECT_TRUE(parse_date((*r)["created"].text().substr(0, 10)));
    EXPECT_NE((*r)["created"].text().find('.'), std::string::npos);
}

TEST_F(BookingStoreTest, UpdateKeepsOtherColumnsAndProtectsSynchronised) {
    prop("Casa Blu");
    auto pid2 = prop("Casa Verde");
    auto id = synced("L-1", "Smoobu");
    auto before = *read_booking(s, id);
    update_booking(s, before, input(pid2));
    auto r = *read_booking(s, id);
    EXPECT_EQ(r["property_id"], Value(static_cast<long long>(pid2)));
    EXPECT_EQ(r["guest"].text(), "Rossi");
    EXPECT_EQ(whole(r["guests"]), 3);
    EXPECT_EQ(whole(r["manual_override"]), 1);
    for (const char* col : {"notes", "city_tax", "manual_platform", "manual_pm", "external_id",
                            "external_source", "external_property_id", "created"})
        EXPECT_EQ(r[col], before[col]) << col;

    // A manual booking keeps its flag as stored.
    auto m = insert_booking(s, input(pid2));
    update_booking(s, *read_booking(s, m), input(pid2));
    EXPECT_EQ(whole((*read_booking(s, m))["manual_override"]), 0);
}

TEST_F(BookingStoreTest, SynchronisedMeansTrimmedExternalId) {
    auto a = synced("  ");
    auto b = synced(" 42 ", "CSV");
    EXPECT_FALSE(is_synchronised(*read_booking(s, a)));
    EXPECT_TRUE(is_synchronised(*read_booking(s, b)));
    EXPECT_FALSE(is_synchronised(*read_booking(s, insert_booking(s, input(1)))));
}

TEST_F(BookingStoreTest, LargeAmountsLoadIntoTheFormWithoutExponent) {
    auto pid = prop("Casa Blu");
    const std::pair<double, const char*> cases[] = {{100000, "100.000,00"},
                                                    {20000000, "20.000.000,00"},
                                                    {1234.565, "1.234,565"},
                                                    {12.5, "12,50"}};
    for (const auto& [gross, shown] : cases) {
        s.run("INSERT INTO bookings (property_id, gross, extra) VALUES (?, ?, ?)",
              {pid, gross, gross});
        auto f = booking_form_texts(s, s.last_insert_id());
        ASSERT_TRUE(f);
        EXPECT_EQ(f->gross, shown);
        EXPECT_EQ(f->extra, shown);
    }
}

TEST_F(BookingStoreTest, FormTextsOfStoredBooking) {
    auto pid = prop("Casa Blu");
    auto id = insert_booking(s, input(pid));
    auto f = booking_form_texts(s, id);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->property, "Casa Blu");
    EXPECT_EQ(f->platform, "Booking");
    EXPECT_EQ(f->checkin, "2024-03-01");
    EXPECT_EQ(f->adults_taxable, "2");
    EXPECT_EQ(f->minors_exempt, "1");
    EXPECT_EQ(f->guests, "3");
    EXPECT_EQ(f->gross, "500,00");
    EXPECT_EQ(f->extra, "10,50");

    // All-zero composition shows the guest total as adults; empty values
    // show their defaults; an apartment that is gone shows no name.
    s.run(
        "INSERT INTO bookings (property_id, platform, guests, adults_taxable, minors_taxable, "
        "minors_exempt, other_exempt) VALUES (99, NULL, 4, 0, 0, 0, 0)");
    auto g = *booking_form_texts(s, s.last_insert_id());
    EXPECT_EQ(g.property, "");
    EXPECT_EQ(g.platform, "");
    EXPECT_EQ(g.adults_taxable, "4");
    EXPECT_EQ(g.guests, "4");
    EXPECT_EQ(g.gross, "0,00");
    EXPECT_EQ(g.extra, "0,00");
    s.run("INSERT INTO bookings (property_id, guests) VALUES (1, 0)");
    auto h = *booking_form_texts(s, s.last_insert_id());
    EXPECT_EQ(h.guests, "1");
    EXPECT_EQ(h.adults_taxable, "1");

    EXPECT_FALSE(booking_form_texts(s, 12345));
}

TEST_F(BookingStoreTest, DeleteThreeWithOneSynchronised) {
    auto pid = prop("Casa Blu");
    auto a = insert_booking(s, input(pid));
    auto b = synced("L-7");
    auto c = insert_booking(s, input(pid));
    auto plan = plan_delete(s, {a, 999, b, c});
    EXPECT_EQ(plan.rows.size(), 3u);
    EXPECT_EQ(plan.synchronised, 1);
    EXPECT_EQ(plan.manual, 2);
    EXPECT_EQ(delete_question(plan),
              "Eliminare 3 prenotazioni selezionate?\n\nPrenotazioni Lodgify: 1\n"
              "Prenotazioni manuali: 2\n\n"
              "Le prenotazioni Lodgify verranno eliminate SOLO da Varnolt Rorora Rovorez.\n"
              "Lodgify NON verrà modificato.\n"
              "Saranno inserite tra le Eliminate localmente e non ricompariranno alla prossima "
              "sincronizzazione.\n\nProcedere?");
    auto out = delete_bookings(s, plan);
    EXPECT_EQ(out.deleted, 3);
    EXPECT_EQ(out.ignored, 1);
    EXPECT_TRUE(s.all("SELECT id FROM bookings").empty());
    auto ig = s.one("SELECT * FROM lodgify_ignored_bookings WHERE external_id = 'L-7'");
    ASSERT_TRUE(ig);
    EXPECT_EQ((*ig)["guest"].text(), "Ext");
    EXPECT_EQ((*ig)["external_property_id"].text(), "P9");
    EXPECT_EQ((*ig)["reason"].text(), "Eliminata manualmente");
    EXPECT_TRUE(lodgify_is_ignored(s, Value("L-7")));
    EXPECT_EQ(delete_log_text(out),
              "Eliminate localmente 3 prenotazioni; 1 provenivano da Lodgify.");
    EXPECT_EQ(delete_info_text(out),
              "Prenotazioni eliminate: 3\nRegistrate tra le eliminate localmente: 1");
}

TEST_F(BookingStoreTest, DeleteOnlyManualHasNoLodgifyParagraph) {
    auto a = insert_booking(s, input(1));
    auto plan = plan_delete(s, {a});
    EXPECT_EQ(delete_question(plan),
              "Eliminare la prenotazione selezionata?\n\nPrenotazioni Lodgify: 0\n"
              "Prenotazioni manuali: 1\n\nProcedere?");
    auto out = delete_bookings(s, plan);
    EXPECT_EQ(out.ignored, 0);
    EXPECT_EQ(delete_log_text(out),
              "Eliminate localmente 1 prenotazioni; 0 provenivano da Lodgify.");
    EXPECT_TRUE(s.all("SELECT * FROM lodgify_ignored_bookings").empty());
    EXPECT_TRUE(plan_delete(s, {a}).rows.empty());
}

}  // namespace
}  // namespace rr

namespace rr {
namespace {

TEST_F(BookingStoreTest, CityTaxCollectorIsWrittenReadBackAndDefaultsByPlatform) {
    auto pid = prop("Casa Blu");
    save_platform_default(s, {"Airbnb", true, true});
    EXPECT_STREQ(default_city_tax_by(s, "Airbnb"), "Portale");
    EXPECT_STREQ(default_city_tax_by(s, "airbnb.it"), "Portale");
    EXPECT_STREQ(default_city_tax_by(s, "Booking"), "Gestore");
    EXPECT_STREQ(default_city_tax_by(s, ""), "Gestore");

    auto f = form("2024-03-01", "2024-03-05");
    f.city_tax_by = "Portale";
    auto id = insert_booking(s, std::get<BookingEntry>(read_booking_form(f, pid, FormAction::add)));
    EXPECT_EQ(read_booking(s, id)->get("city_tax_collected_by").text(), "portal");
    EXPECT_EQ(booking_form_texts(s, id)->city_tax_by, "Portale");

    f.city_tax_by = "Gestore";
    update_booking(s, *read_booking(s, id),
                   std::get<BookingEntry>(read_booking_form(f, pid, FormAction::edit)));
    EXPECT_EQ(read_booking(s, id)->get("city_tax_collected_by").text(), "manager");
    EXPECT_EQ(booking_form_texts(s, id)->city_tax_by, "Gestore");
    // Anything but the portal's word reads as the manager.
    EXPECT_STREQ(city_tax_by_text(" portal "), "Portale");
    EXPECT_STREQ(city_tax_by_text("PORTAL"), "Gestore");
    EXPECT_STREQ(city_tax_by_text(""), "Gestore");
}

}  // namespace
}  // namespace rr
