// The register's files: the Alloggiati Web code tables the portal publishes
// (Luoghi, Tipi_Documento, Tipi_Alloggiato) and guests' cards from a CSV of
// an online check-in form or a spreadsheet.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/alloggiati.h"
#include "store/guest_store.h"

namespace rr {

class Store;

inline constexpr const char* ALLOGGIATI_TABLES_TITLE = "Importa tabelle Alloggiati";
inline constexpr const char* GUEST_IMPORT_TITLE = "Importa ospiti";

struct CodeTableImport {
    bool ok = false;
    // "Luoghi: 8.123 (di cui 1.204 soppressi)", one per table read.
    std::vector<std::string> lines;
    std::string error;  // why nothing more was written
};

// Reads each file (UTF-8, else Windows-1252; byte-order mark dropped; ";"
// separated with an optional header line), tells its table by its content
// (a province column: Luoghi; else 5-character codes: Tipi_Documento,
// 2-character: Tipi_Alloggiato; the portal's zip of them, each file it
// holds), and replaces that table whole in one
// commit, with the date of the import. Every file is read and checked
// before anything is written; a file that is not a table writes nothing.
CodeTableImport import_alloggiati_tables(Store& s, const std::vector<std::filesystem::path>& files);

struct GuestImport {
    bool ok = false;  // at least one booking's guests were imported
    std::int64_t guests = 0;
    std::int64_t bookings = 0;
    std::map<std::string, std::int64_t> refused;  // rows by reason
    std::vector<std::string> details;             // "Riga 5: ..." (the first ones)
    std::string error;                            // the file could not be read
    std::string text() const;
};

// The headers the guest file is read by, in file order ("Prenotazione",
// "Ruolo", "Cognome"...); the last two are optional.
const std::vector<std::string>& guest_file_headers();

// A booking's guests are replaced by its rows of the file only when every
// one of them passes the checks of the booking form; each booking in its own
// commit.
GuestImport import_guests(Store& s, const std::filesystem::path& file);

}  // namespace rr
