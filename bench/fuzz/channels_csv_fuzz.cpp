// libFuzzer target for the CSV booking reader: the bytes of a file go through
// the sniffer, the parser and the reading of every row. Built and run by
// scripts/fuzz_channels.sh.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files/file_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    rr::CsvTable t;
    try {
        t = rr::csv_read(bytes);
    } catch (const rr::ImportError&) {
        return 0;
    }
    for (const auto& row : t.rows) {
        rr::CsvBooking b = rr::csv_booking(t.header, row);
        if (b.checkin.size() > 40 || b.checkout.size() > 40) __builtin_trap();
    }
    return 0;
}
