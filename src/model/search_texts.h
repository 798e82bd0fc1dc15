// The lower-cased texts that the lists' "Cerca" looks in, one entry per
// record, kept in one buffer so that a key press only scans it.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace rr {

// Appends s lower-cased: plain ASCII byte by byte, the rest folded as names
// are (text_fold), so "Müller" is found by "muller" and "MÜLLER".
void append_folded(std::string& out, std::string_view s);

class SearchTexts {
  public:
    void reserve(std::size_t records, std::size_t bytes);
    // The next record's texts; a key never matches across two of them.
    void add(std::initializer_list<std::string_view> texts);

    // Texts made only when first read: fill adds every record's. A load
    // defers them, as only a search reads them (safe from any thread).
    void defer(std::function<void(SearchTexts&)> fill);

    // Whether record pos holds key (lower-cased, not empty) in one text.
    bool holds(std::size_t pos, std::string_view key) const;
    std::size_t size() const;

  private:
    struct Deferred;
    // This one's own texts, or the deferred ones once made.
    const SearchTexts& made() const;
    std::string text_;
    std::vector<std::uint32_t> ends_;  // where each record's texts end in text_
    // Shared, so that copies make the texts once between them.
    std::shared_ptr<Deferred> deferred_;
};

}  // namespace rr
