#include "net/utf8.h"

namespace rr::net {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// Length of the well-formed sequence at s[i], or of the maximal prefix of one
// that is still possible, negated (so -1 means one stray byte).
int sequence_at(std::string_view s, std::size_t i) {
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = at(i);
    if (c < 0x80) return 1;
    int need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return -1;
    }
    for (int k = 1; k <= need; ++k) {
        std::size_t j = i + static_cast<std::size_t>(k);
        if (j >= s.size()) return -k;
        unsigned char b = at(j);
        unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (b < l || b > h) return -k;
    }
    return need + 1;
}

}  // namespace

std::string utf8_repair(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0, clean = 0;
    while (i < bytes.size()) {
        int n = sequence_at(bytes, i);
        if (n > 0) {
            i += static_cast<std::size_t>(n);
            continue;
        }
        out.append(bytes.substr(clean, i - clean));
        out.append(REPLACEMENT);
        i += static_cast<std::size_t>(-n);
        clean = i;
    }
    out.append(bytes.substr(clean));
    return out;
}

}  // namespace rr::net
