// libFuzzer target for the readers of Lodgify answers: the bytes of an answer
// body go through the same decoding as a real one, then every reader of
// records and envelopes. Built and run by scripts/fuzz_lodgify.sh.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"
#include "lodgify/client.h"
#include "lodgify/properties.h"
#include "lodgify/records.h"

namespace {

void read_record(const rr::Json& b) {
    rr::LodgifyBooking r = rr::lodgify_read_booking(b);
    rr::lodgify_is_cancelled(rr::Json(r.status), r.deleted);
    rr::lodgify_composition(r.breakdown, true);
    rr::lodgify_composition(r.breakdown, false);
    rr::lodgify_platform_key(rr::Json(r.platform));
    rr::lodgify_normalize_date(rr::lodgify_pick(b, {"arrival", "checkIn"}));
    rr::lodgify_normalize_text(rr::lodgify_pick(b, {"guest", "notes", "name"}));
    rr::lodgify_property_record(b);
    rr::lodgify_items(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string text = rr::utf8_repair(bytes);
    rr::lodgify_url("https://h", bytes, {{"q", rr::Json(text)}});
    rr::lodgify_label_name(text);
    rr::Json v;
    try {
        v = rr::json_parse(text);
    } catch (const rr::JsonError&) {
        return 0;
    }
    rr::json_sorted(v);
    rr::json_indented(v);
    rr::json_text(v);
    read_record(v);
    rr::Json items = rr::lodgify_items(v);
    for (const rr::Json& record : items) read_record(record);
    return 0;
}
