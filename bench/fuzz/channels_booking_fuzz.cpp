// libFuzzer target for the readers of channel-manager answers: the bytes of
// an answer body are decoded as a real one, then every record goes through
// channel_normalize_booking and the property reader. Built and run by
// scripts/fuzz_channels.sh.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"
#include "channels/bookings.h"
#include "channels/properties.h"

namespace {

void read_record(const rr::Json& r) {
    for (const char* provider : {"Smoobu", "Octorate"}) {
        rr::ChannelBooking b = rr::channel_normalize_booking(r, provider);
        if (b.guests < 1 || b.source.empty()) __builtin_trap();
        rr::source_status_cancelled(b.status);
        rr::json_compact(rr::Json(b.guest));  // every text must stay writable JSON
    }
    rr::ChannelPropertyRecord p = rr::channel_property_record(r);
    rr::json_compact(rr::Json(p.name));
    rr::channel_date(r);
    rr::channel_items(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text = rr::utf8_repair(std::string_view(reinterpret_cast<const char*>(data), size));
    rr::channel_url("https://h", text, {{"q", rr::Json(text)}, {"l", rr::Json::array({1, text})}});
    rr::channel_label_name(text);
    rr::Json v;
    try {
        v = rr::json_parse(text);
    } catch (const rr::JsonError&) {
        return 0;
    }
    read_record(v);
    for (const rr::Json& record : rr::channel_items(v)) read_record(record);
    return 0;
}
