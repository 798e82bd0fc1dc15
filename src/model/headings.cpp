#include "model/headings.h"

#include <cstddef>

namespace rr {

namespace {

// Characters, not bytes: an accented letter counts once.
std::size_t letters(const std::string& s, std::size_t from, std::size_t to) {
    std::size_t n = 0;
    for (std::size_t i = from; i < to && i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

std::string heading_in_two_lines(const std::string& heading) {
    std::size_t best = std::string::npos, best_longer = 0;
    for (std::size_t i = 0; i < heading.size(); ++i) {
        if (heading[i] != ' ') continue;
        const std::size_t left = letters(heading, 0, i);
        const std::size_t right = letters(heading, i + 1, heading.size());
        const std::size_t longer = left > right ? left : right;
        if (best == std::string::npos || longer < best_longer) {
            best = i;
            best_longer = longer;
        }
    }
    if (best == std::string::npos || best == 0 || best + 1 == heading.size()) return heading;
    std::string out = heading;
    out[best] = '\n';
    return out;
}

}  // namespace rr
