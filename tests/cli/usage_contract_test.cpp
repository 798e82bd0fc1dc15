// The command line as scripts rely on it: for every subcommand its usage
// errors (an unknown option, a missing value, a wrong value of each option,
// a stray argument), the texts and the exit codes, exactly. Recorded from
// the program, so that a change to how options are read shows here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;
    const char* err;
};

struct Group {
    const char* name;
    std::vector<Case> cases;
};

// The main usage, shared by --help and the unknown commands.
const std::string MAIN_USAGE =
    "Uso: rorora-rovorez [--version | --help | COMANDO [OPZIONI]]\nSenza argomenti apre la "
    "finestra del programma.\n\nComandi:\n  rorora-rovorez totals [--property NOME] [--month "
    "Tutti|1..12] [--year ANNO]\n  rorora-rovorez bookings [--property NOME] [--month Tutti|1..12] "
    "[--year ANNO]\n  rorora-rovorez sync lodgify | sync channel PROVIDER | sync ical\n  "
    "rorora-rovorez import csv FILE [--property NOME] [--platform NOME] [--date-order dmy|mdy|ymd] "
    "[--number-format it|en] [--encoding utf-8|windows-1252|utf-16le|utf-16be] [--column "
    "CAMPO=COLONNA]... | import ical FILE|URL --property NOME | import guests FILE | import "
    "alloggiati-tables FILE...\n  rorora-rovorez settlement close|pay --property NOME --month "
    "1..12 --year ANNO [--date AAAA-MM-GG]\n  rorora-rovorez settlements [--year ANNO]\n  "
    "rorora-rovorez withholding --year ANNO\n  rorora-rovorez backup FILE\n  rorora-rovorez "
    "restore FILE\n  rorora-rovorez overlaps [--property NOME]\n  rorora-rovorez occupancy "
    "[--property NOME] [--month Tutti|1..12] [--year ANNO]\n  rorora-rovorez diagnostics channel "
    "PROVIDER\n  rorora-rovorez city-tax --property NOME --year ANNO [--period N]\n  "
    "rorora-rovorez city-tax pay --property NOME --year ANNO --period N --date AAAA-MM-GG --amount "
    "IMPORTO [--reference TESTO]\n  rorora-rovorez city-tax declaration --year ANNO\n  "
    "rorora-rovorez guests --booking ID\n  rorora-rovorez alloggiati due | alloggiati sent --date "
    "AAAA-MM-GG [--property NOME]\n  rorora-rovorez export pdf|csv TIPO FILE [--property NOME] "
    "[--month Tutti|1..12] [--year ANNO] | export alloggiati --date AAAA-MM-GG FILE [--property "
    "NOME]\n";

