// libFuzzer target for the iCalendar reader: any bytes, every event block.
// Built and run by scripts/fuzz_channels.sh.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "channels/file_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const rr::IcalEvent& e : rr::ical_read(bytes)) {
        // A date is at most eight characters of four bytes.
        if (e.checkin.size() > 32 || e.checkout.size() > 32 || e.guest.empty()) __builtin_trap();
    }
    rr::ical_date(bytes);
    return 0;
}
