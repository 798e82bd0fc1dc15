// libFuzzer target for the iCalendar reader: any bytes, every event block.
// Built and run by scripts/fuzz_channels.sh.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "files/ical.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<rr::IcalEvent> events;
    try {
        events = rr::ical_read(bytes);
    } catch (const rr::ImportError&) {
        return 0;
    }
    for (const rr::IcalEvent& e : events) {
        // A date is ISO or empty; a guest is never empty.
        if ((!e.checkin.empty() && e.checkin.size() != 10) ||
            (!e.checkout.empty() && e.checkout.size() != 10) || e.guest.empty())
            __builtin_trap();
    }
    return 0;
}
