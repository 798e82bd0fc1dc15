#include "model/search_texts.h"

#include "base/text.h"

namespace rr {

namespace {

// Between two texts of one record: no search key holds it.
constexpr char GAP = '\x1f';

}  // namespace

void append_folded(std::string& out, std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t j = i;
        while (j < s.size() && static_cast<unsigned char>(s[j]) < 0x80) {
            const char c = s[j++];
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
        if (j == s.size()) break;
        std::size_t e = j;
        while (e < s.size() && static_cast<unsigned char>(s[e]) >= 0x80) ++e;
        out += text_fold(s.substr(j, e - j));
        i = e;
    }
}

void SearchTexts::reserve(std::size_t records, std::size_t bytes) {
    ends_.reserve(records);
    text_.reserve(bytes);
}

void SearchTexts::add(std::initializer_list<std::string_view> texts) {
    for (std::string_view t : texts) {
        append_folded(text_, t);
        text_.push_back(GAP);
    }
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
}

struct SearchTexts::Deferred {
    std::once_flag once;
    std::function<void(SearchTexts&)> fill;
    SearchTexts texts;
};

void SearchTexts::defer(std::function<void(SearchTexts&)> fill) {
    text_.clear();
    ends_.clear();
    deferred_ = std::make_shared<Deferred>();
    deferred_->fill = std::move(fill);
}

const SearchTexts& SearchTexts::made() const {
    if (!deferred_) return *this;
    Deferred& d = *deferred_;
    std::call_once(d.once, [&d] {
        d.fill(d.texts);
        d.fill = nullptr;  // what it holds may not outlive the records
    });
    return d.texts;
}

std::size_t SearchTexts::size() const { return made().ends_.size(); }

bool SearchTexts::holds(std::size_t pos, std::string_view key) const {
    const SearchTexts& t = made();
    const std::size_t begin = pos == 0 ? 0 : t.ends_[pos - 1], end = t.ends_[pos];
    return std::string_view(t.text_).substr(begin, end - begin).find(key) != std::string_view::npos;
}

}  // namespace rr
