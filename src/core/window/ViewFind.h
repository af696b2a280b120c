// Find in the terminal view: where a text occurs in the view's text, which occurrence is the current one, and the
// count the find bar shows ("3 of 17", "No match"). The view's text is given as it shows it, Latin-1, one byte a
// character with "\n" between lines, so that a position here is the same position in the view's document.
// Letters are compared without regard to case (ASCII and the Latin-1 letters) unless the case is to match.
// Occurrences do not overlap: the search goes on after the end of each one. Plain C++, tested without a display.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace q7400 {

class ViewFind {
public:
    // The occurrences kept at most; past it the count says "+" (a one-letter search in a full view).
    static constexpr std::size_t kMaxMatches = 1000000;

    // The text searched (the view changed: it was emptied or lost its oldest lines). The occurrences are found
    // again; the current one is chosen as by setQuery.
    void setText(std::string text, std::size_t anchor);
    // The text looked for and whether the case must match. The current occurrence is the last one that starts at
    // or before anchor (a place in the text: the current occurrence's start, or the end of what the view shows),
    // else the first one.
    void setQuery(std::string_view query, bool matchCase, std::size_t anchor);
    // The next occurrence after the current one, and the one before, going round at either end.
    void next();
    void previous();

    std::size_t count() const { return starts_.size(); }
    bool capped() const { return capped_; }
    // The current occurrence's index, or count() when there is none.
    std::size_t current() const { return current_; }
    bool hasCurrent() const { return current_ < starts_.size(); }
    // Where the occurrence at index starts; every occurrence is length() characters long.
    std::size_t start(std::size_t index) const { return starts_[index]; }
    std::size_t length() const { return query_.size(); }
    // The indexes of the occurrences that reach into [begin, end): first and one past the last.
    std::pair<std::size_t, std::size_t> between(std::size_t begin, std::size_t end) const;
    // "3 of 17", "3 of 1000000+", "No match"; "" while nothing is looked for.
    std::string countText() const;

    const std::string& query() const { return query_; }
    bool matchCase() const { return matchCase_; }

private:
    void search(std::size_t anchor);

    std::string text_;
    std::string folded_;  // text_ with every letter in lower case, made when first needed
    bool foldedValid_ = false;
    std::string query_;
    bool matchCase_ = false;
    std::vector<std::size_t> starts_;
    bool capped_ = false;
    std::size_t current_ = 0;
};

// A Latin-1 text with its letters in lower case (A-Z and the accented capitals, not the multiplication sign).
std::string FoldCase(std::string_view text);

}  // namespace q7400
