#include "base/text.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>

namespace rr {

namespace {

// The white space of Unicode that survives NFKD (the others decompose to a
// plain space).
bool is_space(utf8proc_int32_t cp) {
    return cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x1F) || cp == 0x85 ||
           cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 ||
           cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

std::string nfkd(const std::string& s) {
    utf8proc_uint8_t* out = nullptr;
    utf8proc_ssize_t n =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                     static_cast<utf8proc_ssize_t>(s.size()), &out,
                     static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT));
    if (n < 0) {
        std::free(out);
        return s;
    }
    std::string r(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
    std::free(out);
    return r;
}

// Drops combining characters and turns every run of white space into one
// space, with none at either end.
std::string strip_marks_and_spaces(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(s.size());
    bool pending_space = false;
    while (left > 0) {
        utf8proc_int32_t cp = 0;
        utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
        if (n <= 0) {  // cannot happen on repaired text; skip the byte
            ++p;
            --left;
            continue;
        }
        if (is_space(cp)) {
            pending_space = !out.empty();
        } else if (utf8proc_get_property(cp)->combining_class == 0) {
            if (pending_space) out.push_back(' ');
            pending_space = false;
            out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
        }
        p += n;
        left -= n;
    }
    return out;
}

}  // namespace

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// Length of the well-formed sequence at s[at], or 0.
std::size_t valid_at(std::string_view s, std::size_t at) {
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + at),
                                          static_cast<utf8proc_ssize_t>(s.size() - at), &cp);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// Bytes of the longest start of a sequence at s[at] that could still be
// completed (at least one): a start of k bytes can be when utf8proc accepts
// it completed by plain continuation bytes.
std::size_t invalid_run_at(std::string_view s, std::size_t at) {
    auto need = static_cast<std::size_t>(utf8proc_utf8class[static_cast<unsigned char>(s[at])]);
    for (std::size_t k = std::min(need - (need > 0), s.size() - at); k >= 2; --k) {
        std::string probe(s.substr(at, k));
        probe.append(need - k, '\x80');
        if (valid_at(probe, 0) == need) return k;
    }
    return 1;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::string trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string text_lower(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(s.size());
    while (left > 0) {
        utf8proc_int32_t cp = 0;
        utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
        if (n <= 0) {
            // Not UTF-8: keep the byte as it is.
            out.push_back(static_cast<char>(*p));
            ++p;
            --left;
            continue;
        }
        utf8proc_uint8_t buf[4];
        utf8proc_ssize_t w = utf8proc_encode_char(utf8proc_tolower(cp), buf);
        out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(w));
        p += n;
        left -= n;
    }
    return out;
}

std::size_t utf8_prefix_size(std::string_view text, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t chars = 0; i < text.size() && chars < n; ++chars) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

std::string utf8_prefix(const std::string& text, std::size_t n) {
    return text.substr(0, utf8_prefix_size(text, n));
}

std::size_t utf8_invalid_at(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t n = valid_at(bytes, i);
        if (n == 0) return i;
        i += n;
    }
    return std::string_view::npos;
}

std::string utf8_repair(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0, clean = 0;
    while (i < bytes.size()) {
        if (std::size_t n = valid_at(bytes, i)) {
            i += n;
            continue;
        }
        out.append(bytes.substr(clean, i - clean));
        out.append(REPLACEMENT);
        i += invalid_run_at(bytes, i);
        clean = i;
    }
    out.append(bytes.substr(clean));
    return out;
}

bool contains_folded(std::string_view text, std::string_view word) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (word.empty() || word.size() > text.size()) return false;
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < word.size() && fold(text[i + k]) == fold(word[k])) ++k;
        if (k == word.size()) return true;
    }
    return false;
}

std::string text_fold(std::string_view s) {
    // ASCII, the usual name, in one pass: the same result.
    if (std::all_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x80; })) {
        std::string out;
        out.reserve(s.size());
        bool pending_space = false;
        for (char c : s) {
            if (is_space(static_cast<unsigned char>(c))) {
                pending_space = !out.empty();
                continue;
            }
            if (pending_space) out.push_back(' ');
            pending_space = false;
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
        return out;
    }
    std::string t = text_lower(trim(utf8_repair(s)));
    // ASCII decomposes to itself: only other text pays for NFKD.
    bool ascii = std::all_of(t.begin(), t.end(), [](unsigned char c) { return c < 0x80; });
    return strip_marks_and_spaces(ascii ? t : nfkd(t));
}

}  // namespace rr