const std::vector<Group>& groups() {
    static const std::vector<Group> all = {
        {"program",
         {
             {{"--help"}, 0, "@usage", ""},
             {{"--version"}, 0, "Varnolt Rorora Rovorez 3.0.2\n", ""},
             {{"--bogus"}, 2, "", "Comando sconosciuto: --bogus\n@usage"},
         }},
        {"frobnicate",
         {
             {{"frobnicate"}, 2, "", "Comando sconosciuto: frobnicate\n@usage"},
         }},
        {"totals",
         {
             {{"totals", "--help"},
              2,
              "",
              "Opzione sconosciuta: --help\nUso: rorora-rovorez totals [--property NOME] [--month "
              "Tutti|1..12] [--year ANNO]\n"},
             {{"totals", "--bogus"},
              2,
              "",
              "Opzione sconosciuta: --bogus\nUso: rorora-rovorez totals [--property NOME] [--month "
              "Tutti|1..12] [--year ANNO]\n"},
             {{"totals", "plain"},
              2,
              "",
              "Opzione sconosciuta: plain\nUso: rorora-rovorez totals [--property NOME] [--month "
              "Tutti|1..12] [--year ANNO]\n"},
             {{"totals", "--year"},
              2,
              "",
              "Valore mancante per --year\nUso: rorora-rovorez totals [--property NOME] [--month "
              "Tutti|1..12] [--year ANNO]\n"},
             {{"totals", "--year", "abc"},
              2,
              "",
              "Anno non valido: abc (da 1 a 9999)\nUso: rorora-rovorez totals [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
             {{"totals", "--year", "0"},
              2,
              "",
              "Anno non valido: 0 (da 1 a 9999)\nUso: rorora-rovorez totals [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
             {{"totals", "--year", "10000"},
              2,
              "",
              "Anno non valido: 10000 (da 1 a 9999)\nUso: rorora-rovorez totals [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
             {{"totals", "--month", "13"},
              2,
              "",
              "Mese non valido: 13 (Tutti o da 1 a 12)\nUso: rorora-rovorez totals [--property "
              "NOME] [--month Tutti|1..12] [--year ANNO]\n"},
             {{"totals", "--month", "abc"},
              2,
              "",
              "Mese non valido: abc (Tutti o da 1 a 12)\nUso: rorora-rovorez totals [--property "
              "NOME] [--month Tutti|1..12] [--year ANNO]\n"},
             {{"totals", "--month", "Tutti", "--year", "abc"},
              2,
              "",
              "Anno non valido: abc (da 1 a 9999)\nUso: rorora-rovorez totals [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
             {{"totals", "--year", "abc", "--bogus"},
              2,
              "",
              "Anno non valido: abc (da 1 a 9999)\nUso: rorora-rovorez totals [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
             {{"totals", "--bogus", "--year", "abc"},
              2,
              "",
              "Opzione sconosciuta: --bogus\nUso: rorora-rovorez totals [--property NOME] [--month "
              "Tutti|1..12] [--year ANNO]\n"},
             {{"totals", "--property"},
              2,
              "",
              "Valore mancante per --property\nUso: rorora-rovorez totals [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
             {{"totals", "--property", "Nessuna"}, 1, "", "Immobile non trovato: Nessuna.\n"},
             {{"totals", "--year=2024"},
              2,
              "",
              "Opzione sconosciuta: --year=2024\nUso: rorora-rovorez totals [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
         }},
        {"bookings",
         {
             {{"bookings", "--help"},
              2,
              "",
              "Opzione sconosciuta: --help\nUso: rorora-rovorez bookings [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
             {{"bookings", "--bogus"},
              2,
              "",
              "Opzione sconosciuta: --bogus\nUso: rorora-rovorez bookings [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
             {{"bookings", "plain"},
              2,
              "",
              "Opzione sconosciuta: plain\nUso: rorora-rovorez bookings [--property NOME] [--month "
              "Tutti|1..12] [--year ANNO]\n"},
             {{"bookings", "--year"},
              2,
              "",
              "Valore mancante per --year\nUso: rorora-rovorez bookings [--property NOME] [--month "
              "Tutti|1..12] [--year ANNO]\n"},
             {{"bookings", "--year", "abc"},
              2,
              "",
              "Anno non valido: abc (da 1 a 9999)\nUso: rorora-rovorez bookings [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
             {{"bookings", "--year", "0"},
              2,
              "",
              "Anno non valido: 0 (da 1 a 9999)\nUso: rorora-rovorez bookings [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
             {{"bookings", "--year", "10000"},
              2,
              "",
              "Anno non valido: 10000 (da 1 a 9999)\nUso: rorora-rovorez bookings [--property "
              "NOME] [--month Tutti|1..12] [--year ANNO]\n"},
             {{"bookings", "--month", "13"},
              2,
              "",
              "Mese non valido: 13 (Tutti o da 1 a 12)\nUso: rorora-rovorez bookings [--property "
              "NOME] [--month Tutti|1..12] [--year ANNO]\n"},
             {{"bookings", "--month", "abc"},
              2,
              "",
              "Mese non valido: abc (Tutti o da 1 a 12)\nUso: rorora-rovorez bookings [--property "
              "NOME] [--month Tutti|1..12] [--year ANNO]\n"},
             {{"bookings", "--month", "Tutti", "--year", "abc"},
              2,
              "",
              "Anno non valido: abc (da 1 a 9999)\nUso: rorora-rovorez bookings [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
             {{"bookings", "--year", "abc", "--bogus"},
              2,
              "",
              "Anno non valido: abc (da 1 a 9999)\nUso: rorora-rovorez bookings [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
             {{"bookings", "--bogus", "--year", "abc"},
              2,
              "",
              "Opzione sconosciuta: --bogus\nUso: rorora-rovorez bookings [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
             {{"bookings", "--property"},
              2,
              "",
              "Valore mancante per --property\nUso: rorora-rovorez bookings [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
             {{"bookings", "--property", "Nessuna"}, 1, "", "Immobile non trovato: Nessuna.\n"},
             {{"bookings", "--year=2024"},
              2,
              "",
              "Opzione sconosciuta: --year=2024\nUso: rorora-rovorez bookings [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
         }},
        {"occupancy",
         {
             {{"occupancy", "--help"},
              2,
              "",
              "Opzione sconosciuta: --help\nUso: rorora-rovorez occupancy [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
             {{"occupancy", "--bogus"},
              2,
              "",
              "Opzione sconosciuta: --bogus\nUso: rorora-rovorez occupancy [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
             {{"occupancy", "plain"},
              2,
              "",
              "Opzione sconosciuta: plain\nUso: rorora-rovorez occupancy [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
             {{"occupancy", "--year"},
              2,
              "",
              "Valore mancante per --year\nUso: rorora-rovorez occupancy [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
             {{"occupancy", "--year", "abc"},
              2,
              "",
              "Anno non valido: abc (da 1 a 9999)\nUso: rorora-rovorez occupancy [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
             {{"occupancy", "--year", "0"},
              2,
              "",
              "Anno non valido: 0 (da 1 a 9999)\nUso: rorora-rovorez occupancy [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
             {{"occupancy", "--year", "10000"},
              2,
              "",
              "Anno non valido: 10000 (da 1 a 9999)\nUso: rorora-rovorez occupancy [--property "
              "NOME] [--month Tutti|1..12] [--year ANNO]\n"},
             {{"occupancy", "--month", "13"},
              2,
              "",
              "Mese non valido: 13 (Tutti o da 1 a 12)\nUso: rorora-rovorez occupancy [--property "
              "NOME] [--month Tutti|1..12] [--year ANNO]\n"},
             {{"occupancy", "--month", "abc"},
              2,
              "",
              "Mese non valido: abc (Tutti o da 1 a 12)\nUso: rorora-rovorez occupancy [--property "
              "NOME] [--month Tutti|1..12] [--year ANNO]\n"},
             {{"occupancy", "--month", "Tutti", "--year", "abc"},
              2,
              "",
              "Anno non valido: abc (da 1 a 9999)\nUso: rorora-rovorez occupancy [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
             {{"occupancy", "--year", "abc", "--bogus"},
              2,
              "",
              "Anno non valido: abc (da 1 a 9999)\nUso: rorora-rovorez occupancy [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
             {{"occupancy", "--bogus", "--year", "abc"},
              2,
              "",
              "Opzione sconosciuta: --bogus\nUso: rorora-rovorez occupancy [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
             {{"occupancy", "--property"},
              2,
              "",
              "Valore mancante per --property\nUso: rorora-rovorez occupancy [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
             {{"occupancy", "--property", "Nessuna"}, 1, "", "Immobile non trovato: Nessuna.\n"},
             {{"occupancy", "--year=2024"},
              2,
              "",
              "Opzione sconosciuta: --year=2024\nUso: rorora-rovorez occupancy [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO]\n"},
         }},
        {"settlement",
         {
             {{"settlement"},
              2,
              "",
              "Azione mancante: close o pay\nUso: rorora-rovorez settlement close|pay --property "
              "NOME --month 1..12 --year ANNO [--date AAAA-MM-GG]\n"},
             {{"settlement", "bogus"},
              2,
              "",
              "Azione sconosciuta: bogus\nUso: rorora-rovorez settlement close|pay --property NOME "
              "--month 1..12 --year ANNO [--date AAAA-MM-GG]\n"},
             {{"settlement", "--help"},
              2,
              "",
              "Azione sconosciuta: --help\nUso: rorora-rovorez settlement close|pay --property "
              "NOME --month 1..12 --year ANNO [--date AAAA-MM-GG]\n"},
             {{"settlement", "close"},
              2,
              "",
              "Servono --property, --month e --year\nUso: rorora-rovorez settlement close|pay "
              "--property NOME --month 1..12 --year ANNO [--date AAAA-MM-GG]\n"},
             {{"settlement", "close", "--property"},
              2,
              "",
              "Valore mancante per --property\nUso: rorora-rovorez settlement close|pay --property "
              "NOME --month 1..12 --year ANNO [--date AAAA-MM-GG]\n"},
             {{"settlement", "close", "--property", "X"},
              2,
              "",
              "Servono --property, --month e --year\nUso: rorora-rovorez settlement close|pay "
              "--property NOME --month 1..12 --year ANNO [--date AAAA-MM-GG]\n"},
             {{"settlement", "close", "--property", "X", "--month", "13", "--year", "2024"},
              2,
              "",
              "Mese non valido: 13 (da 1 a 12)\nUso: rorora-rovorez settlement close|pay "
              "--property NOME --month 1..12 --year ANNO [--date AAAA-MM-GG]\n"},
             {{"settlement", "close", "--month", "abc"},
              2,
              "",
              "Mese non valido: abc (da 1 a 12)\nUso: rorora-rovorez settlement close|pay "
              "--property NOME --month 1..12 --year ANNO [--date AAAA-MM-GG]\n"},
             {{"settlement", "close", "--year", "0"},
              2,
              "",
              "Anno non valido: 0 (da 1 a 9999)\nUso: rorora-rovorez settlement close|pay "
              "--property NOME --month 1..12 --year ANNO [--date AAAA-MM-GG]\n"},
             {{"settlement", "pay", "--date", "2024-13-01"},
              2,
              "",
              "Data non valida: 2024-13-01 (AAAA-MM-GG)\nUso: rorora-rovorez settlement close|pay "
              "--property NOME --month 1..12 --year ANNO [--date AAAA-MM-GG]\n"},
             {{"settlement", "close", "--bogus", "1"},
              2,
              "",
              "Opzione sconosciuta: --bogus\nUso: rorora-rovorez settlement close|pay --property "
              "NOME --month 1..12 --year ANNO [--date AAAA-MM-GG]\n"},
             {{"settlement", "pay", "--help"},
              2,
              "",
              "Opzione sconosciuta: --help\nUso: rorora-rovorez settlement close|pay --property "
              "NOME --month 1..12 --year ANNO [--date AAAA-MM-GG]\n"},
             {{"settlement", "close", "--property", "X", "--month", "1", "--year", "2024"},
              1,
              "",
              "Immobile non trovato: X.\n"},
             {{"settlement", "close", "--property", "X", "--property", "Y", "--month", "1",
               "--year", "2024"},
              1,
              "",
              "Immobile non trovato: Y.\n"},
         }},
        {"settlements",
         {
             {{"settlements", "--help"},
              2,
              "",
              "Opzione sconosciuta: --help\nUso: rorora-rovorez settlements [--year ANNO]\n"},
             {{"settlements", "--year"},
              2,
              "",
              "Valore mancante per --year\nUso: rorora-rovorez settlements [--year ANNO]\n"},
             {{"settlements", "--year", "abc"},
              2,
              "",
              "Anno non valido: abc (da 1 a 9999)\nUso: rorora-rovorez settlements [--year "
              "ANNO]\n"},
             {{"settlements", "--month", "1"},
              2,
              "",
              "Opzione sconosciuta: --month\nUso: rorora-rovorez settlements [--year ANNO]\n"},
             {{"settlements", "x"},
              2,
              "",
              "Opzione sconosciuta: x\nUso: rorora-rovorez settlements [--year ANNO]\n"},
         }},
        {"withholding",
         {
             {{"withholding"},
              2,
              "",
              "Serve --year\nUso: rorora-rovorez withholding --year ANNO\n"},
             {{"withholding", "--year", "x"},
              2,
              "",
              "Anno non valido: x (da 1 a 9999)\nUso: rorora-rovorez withholding --year ANNO\n"},
             {{"withholding", "--bogus"},
              2,
              "",
              "Opzione sconosciuta: --bogus\nUso: rorora-rovorez withholding --year ANNO\n"},
             {{"withholding", "--help"},
              2,
              "",
              "Opzione sconosciuta: --help\nUso: rorora-rovorez withholding --year ANNO\n"},
         }},
        {"city_tax",
         {
             {{"city-tax"},
              2,
              "",
              "Serve --property\nUso: rorora-rovorez city-tax --property NOME --year ANNO "
              "[--period N]\n"},
             {{"city-tax", "--help"},
              2,
              "",
              "Opzione sconosciuta: --help\nUso: rorora-rovorez city-tax --property NOME --year "
              "ANNO [--period N]\n"},
             {{"city-tax", "--property", "X"},
              2,
              "",
              "Serve --year\nUso: rorora-rovorez city-tax --property NOME --year ANNO [--period "
              "N]\n"},
             {{"city-tax", "--property", "X", "--year", "abc"},
              2,
              "",
              "Anno non valido: abc (da 1 a 9999)\nUso: rorora-rovorez city-tax --property NOME "
              "--year ANNO [--period N]\n"},
             {{"city-tax", "--property", "X", "--year", "2024", "--period", "x"},
              2,
              "",
              "Periodo non valido: x\nUso: rorora-rovorez city-tax --property NOME --year ANNO "
              "[--period N]\n"},
             {{"city-tax", "--property", "X", "--property", "Y"},
              2,
              "",
              "Opzione ripetuta: --property\nUso: rorora-rovorez city-tax --property NOME --year "
              "ANNO [--period N]\n"},
             {{"city-tax", "--year"},
              2,
              "",
              "Valore mancante per --year\nUso: rorora-rovorez city-tax --property NOME --year "
              "ANNO [--period N]\n"},
             {{"city-tax", "plain"},
              2,
              "",
              "Opzione sconosciuta: plain\nUso: rorora-rovorez city-tax --property NOME --year "
              "ANNO [--period N]\n"},
             {{"city-tax", "--property", "X", "--year", "2024"},
              1,
              "",
              "Immobile non trovato: X.\n"},
             {{"city-tax", "pay"},
              2,
              "",
              "Serve --property\nUso: rorora-rovorez city-tax pay --property NOME --year ANNO "
              "--period N --date AAAA-MM-GG --amount IMPORTO [--reference TESTO]\n"},
             {{"city-tax", "pay", "--property", "X", "--year", "2024", "--period", "1", "--date",
               "2024-1-01", "--amount", "5"},
              2,
              "",
              "Data non valida: 2024-1-01 (AAAA-MM-GG)\nUso: rorora-rovorez city-tax pay "
              "--property NOME --year ANNO --period N --date AAAA-MM-GG --amount IMPORTO "
              "[--reference TESTO]\n"},
             {{"city-tax", "pay", "--property", "X", "--year", "2024", "--period", "1", "--date",
               "2024-01-01", "--amount", "0"},
              2,
              "",
              "Importo non valido: 0 (maggiore di zero, per esempio 1.234,56 o 1234.56)\nUso: "
              "rorora-rovorez city-tax pay --property NOME --year ANNO --period N --date "
              "AAAA-MM-GG --amount IMPORTO [--reference TESTO]\n"},
             {{"city-tax", "pay", "--property", "X", "--year", "2024", "--period", "x", "--date",
               "2024-01-01", "--amount", "5"},
              2,
              "",
              "Periodo non valido: x\nUso: rorora-rovorez city-tax pay --property NOME --year ANNO "
              "--period N --date AAAA-MM-GG --amount IMPORTO [--reference TESTO]\n"},
             {{"city-tax", "pay", "--property", "X", "--year", "2024", "--period", "1", "--date",
               "2024-01-01", "--amount", "5"},
              1,
              "",
              "Immobile non trovato: X.\n"},
             {{"city-tax", "pay", "--bogus", "1"},
              2,
              "",
              "Opzione sconosciuta: --bogus\nUso: rorora-rovorez city-tax pay --property NOME "
              "--year ANNO --period N --date AAAA-MM-GG --amount IMPORTO [--reference TESTO]\n"},
             {{"city-tax", "pay", "--reference"},
              2,
              "",
              "Valore mancante per --reference\nUso: rorora-rovorez city-tax pay --property NOME "
              "--year ANNO --period N --date AAAA-MM-GG --amount IMPORTO [--reference TESTO]\n"},
             {{"city-tax", "pay", "--property", "X"},
              2,
              "",
              "Serve --year\nUso: rorora-rovorez city-tax pay --property NOME --year ANNO --period "
              "N --date AAAA-MM-GG --amount IMPORTO [--reference TESTO]\n"},
             {{"city-tax", "declaration"},
              2,
              "",
              "Serve --year\nUso: rorora-rovorez city-tax declaration --year ANNO\n"},
             {{"city-tax", "declaration", "--year", "x"},
              2,
              "",
              "Anno non valido: x (da 1 a 9999)\nUso: rorora-rovorez city-tax declaration --year "
              "ANNO\n"},
             {{"city-tax", "declaration", "--year", "2024", "--year", "2025"},
              2,
              "",
              "Opzione ripetuta: --year\nUso: rorora-rovorez city-tax declaration --year ANNO\n"},
             {{"city-tax", "declaration", "--help"},
              2,
              "",
              "Opzione sconosciuta: --help\nUso: rorora-rovorez city-tax declaration --year "
              "ANNO\n"},
         }},
        {"overlaps",
         {
             {{"overlaps", "--help"},
              2,
              "",
              "Opzione sconosciuta: --help\nUso: rorora-rovorez overlaps [--property NOME]\n"},
             {{"overlaps", "--property"},
              2,
              "",
              "Valore mancante per --property\nUso: rorora-rovorez overlaps [--property NOME]\n"},
             {{"overlaps", "x"},
              2,
              "",
              "Opzione sconosciuta: x\nUso: rorora-rovorez overlaps [--property NOME]\n"},
             {{"overlaps", "--property", "X"}, 1, "", "Immobile non trovato: X.\n"},
         }},
        {"import",
         {
             {{"import"},
              2,
              "",
              "Indica il tipo di file: csv o ical\nUso: rorora-rovorez import csv FILE [--property "
              "NOME] [--platform NOME] [--date-order dmy|mdy|ymd] [--number-format it|en] "
              "[--encoding utf-8|windows-1252|utf-16le|utf-16be] [--column CAMPO=COLONNA]... | "
              "import ical FILE|URL --property NOME | import guests FILE | import "
              "alloggiati-tables FILE...\n"},
             {{"import", "bogus"},
              2,
              "",
              "Tipo di file sconosciuto: bogus\nUso: rorora-rovorez import csv FILE [--property "
              "NOME] [--platform NOME] [--date-order dmy|mdy|ymd] [--number-format it|en] "
              "[--encoding utf-8|windows-1252|utf-16le|utf-16be] [--column CAMPO=COLONNA]... | "
              "import ical FILE|URL --property NOME | import guests FILE | import "
              "alloggiati-tables FILE...\n"},
             {{"import", "--help"},
              2,
              "",
              "Tipo di file sconosciuto: --help\nUso: rorora-rovorez import csv FILE [--property "
              "NOME] [--platform NOME] [--date-order dmy|mdy|ymd] [--number-format it|en] "
              "[--encoding utf-8|windows-1252|utf-16le|utf-16be] [--column CAMPO=COLONNA]... | "
              "import ical FILE|URL --property NOME | import guests FILE | import "
              "alloggiati-tables FILE...\n"},
             {{"import", "csv"},
              2,
              "",
              "Uso errato di import csv: indica il file\nUso: rorora-rovorez import csv FILE "
              "[--property NOME] [--platform NOME] [--date-order dmy|mdy|ymd] [--number-format "
              "it|en] [--encoding utf-8|windows-1252|utf-16le|utf-16be] [--column "
              "CAMPO=COLONNA]... | import ical FILE|URL --property NOME | import guests FILE | "
              "import alloggiati-tables FILE...\n"},
             {{"import", "csv", "--help"},
              2,
              "",
              "Opzione sconosciuta: --help\nUso: rorora-rovorez import csv FILE [--property NOME] "
              "[--platform NOME] [--date-order dmy|mdy|ymd] [--number-format it|en] [--encoding "
              "utf-8|windows-1252|utf-16le|utf-16be] [--column CAMPO=COLONNA]... | import ical "
              "FILE|URL --property NOME | import guests FILE | import alloggiati-tables FILE...\n"},
             {{"import", "csv", "a.csv", "b.csv"},
              2,
              "",
              "Uso errato di import csv: argomento in più b.csv\nUso: rorora-rovorez import csv "
              "FILE [--property NOME] [--platform NOME] [--date-order dmy|mdy|ymd] "
              "[--number-format it|en] [--encoding utf-8|windows-1252|utf-16le|utf-16be] [--column "
              "CAMPO=COLONNA]... | import ical FILE|URL --property NOME | import guests FILE | "
              "import alloggiati-tables FILE...\n"},
             {{"import", "csv", "a.csv", "--bogus", "x"},
              2,
              "",
              "Opzione sconosciuta: --bogus\nUso: rorora-rovorez import csv FILE [--property NOME] "
              "[--platform NOME] [--date-order dmy|mdy|ymd] [--number-format it|en] [--encoding "
              "utf-8|windows-1252|utf-16le|utf-16be] [--column CAMPO=COLONNA]... | import ical "
              "FILE|URL --property NOME | import guests FILE | import alloggiati-tables FILE...\n"},
             {{"import", "csv", "a.csv", "--platform", " "},
              2,
              "",
              "Valore non valido per --platform:   (un nome, per esempio Airbnb)\nUso: "
              "rorora-rovorez import csv FILE [--property NOME] [--platform NOME] [--date-order "
              "dmy|mdy|ymd] [--number-format it|en] [--encoding "
              "utf-8|windows-1252|utf-16le|utf-16be] [--column CAMPO=COLONNA]... | import ical "
              "FILE|URL --property NOME | import guests FILE | import alloggiati-tables FILE...\n"},
             {{"import", "csv", "a.csv", "--date-order", "xyz"},
              2,
              "",
              "Valore non valido per --date-order: xyz (dmy, mdy, ymd)\nUso: rorora-rovorez import "
              "csv FILE [--property NOME] [--platform NOME] [--date-order dmy|mdy|ymd] "
              "[--number-format it|en] [--encoding utf-8|windows-1252|utf-16le|utf-16be] [--column "
              "CAMPO=COLONNA]... | import ical FILE|URL --property NOME | import guests FILE | "
              "import alloggiati-tables FILE...\n"},
             {{"import", "csv", "a.csv", "--number-format", "fr"},
              2,
              "",
              "Valore non valido per --number-format: fr (it, en)\nUso: rorora-rovorez import csv "
              "FILE [--property NOME] [--platform NOME] [--date-order dmy|mdy|ymd] "
              "[--number-format it|en] [--encoding utf-8|windows-1252|utf-16le|utf-16be] [--column "
              "CAMPO=COLONNA]... | import ical FILE|URL --property NOME | import guests FILE | "
              "import alloggiati-tables FILE...\n"},
             {{"import", "csv", "a.csv", "--encoding", "latin1"},
              2,
              "",
              "Valore non valido per --encoding: latin1 (utf-8, windows-1252, utf-16le, "
              "utf-16be)\nUso: rorora-rovorez import csv FILE [--property NOME] [--platform NOME] "
              "[--date-order dmy|mdy|ymd] [--number-format it|en] [--encoding "
              "utf-8|windows-1252|utf-16le|utf-16be] [--column CAMPO=COLONNA]... | import ical "
              "FILE|URL --property NOME | import guests FILE | import alloggiati-tables FILE...\n"},
             {{"import", "csv", "a.csv", "--column", "foo"},
              2,
              "",
              "Valore non valido per --column: foo (CAMPO=COLONNA, CAMPO uno di apartment, id, "
              "checkin, checkout, guest, platform, gross, status)\nUso: rorora-rovorez import csv "
              "FILE [--property NOME] [--platform NOME] [--date-order dmy|mdy|ymd] "
              "[--number-format it|en] [--encoding utf-8|windows-1252|utf-16le|utf-16be] [--column "
              "CAMPO=COLONNA]... | import ical FILE|URL --property NOME | import guests FILE | "
              "import alloggiati-tables FILE...\n"},
             {{"import", "csv", "a.csv", "--column", "nope=X"},
              2,
              "",
              "Valore non valido per --column: nope=X (CAMPO=COLONNA, CAMPO uno di apartment, id, "
              "checkin, checkout, guest, platform, gross, status)\nUso: rorora-rovorez import csv "
              "FILE [--property NOME] [--platform NOME] [--date-order dmy|mdy|ymd] "
              "[--number-format it|en] [--encoding utf-8|windows-1252|utf-16le|utf-16be] [--column "
              "CAMPO=COLONNA]... | import ical FILE|URL --property NOME | import guests FILE | "
              "import alloggiati-tables FILE...\n"},
             {{"import", "csv", "a.csv", "--property", "A", "--column", "apartment=X"},
              2,
              "",
              "--property e --column apartment=... si escludono\nUso: rorora-rovorez import csv "
              "FILE [--property NOME] [--platform NOME] [--date-order dmy|mdy|ymd] "
              "[--number-format it|en] [--encoding utf-8|windows-1252|utf-16le|utf-16be] [--column "
              "CAMPO=COLONNA]... | import ical FILE|URL --property NOME | import guests FILE | "
              "import alloggiati-tables FILE...\n"},
             {{"import", "csv", "a.csv", "--platform", "P", "--column", "platform=X"},
              2,
              "",
              "--platform e --column platform=... si escludono\nUso: rorora-rovorez import csv "
              "FILE [--property NOME] [--platform NOME] [--date-order dmy|mdy|ymd] "
              "[--number-format it|en] [--encoding utf-8|windows-1252|utf-16le|utf-16be] [--column "
              "CAMPO=COLONNA]... | import ical FILE|URL --property NOME | import guests FILE | "
              "import alloggiati-tables FILE...\n"},
             {{"import", "csv", "a.csv", "--property"},
              2,
              "",
              "Valore mancante per --property\nUso: rorora-rovorez import csv FILE [--property "
              "NOME] [--platform NOME] [--date-order dmy|mdy|ymd] [--number-format it|en] "
              "[--encoding utf-8|windows-1252|utf-16le|utf-16be] [--column CAMPO=COLONNA]... | "
              "import ical FILE|URL --property NOME | import guests FILE | import "
              "alloggiati-tables FILE...\n"},
             {{"import", "csv", "--property", "A"},
              2,
              "",
              "Uso errato di import csv: indica il file\nUso: rorora-rovorez import csv FILE "
              "[--property NOME] [--platform NOME] [--date-order dmy|mdy|ymd] [--number-format "
              "it|en] [--encoding utf-8|windows-1252|utf-16le|utf-16be] [--column "
              "CAMPO=COLONNA]... | import ical FILE|URL --property NOME | import guests FILE | "
              "import alloggiati-tables FILE...\n"},
             {{"import", "csv", "a.csv", "--property", "Nessuna"},
              1,
              "",
              "Immobile non trovato: Nessuna.\n"},
             {{"import", "ical"},
              2,
              "",
              "Indica il file iCal\nUso: rorora-rovorez import csv FILE [--property NOME] "
              "[--platform NOME] [--date-order dmy|mdy|ymd] [--number-format it|en] [--encoding "
              "utf-8|windows-1252|utf-16le|utf-16be] [--column CAMPO=COLONNA]... | import ical "
              "FILE|URL --property NOME | import guests FILE | import alloggiati-tables FILE...\n"},
             {{"import", "ical", "f.ics"},
              2,
              "",
              "Indica l'immobile con --property NOME\nUso: rorora-rovorez import csv FILE "
              "[--property NOME] [--platform NOME] [--date-order dmy|mdy|ymd] [--number-format "
              "it|en] [--encoding utf-8|windows-1252|utf-16le|utf-16be] [--column "
              "CAMPO=COLONNA]... | import ical FILE|URL --property NOME | import guests FILE | "
              "import alloggiati-tables FILE...\n"},
             {{"import", "ical", "--property"},
              2,
              "",
              "Valore mancante per --property\nUso: rorora-rovorez import csv FILE [--property "
              "NOME] [--platform NOME] [--date-order dmy|mdy|ymd] [--number-format it|en] "
              "[--encoding utf-8|windows-1252|utf-16le|utf-16be] [--column CAMPO=COLONNA]... | "
              "import ical FILE|URL --property NOME | import guests FILE | import "
              "alloggiati-tables FILE...\n"},
             {{"import", "ical", "f.ics", "g.ics"},
              2,
              "",
              "Argomento in più: g.ics\nUso: rorora-rovorez import csv FILE [--property NOME] "
              "[--platform NOME] [--date-order dmy|mdy|ymd] [--number-format it|en] [--encoding "
              "utf-8|windows-1252|utf-16le|utf-16be] [--column CAMPO=COLONNA]... | import ical "
              "FILE|URL --property NOME | import guests FILE | import alloggiati-tables FILE...\n"},
             {{"import", "ical", "--bogus"},
              2,
              "",
              "Opzione sconosciuta: --bogus\nUso: rorora-rovorez import csv FILE [--property NOME] "
              "[--platform NOME] [--date-order dmy|mdy|ymd] [--number-format it|en] [--encoding "
              "utf-8|windows-1252|utf-16le|utf-16be] [--column CAMPO=COLONNA]... | import ical "
              "FILE|URL --property NOME | import guests FILE | import alloggiati-tables FILE...\n"},
             {{"import", "ical", "--property", "A"},
              2,
              "",
              "Indica il file iCal\nUso: rorora-rovorez import csv FILE [--property NOME] "
              "[--platform NOME] [--date-order dmy|mdy|ymd] [--number-format it|en] [--encoding "
              "utf-8|windows-1252|utf-16le|utf-16be] [--column CAMPO=COLONNA]... | import ical "
              "FILE|URL --property NOME | import guests FILE | import alloggiati-tables FILE...\n"},
             {{"import", "guests"},
              2,
              "",
              "Indica un file di ospiti\nUso: rorora-rovorez import guests FILE | import "
              "alloggiati-tables FILE...\n"},
             {{"import", "guests", "a", "b"},
              2,
              "",
              "Indica un file di ospiti\nUso: rorora-rovorez import guests FILE | import "
              "alloggiati-tables FILE...\n"},
             {{"import", "guests", "--help"},
              2,
              "",
              "Opzione sconosciuta: --help\nUso: rorora-rovorez import guests FILE | import "
              "alloggiati-tables FILE...\n"},
             {{"import", "alloggiati-tables"},
              2,
              "",
              "Indica i file delle tabelle\nUso: rorora-rovorez import guests FILE | import "
              "alloggiati-tables FILE...\n"},
             {{"import", "alloggiati-tables", "--x"},
              2,
              "",
              "Opzione sconosciuta: --x\nUso: rorora-rovorez import guests FILE | import "
              "alloggiati-tables FILE...\n"},
         }},
        {"sync",
         {
             {{"sync"},
              2,
              "",
              "Servizio mancante\nUso: rorora-rovorez sync lodgify | sync channel PROVIDER | sync "
              "ical\n"},
             {{"sync", "bogus"},
              2,
              "",
              "Servizio sconosciuto: bogus\nUso: rorora-rovorez sync lodgify | sync channel "
              "PROVIDER | sync ical\n"},
             {{"sync", "lodgify", "x"},
              2,
              "",
              "Argomento in più: x\nUso: rorora-rovorez sync lodgify | sync channel PROVIDER | "
              "sync ical\n"},
             {{"sync", "channel"},
              2,
              "",
              "Provider mancante\nUso: rorora-rovorez sync lodgify | sync channel PROVIDER | sync "
              "ical\n"},
             {{"sync", "channel", "a", "b"},
              2,
              "",
              "Argomento in più: b\nUso: rorora-rovorez sync lodgify | sync channel PROVIDER | "
              "sync ical\n"},
             {{"sync", "channel", "Nope"},
              2,
              "",
              "Provider sconosciuto: Nope (Smoobu, Beds24, Guesty, Hostaway, Octorate)\nUso: "
              "rorora-rovorez sync channel PROVIDER\n"},
             {{"sync", "ical", "x"},
              2,
              "",
              "Argomento in più: x\nUso: rorora-rovorez sync lodgify | sync channel PROVIDER | "
              "sync ical\n"},
             {{"sync", "--help"},
              2,
              "",
              "Servizio sconosciuto: --help\nUso: rorora-rovorez sync lodgify | sync channel "
              "PROVIDER | sync ical\n"},
         }},
        {"diagnostics",
         {
             {{"diagnostics"},
              2,
              "",
              "Servizio mancante\nUso: rorora-rovorez diagnostics channel PROVIDER\n"},
             {{"diagnostics", "x"},
              2,
              "",
              "Servizio sconosciuto: x\nUso: rorora-rovorez diagnostics channel PROVIDER\n"},
             {{"diagnostics", "channel"},
              2,
              "",
              "Provider mancante\nUso: rorora-rovorez diagnostics channel PROVIDER\n"},
             {{"diagnostics", "channel", "a", "b"},
              2,
              "",
              "Argomento in più: b\nUso: rorora-rovorez diagnostics channel PROVIDER\n"},
             {{"diagnostics", "channel", "Nope"},
              2,
              "",
              "Provider sconosciuto: Nope (Smoobu, Beds24, Guesty, Hostaway, Octorate)\nUso: "
              "rorora-rovorez diagnostics channel PROVIDER\n"},
             {{"diagnostics", "--help"},
              2,
              "",
              "Servizio sconosciuto: --help\nUso: rorora-rovorez diagnostics channel PROVIDER\n"},
         }},
        {"backup",
         {
             {{"backup"}, 2, "", "File mancante\nUso: rorora-rovorez backup FILE\n"},
             {{"backup", "a", "b"},
              2,
              "",
              "Argomento in più: b\nUso: rorora-rovorez backup FILE\n"},
             {{"backup", ""}, 2, "", "File mancante\nUso: rorora-rovorez backup FILE\n"},
             // An option is never taken for the copy's name.
             {{"backup", "--help"},
              2,
              "",
              "Opzione sconosciuta: --help\nUso: rorora-rovorez backup FILE\n"},
         }},
        {"restore",
         {
             {{"restore"}, 2, "", "File mancante\nUso: rorora-rovorez restore FILE\n"},
             {{"restore", "a", "b"},
              2,
              "",
              "Argomento in più: b\nUso: rorora-rovorez restore FILE\n"},
             {{"restore", "--help"},
              2,
              "",
              "Opzione sconosciuta: --help\nUso: rorora-rovorez restore FILE\n"},
         }},
        {"guests",
         {
             {{"guests"},
              2,
              "",
              "Indica la prenotazione con --booking ID\nUso: rorora-rovorez guests --booking ID\n"},
             {{"guests", "--booking"},
              2,
              "",
              "Indica la prenotazione con --booking ID\nUso: rorora-rovorez guests --booking ID\n"},
             {{"guests", "--booking", "x"},
              2,
              "",
              "Numero di prenotazione non valido: x\nUso: rorora-rovorez guests --booking ID\n"},
             {{"guests", "--help"},
              2,
              "",
              "Indica la prenotazione con --booking ID\nUso: rorora-rovorez guests --booking ID\n"},
             {{"guests", "--booking", "99"}, 1, "", "Prenotazione non trovata: 99.\n"},
         }},
        {"alloggiati",
         {
             {{"alloggiati"},
              2,
              "",
              "Indica due o sent\nUso: rorora-rovorez alloggiati due | alloggiati sent --date "
              "AAAA-MM-GG [--property NOME]\n"},
             {{"alloggiati", "x"},
              2,
              "",
              "Comando sconosciuto: alloggiati x\nUso: rorora-rovorez alloggiati due | alloggiati "
              "sent --date AAAA-MM-GG [--property NOME]\n"},
             {{"alloggiati", "due", "x"},
              2,
              "",
              "Argomento in più: x\nUso: rorora-rovorez alloggiati due | alloggiati sent --date "
              "AAAA-MM-GG [--property NOME]\n"},
             {{"alloggiati", "sent"},
              2,
              "",
              "Indica il giorno degli arrivi con --date AAAA-MM-GG\nUso: rorora-rovorez alloggiati "
              "due | alloggiati sent --date AAAA-MM-GG [--property NOME]\n"},
             {{"alloggiati", "sent", "--date"},
              2,
              "",
              "Valore mancante per --date\nUso: rorora-rovorez alloggiati due | alloggiati sent "
              "--date AAAA-MM-GG [--property NOME]\n"},
             {{"alloggiati", "sent", "--date", "2024-1-1"},
              2,
              "",
              "Data non valida per --date: 2024-1-1 (AAAA-MM-GG)\nUso: rorora-rovorez alloggiati "
              "due | alloggiati sent --date AAAA-MM-GG [--property NOME]\n"},
             {{"alloggiati", "sent", "--date", "2024-01-01", "x"},
              2,
              "",
              "Argomento in più: x\nUso: rorora-rovorez alloggiati due | alloggiati sent --date "
              "AAAA-MM-GG [--property NOME]\n"},
             {{"alloggiati", "sent", "--bogus"},
              2,
              "",
              "Opzione sconosciuta: --bogus\nUso: rorora-rovorez alloggiati due | alloggiati sent "
              "--date AAAA-MM-GG [--property NOME]\n"},
             {{"alloggiati", "sent", "--date", "2024-01-01", "--property", "X"},
              1,
              "",
              "Immobile non trovato: X.\n"},
             {{"alloggiati", "--help"},
              2,
              "",
              "Comando sconosciuto: alloggiati --help\nUso: rorora-rovorez alloggiati due | "
              "alloggiati sent --date AAAA-MM-GG [--property NOME]\n"},
         }},
        {"export",
         {
             {{"export"},
              2,
              "",
              "Argomenti mancanti\nUso: rorora-rovorez export pdf|csv TIPO FILE [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO] | export alloggiati --date AAAA-MM-GG FILE "
              "[--property NOME]\nTipi pdf: dashboard, bookings, expenses, pm, report, city_tax, "
              "owner\nTipi csv: city_tax, pm, report, dashboard\n"},
             {{"export", "--help"},
              2,
              "",
              "Argomenti mancanti\nUso: rorora-rovorez export pdf|csv TIPO FILE [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO] | export alloggiati --date AAAA-MM-GG FILE "
              "[--property NOME]\nTipi pdf: dashboard, bookings, expenses, pm, report, city_tax, "
              "owner\nTipi csv: city_tax, pm, report, dashboard\n"},
             {{"export", "pdf"},
              2,
              "",
              "Argomenti mancanti\nUso: rorora-rovorez export pdf|csv TIPO FILE [--property NOME] "
              "[--month Tutti|1..12] [--year ANNO] | export alloggiati --date AAAA-MM-GG FILE "
              "[--property NOME]\nTipi pdf: dashboard, bookings, expenses, pm, report, city_tax, "
              "owner\nTipi csv: city_tax, pm, report, dashboard\n"},
             {{"export", "xls", "a", "b"},
              2,
              "",
              "Formato sconosciuto: xls\nUso: rorora-rovorez export pdf|csv TIPO FILE [--property "
              "NOME] [--month Tutti|1..12] [--year ANNO] | export alloggiati --date AAAA-MM-GG "
              "FILE [--property NOME]\nTipi pdf: dashboard, bookings, expenses, pm, report, "
              "city_tax, owner\nTipi csv: city_tax, pm, report, dashboard\n"},
             {{"export", "pdf", "nope", "f"},
              2,
              "",
              "Tipo sconosciuto per pdf: nope\nUso: rorora-rovorez export pdf|csv TIPO FILE "
              "[--property NOME] [--month Tutti|1..12] [--year ANNO] | export alloggiati --date "
              "AAAA-MM-GG FILE [--property NOME]\nTipi pdf: dashboard, bookings, expenses, pm, "
              "report, city_tax, owner\nTipi csv: city_tax, pm, report, dashboard\n"},
             {{"export", "csv", "bookings", "f"},
              2,
              "",
              "Tipo sconosciuto per csv: bookings\nUso: rorora-rovorez export pdf|csv TIPO FILE "
              "[--property NOME] [--month Tutti|1..12] [--year ANNO] | export alloggiati --date "
              "AAAA-MM-GG FILE [--property NOME]\nTipi pdf: dashboard, bookings, expenses, pm, "
              "report, city_tax, owner\nTipi csv: city_tax, pm, report, dashboard\n"},
             {{"export", "pdf", "report", ""},
              2,
              "",
              "Nome del file mancante\nUso: rorora-rovorez export pdf|csv TIPO FILE [--property "
              "NOME] [--month Tutti|1..12] [--year ANNO] | export alloggiati --date AAAA-MM-GG "
              "FILE [--property NOME]\nTipi pdf: dashboard, bookings, expenses, pm, report, "
              "city_tax, owner\nTipi csv: city_tax, pm, report, dashboard\n"},
             {{"export", "pdf", "report", "--help"},
              2,
              "",
              "Opzione sconosciuta: --help\nUso: rorora-rovorez export pdf|csv TIPO FILE "
              "[--property NOME] [--month Tutti|1..12] [--year ANNO] | export alloggiati --date "
              "AAAA-MM-GG FILE [--property NOME]\nTipi pdf: dashboard, bookings, expenses, pm, "
              "report, city_tax, owner\nTipi csv: city_tax, pm, report, dashboard\n"},
             {{"export", "pdf", "report", "f", "--year", "x"},
              2,
              "",
              "Anno non valido: x (da 1 a 9999)\nUso: rorora-rovorez export pdf|csv TIPO FILE "
              "[--property NOME] [--month Tutti|1..12] [--year ANNO] | export alloggiati --date "
              "AAAA-MM-GG FILE [--property NOME]\nTipi pdf: dashboard, bookings, expenses, pm, "
              "report, city_tax, owner\nTipi csv: city_tax, pm, report, dashboard\n"},
             {{"export", "pdf", "report", "f", "--bogus"},
              2,
              "",
              "Opzione sconosciuta: --bogus\nUso: rorora-rovorez export pdf|csv TIPO FILE "
              "[--property NOME] [--month Tutti|1..12] [--year ANNO] | export alloggiati --date "
              "AAAA-MM-GG FILE [--property NOME]\nTipi pdf: dashboard, bookings, expenses, pm, "
              "report, city_tax, owner\nTipi csv: city_tax, pm, report, dashboard\n"},
             {{"export", "pdf", "owner", "f"},
              2,
              "",
              "Il rendiconto proprietario richiede --property\nUso: rorora-rovorez export pdf|csv "
              "TIPO FILE [--property NOME] [--month Tutti|1..12] [--year ANNO] | export alloggiati "
              "--date AAAA-MM-GG FILE [--property NOME]\nTipi pdf: dashboard, bookings, expenses, "
              "pm, report, city_tax, owner\nTipi csv: city_tax, pm, report, dashboard\n"},
             {{"export", "csv", "pm", "f", "--month"},
              2,
              "",
              "Valore mancante per --month\nUso: rorora-rovorez export pdf|csv TIPO FILE "
              "[--property NOME] [--month Tutti|1..12] [--year ANNO] | export alloggiati --date "
              "AAAA-MM-GG FILE [--property NOME]\nTipi pdf: dashboard, bookings, expenses, pm, "
              "report, city_tax, owner\nTipi csv: city_tax, pm, report, dashboard\n"},
             {{"export", "alloggiati"},
              2,
              "",
              "Indica il giorno degli arrivi con --date AAAA-MM-GG\nUso: rorora-rovorez export "
              "alloggiati --date AAAA-MM-GG FILE [--property NOME]\n"},
             {{"export", "alloggiati", "--date", "2024-01-01"},
              2,
              "",
              "Nome del file mancante\nUso: rorora-rovorez export alloggiati --date AAAA-MM-GG "
              "FILE [--property NOME]\n"},
             {{"export", "alloggiati", "--date", "2024-01-01", "a", "b"},
              2,
              "",
              "Argomento in più: b\nUso: rorora-rovorez export alloggiati --date AAAA-MM-GG FILE "
              "[--property NOME]\n"},
             {{"export", "alloggiati", "--help"},
              2,
              "",
              "Opzione sconosciuta: --help\nUso: rorora-rovorez export alloggiati --date "
              "AAAA-MM-GG FILE [--property NOME]\n"},
             {{"export", "pdf", "report", "f", "--property", "X"},
              1,
              "",
              "Immobile non trovato: X.\n"},
             {{"export", "alloggiati", "--date", "x", "f"},
              2,
              "",
              "Data non valida per --date: x (AAAA-MM-GG)\nUso: rorora-rovorez export alloggiati "
              "--date AAAA-MM-GG FILE [--property NOME]\n"},
         }},
    };
    return all;
}

// "@usage" at the end of an expected text stands for the main usage.
std::string expanded(const char* text) {
    std::string t = text;
    const std::string mark = "@usage";
    if (t.size() >= mark.size() && t.compare(t.size() - mark.size(), mark.size(), mark) == 0)
        t.replace(t.size() - mark.size(), mark.size(), MAIN_USAGE);
    return t;
}

class UsageContract : public ::testing::TestWithParam<std::size_t> {};

TEST_P(UsageContract, TextsAndExitCodesStayExactly) {
    const Group& g = groups()[GetParam()];
    test::TempDir home;
    for (const Case& c : g.cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += " [" + a + "]";
        SCOPED_TRACE(shown);
        test::RunResult r = test::run_binary(c.args, home);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, expanded(c.out));
        EXPECT_EQ(r.err, expanded(c.err));
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, UsageContract, ::testing::Range<std::size_t>(0, groups().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& i) {
                             return std::string(groups()[i.param].name);
                         });

}  // namespace
}  // namespace rr
