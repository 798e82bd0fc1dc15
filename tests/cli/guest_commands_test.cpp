#include "cli/guest_commands.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "model/alloggiati.h"
#include "model/booking_records.h"
#include "model/guest_fixture.h"
#include "model/guests.h"
#include "store/backup.h"
#include "store/store.h"
#include "support/run_binary.h"
#include "support/store_files.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using test::foreign_member;
using test::italian_head;

struct Ran {
    int status;
    std::string out, err;
};

Ran call(const Subcommand& c, Store& s, const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int st = c.run(s, args, out, err);
    return {st, out.str(), err.str()};
}

class GuestCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        test::load_alloggiati_tables(s);
        s.run("INSERT INTO properties (name, alloggiati_id) VALUES ('Casa', '')");
        casa = s.last_insert_id();
        s.run("INSERT INTO properties (name) VALUES ('Attico')");
        attico = s.last_insert_id();
        s.run(
            "INSERT INTO bookings (property_id, guest, checkin, checkout, guests) "
            "VALUES (?, 'Prenotante', '2026-08-01', '2026-08-04', 2)",
            {casa});
        booking = s.last_insert_id();
        save_guests(s, booking,
                    {italian_head(ROLE_FAMILY_HEAD, "Zanzibarelli", "Ottavio", 1, "1977-07-17",
                                  "QZ7788990"),
                     foreign_member(ROLE_FAMILY_MEMBER, "Zanzibarelli", "Ida", 2, "1979-09-19",
                                    test::GERMANIA)});
        s.run(
            "INSERT INTO bookings (property_id, guest, checkin, checkout, guests) "
            "VALUES (?, 'Altro', '2026-08-01', '2026-08-02', 1)",
            {attico});
        other = s.last_insert_id();
        save_guests(s, other,
                    {italian_head(ROLE_SINGLE, "Rossi", "Mario", 1, "1975-03-15", "CA1234567")});
    }
    void TearDown() override { reset_clock(); }

    test::TempDir home, keys;
    test::ScopedEnv local{"LOCALAPPDATA", home.path().string()};
    test::ScopedEnv xdg{"XDG_CONFIG_HOME", keys.path().string()};
    Store s{Store::default_file()};
    std::int64_t casa = 0, attico = 0, booking = 0, other = 0;
};

TEST_F(GuestCommands, GuestsOfABookingAsJsonWithTheDocumentMasked) {
    mark_guests_sent(s, {other});
    Ran r = call(guests_command(), s, {"--booking", std::to_string(booking)});
    ASSERT_EQ(r.status, 0) << r.err;
    const json want = json::parse(R"([
      {"position": 1, "role": 17, "surname": "Zanzibarelli", "first_name": "Ottavio", "sex": 1,
       "birth_date": "1977-07-17", "birth_comune": "405058091", "birth_province": "RM",
       "birth_state": "100000100", "citizenship": "100000100", "document_type": "IDENT",
       "document_number": "*****990", "document_place": "405058091", "residence_state": null,
       "residence_comune": null, "sent_at": null},
      {"position": 2, "role": 19, "surname": "Zanzibarelli", "first_name": "Ida", "sex": 2,
       "birth_date": "1979-09-19", "birth_comune": null, "birth_province": null,
       "birth_state": "100000216", "citizenship": "100000216", "document_type": null,
       "document_number": null, "document_place": null, "residence_state": null,
       "residence_comune": null, "sent_at": null}])");
    EXPECT_EQ(json::parse(r.out), want);
    EXPECT_EQ(r.out.find("QZ7788990"), std::string::npos);
    // Sent: the document's fields are erased, so null.
    Ran sent = call(guests_command(), s, {"--booking", std::to_string(other)});
    const json g = json::parse(sent.out)[0];
    EXPECT_TRUE(g["document_type"].is_null());
    EXPECT_TRUE(g["document_number"].is_null());
    EXPECT_TRUE(g["sent_at"].is_string());

    EXPECT_EQ(call(guests_command(), s, {"--booking", "999"}).status, 1);
    EXPECT_EQ(call(guests_command(), s, {"--booking", "x"}).status, EXIT_USAGE);
    EXPECT_EQ(call(guests_command(), s, {}).status, EXIT_USAGE);
}

