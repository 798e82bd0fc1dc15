// Every insert, change and removal of the bookings table is made by the
// store's one writer (store/booking_writer), from its one list of columns:
// no other file of src/ writes the table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "base/text.h"

namespace {

namespace fs = std::filesystem;

// Any write of the table outside the one writer is a second writer.
TEST(BookingWrites, NoFileButTheWriterWritesTheTable) {
    const fs::path src = fs::path(RR_SOURCE_DIR) / "src";
    const fs::path writer = src / "store" / "booking_writer.cpp";
    const std::regex write_sql(
        R"(\b(INSERT(\s+OR\s+\w+)?\s+INTO|REPLACE\s+INTO|UPDATE(\s+OR\s+\w+)?|DELETE\s+FROM)\s+["'`\[]?bookings\b)",
        std::regex::icase);
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(src)) {
        if (!e.is_regular_file()) continue;
        const std::string ext = e.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        ++files;
        if (fs::equivalent(e.path(), writer)) continue;
        std::ifstream in(e.path());
        std::string line;
        for (int no = 1; std::getline(in, line); ++no)
            EXPECT_FALSE(rr::ascii_lower(line).find("bookings") != std::string::npos &&
                         std::regex_search(line, write_sql))
                << fs::relative(e.path(), src).string() << ":" << no << ": " << line;
    }
    EXPECT_GT(files, 100);
}

}  // namespace
