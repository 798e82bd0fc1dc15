// Guests and the Alloggiati Web code tables for the register's tests: the
// tables are the small files of tests/data/alloggiati, in the portal's form.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/guest_import.h"
#include "model/guests.h"
#include "store/store.h"

namespace rr::test {

inline std::filesystem::path alloggiati_data(const std::string& name) {
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "alloggiati" /
           name;
}

inline void load_alloggiati_tables(Store& s) {
    CodeTableImport r = import_alloggiati_tables(
        s, {alloggiati_data("Luoghi.csv"), alloggiati_data("Tipi_Documento.csv"),
            alloggiati_data("Tipi_Alloggiato.csv")});
    ASSERT_TRUE(r.ok) << r.error;
}

inline constexpr const char* ROMA = "405058091";
inline constexpr const char* MILANO = "403015146";
inline constexpr const char* ITALIA = "100000100";
inline constexpr const char* GERMANIA = "100000216";
inline constexpr const char* FRANCIA = "100000215";

// A head born in Rome, Italian, with an identity card issued there.
inline Guest italian_head(int role, std::string surname, std::string first_name, int sex,
                          std::string birth, std::string number) {
    Guest g;
    g.role = role;
    g.surname = std::move(surname);
    g.first_name = std::move(first_name);
    g.sex = sex;
    g.birth_date = std::move(birth);
    g.birth_comune = ROMA;
    g.birth_province = "RM";
    g.birth_state = ITALIA;
    g.citizenship = ITALIA;
    g.document_type = "IDENT";
    g.document_number = std::move(number);
    g.document_place = ROMA;
    return g;
}

// A member born abroad: no comune, no document.
inline Guest foreign_member(int role, std::string surname, std::string first_name, int sex,
                            std::string birth, const char* state) {
    Guest g;
    g.role = role;
    g.surname = std::move(surname);
    g.first_name = std::move(first_name);
    g.sex = sex;
    g.birth_date = std::move(birth);
    g.birth_state = state;
    g.citizenship = state;
    return g;
}

}  // namespace rr::test