TEST_F(GuestCommands, DueThenSentForOneApartment) {
    set_clock_local(2026, 8, 2, 9, 0, 0);
    Ran r = call(alloggiati_command(), s, {"due"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(r.out), json::parse(R"([
      {"booking": )" + std::to_string(booking) +
                                              R"(, "property": "Casa", "checkin": "2026-08-01",
       "guests": 2, "deadline": "2026-08-02", "overdue": false},
      {"booking": )" + std::to_string(other) + R"(, "property": "Attico", "checkin": "2026-08-01",
       "guests": 1, "deadline": "2026-08-01", "overdue": true}])"));
    Ran sent =
        call(alloggiati_command(), s, {"sent", "--date", "2026-08-01", "--property", "Attico"});
    ASSERT_EQ(sent.status, 0) << sent.err;
    EXPECT_EQ(sent.out, "Schedine segnate come inviate: 1\n");
    EXPECT_EQ(json::parse(call(alloggiati_command(), s, {"due"}).out).size(), 1u);
    EXPECT_EQ(call(alloggiati_command(), s, {"sent", "--date", "01/08/2026"}).status, EXIT_USAGE);
    EXPECT_EQ(
        call(alloggiati_command(), s, {"sent", "--date", "2026-08-01", "--property", "Nessuna"})
            .status,
        1);
    EXPECT_EQ(call(alloggiati_command(), s, {"altro"}).status, EXIT_USAGE);
}

TEST_F(GuestCommands, ExportWarnsForAnotherDayAndRefusesWithoutAFile) {
    const fs::path file = home / "alloggiati.txt";
    set_clock_local(2026, 8, 2, 9, 0, 0);
    Ran yesterday = call(alloggiati_command(), s, {"due"});  // warm: the clock is read
    (void)yesterday;
    std::ostringstream out, err;
    ASSERT_EQ(run_export_alloggiati(s, {"--date", "2026-08-01", file.string()}, out, err), 0)
        << err.str();
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(test::read_bytes(file).size(), 168u * 3 + 4);
    fs::remove(file);

    set_clock_local(2026, 8, 9, 9, 0, 0);
    std::ostringstream out2, err2;
    ASSERT_EQ(run_export_alloggiati(s, {"--date", "2026-08-01", file.string()}, out2, err2), 0);
    EXPECT_EQ(err2.str(), std::string(ALLOGGIATI_DAY_WARNING) + "\n");
    fs::remove(file);

    auto g = read_guests(s, booking);
    g[1].citizenship.clear();
    save_guests(s, booking, g);
    std::ostringstream out3, err3;
    EXPECT_EQ(run_export_alloggiati(s, {"--date", "2026-08-01", file.string()}, out3, err3), 1);
    EXPECT_EQ(err3.str(),
              "Prenotazione " + std::to_string(booking) + ", ospite 2: manca Cittadinanza.\n");
    EXPECT_FALSE(fs::exists(file));
    std::ostringstream o4, e4;
    EXPECT_EQ(run_export_alloggiati(s, {file.string()}, o4, e4), EXIT_USAGE);
}

// Every form in which a text could sit in a file: as typed, upper and lower
// case, UTF-16 both ways, and base64 at each of the three alignments.
std::vector<std::string> forms(const std::string& t) {
    std::vector<std::string> out;
    std::string up = t, low = t;
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& v : {t, up, low}) {
        out.push_back(v);
        std::string le, be;
        for (char c : v) le += std::string{c, '\0'}, be += std::string{'\0', c};
        out.push_back(le);
        out.push_back(be);
        for (std::size_t pad = 0; pad < 3; ++pad) {
            const std::string in = std::string(pad, 'x') + v;
            std::string b64(sodium_base64_ENCODED_LEN(in.size(), sodium_base64_VARIANT_ORIGINAL),
                            '\0');
            sodium_bin2base64(b64.data(), b64.size(),
                              reinterpret_cast<const unsigned char*>(in.data()), in.size(),
                              sodium_base64_VARIANT_ORIGINAL);
            b64.resize(std::strlen(b64.c_str()));
            // The characters that only the text decides.
            const std::size_t from = (pad * 8 + 5) / 6;
            const std::size_t full = (in.size() / 3) * 4;
            if (full > from + 4) out.push_back(b64.substr(from, full - from));
        }
    }
    return out;
}

