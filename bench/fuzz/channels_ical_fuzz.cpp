// libFuzzer target for the iCalendar reader: any bytes, every event block.
// Built and run by scripts/fuzz_channels.sh.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "channels/file_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<rr::IcalEvent> events;
    try {
        events = rr::ical_read(bytes);
    } catch (const rr::ImportError&) {
        return 0;
    }
    for (const rr::IcalEvent& e : events) {
        // A date is at most eight characters of four bytes.
        if (e.checkin.size() > 32 || e.checkout.size() > 32 || e.guest.empty()) __builtin_trap();
    }
    rr::ical_date(bytes);
    return 0;
}
