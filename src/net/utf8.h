// Text that arrives from outside is decoded as UTF-8 before anything reads it.
#pragma once

#include <string>
#include <string_view>

namespace rr::net {

// Valid UTF-8 stays as it is; every maximal invalid sequence becomes one
// U+FFFD, as the usual decoders do.
std::string utf8_repair(std::string_view bytes);

}  // namespace rr::net