TEST_F(GuestCommands, NoIdentityInClearInTheFileItsCopiesTheBinOrTheExports) {
    // Another booking of the same guest, deleted: into the bin.
    s.run(
        "INSERT INTO bookings (property_id, guest, checkin, checkout) "
        "VALUES (?, 'Cancellata', '2026-07-01', '2026-07-03')",
        {casa});
    const auto gone = s.last_insert_id();
    save_guests(
        s, gone,
        {italian_head(ROLE_SINGLE, "Zanzibarelli", "Ottavio", 1, "1977-07-17", "QZ7788990")});
    delete_bookings(s, plan_delete(s, {gone}));
    // The day's copy, made at the first start of the day.
    StartEnv env;
    env.day = Date{2026, 8, 2};
    StartNotes notes = after_open(s, env);
    ASSERT_TRUE(notes.copy) << notes.copy_problem;

    std::vector<fs::path> files = {s.file(), fs::path(s.file().string() + "-wal"), *notes.copy};
    ASSERT_TRUE(fs::exists(files[1]));
    // Every export: the CSV files and the PDF reports of every kind.
    for (const char* kind : {"city_tax", "pm", "report", "dashboard"}) {
        const fs::path out = home / (std::string("e_") + kind + ".csv");
        auto r = test::run_binary({"export", "csv", kind, out.string()}, home);
        ASSERT_EQ(r.status, 0) << r.err;
        files.push_back(out);
    }
    for (const char* kind : {"bookings", "city_tax", "report"}) {
        const fs::path out = home / (std::string("e_") + kind + ".pdf");
        auto r = test::run_binary({"export", "pdf", kind, out.string()}, home);
        ASSERT_EQ(r.status, 0) << r.err;
        files.push_back(out);
    }
    auto listing = test::run_binary({"bookings"}, home);
    ASSERT_EQ(listing.status, 0) << listing.err;
    const fs::path listing_file = home / "bookings.json";
    std::ofstream(listing_file, std::ios::binary) << listing.out << listing.err;
    files.push_back(listing_file);

    std::vector<std::string> needles;
    for (const char* secret : {"Zanzibarelli", "QZ7788990", "1977-07-17", "17/07/1977"})
        for (const std::string& f : forms(secret)) needles.push_back(f);
    for (const fs::path& f : files) {
        const std::string bytes = test::read_bytes(f);
        ASSERT_FALSE(bytes.empty()) << f;
        for (const std::string& n : needles)
            EXPECT_EQ(bytes.find(n), std::string::npos) << f << " holds " << n;
    }
    // The check itself finds a surname inside a longer text in base64 and UTF-16.
    for (const char* around : {"{\"s\":\"Zanzibarelli\"}", "xZanzibarelli", "xyZanzibarelli"}) {
        const std::string in = around;
        std::string b64(sodium_base64_ENCODED_LEN(in.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
        sodium_bin2base64(b64.data(), b64.size(), reinterpret_cast<const unsigned char*>(in.data()),
                          in.size(), sodium_base64_VARIANT_ORIGINAL);
        bool found = false;
        for (const std::string& n : forms("Zanzibarelli"))
            found = found || b64.find(n) != std::string::npos;
        EXPECT_TRUE(found) << around;
    }
}

TEST_F(GuestCommands, TheBinaryImportsTablesAndWritesTheFileOfAnotherDayWithAWarning) {
    // A day within a year of the stays: the binary's start erases none of them.
    set_clock_local(2026, 9, 1, 10, 0, 0);
    auto tables = test::run_binary(
        {"import", "alloggiati-tables", test::alloggiati_data("Luoghi.csv").string(),
         test::alloggiati_data("Tipi_Documento.csv").string()},
        home);
    ASSERT_EQ(tables.status, 0) << tables.err;
    EXPECT_EQ(tables.out, "Luoghi: 11 (di cui 2 soppressi)\nTipi_Documento: 3\n");
    s.run("UPDATE bookings SET checkin = '2020-02-03', checkout = '2020-02-05'");
    // Kept long enough that the start erases none of them.
    s.run("UPDATE guest_settings SET guest_retention_months = 1200");
    const fs::path file = home / "a.txt";
    auto r = test::run_binary(
        {"export", "alloggiati", "--date", "2020-02-03", file.string(), "--property", "Casa"},
        home);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, std::string(ALLOGGIATI_DAY_WARNING) + "\n");
    const std::string bytes = test::read_bytes(file);
    EXPECT_EQ(bytes.substr(0, 30), "1703/02/202002ZANZIBARELLI    ");
    auto bad = test::run_binary({"import", "alloggiati-tables"}, home);
    EXPECT_EQ(bad.status, EXIT_USAGE);
}

}  // namespace
}  // namespace rr
