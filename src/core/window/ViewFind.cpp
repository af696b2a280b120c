/*
 * Finds the occurrences of a query in a copy of the view's text and keeps a current one to step
 * through. setText and setQuery both rerun search; a search ignoring case compares folded copies,
 * the text's fold cached until the next setText. between maps a text range to the occurrences in
 * it.
 */
#include "core/window/ViewFind.h"

#include <algorithm>
#include <array>

namespace q7400 {

namespace {

constexpr std::array<char, 256> MakeLowerTable() {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        // A–Z and the capitals 0xC0 to 0xDE except 0xD7 map to the byte 0x20 higher; all other
        // bytes stay.
        const bool capital = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
        t[static_cast<std::size_t>(c)] = static_cast<char>(capital ? c + 0x20 : c);
    }
    return t;
}
constexpr std::array<char, 256> kLower = MakeLowerTable();

}  // namespace

std::string FoldCase(std::string_view text) {
    std::string out(text.size(), '\0');
    std::transform(text.begin(), text.end(), out.begin(), [](char c) { return kLower[static_cast<unsigned char>(c)]; });
    return out;
}

void ViewFind::setText(std::string text, std::size_t anchor) {
    text_ = std::move(text);
    foldedValid_ = false;
    folded_.clear();
    search(anchor);
}

void ViewFind::setQuery(std::string_view query, bool matchCase, std::size_t anchor) {
    query_ = std::string(query);
    matchCase_ = matchCase;
    search(anchor);
}

void ViewFind::search(std::size_t anchor) {
    starts_.clear();
    capped_ = false;
    current_ = 0;
    if (query_.empty()) {
        return;
    }
    std::string_view haystack = text_;
    std::string foldedQuery;
    std::string_view needle = query_;
    if (!matchCase_) {
        if (!foldedValid_) {
            folded_ = FoldCase(text_);
            foldedValid_ = true;
        }
        haystack = folded_;
        foldedQuery = FoldCase(query_);
        needle = foldedQuery;
    }
    // The next search starts after the whole match, so occurrences never overlap: "aa" in "aaaa"
    // is found at 0 and 2. At kMaxMatches the list stops and is marked capped.
    for (std::size_t at = haystack.find(needle); at != std::string_view::npos;
         at = haystack.find(needle, at + needle.size())) {
        if (starts_.size() == kMaxMatches) {
            capped_ = true;
            break;
        }
        starts_.push_back(at);
    }
    // The last occurrence that starts at or before the anchor, else the first.
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), anchor);
    // Example: starts {3, 10, 20}, anchor 12: upper_bound finds 20, so current_ is 1, the match at
    // 10; anchor 2 gives 0.
    current_ = after == starts_.begin() ? 0 : static_cast<std::size_t>(after - starts_.begin()) - 1;
}

void ViewFind::next() {
    if (!starts_.empty()) {
        // Steps wrap from the last match to the first and back.
        current_ = (current_ + 1) % starts_.size();
    }
}

void ViewFind::previous() {
    if (!starts_.empty()) {
        current_ = (current_ + starts_.size() - 1) % starts_.size();
    }
}

// Gives the index range [first, last) into starts_. Example: length 3, starts {3, 10}, range 5 to
// 11: both, since 3 ends at 6.
std::pair<std::size_t, std::size_t> ViewFind::between(std::size_t begin, std::size_t end) const {
    const std::size_t len = query_.size();
    // An occurrence reaches into the range when it ends after begin and starts before end.
    const auto first = std::upper_bound(starts_.begin(), starts_.end(), begin,
                                        [len](std::size_t b, std::size_t s) { return b < s + len; });
    const auto last = std::lower_bound(first, starts_.end(), end);
    return {static_cast<std::size_t>(first - starts_.begin()), static_cast<std::size_t>(last - starts_.begin())};
}

std::string ViewFind::countText() const {
    if (query_.empty()) {
        return {};
    }
    if (starts_.empty()) {
        return "No match";
    }
    // Example: third of five matches, capped: "3 of 5+".
    return std::to_string(current_ + 1) + " of " + std::to_string(starts_.size()) + (capped_ ? "+" : "");
}

}  // namespace q7400
