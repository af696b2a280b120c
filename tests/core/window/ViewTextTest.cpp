// The view's text without a display: finding in it (occurrences, the case rule for Latin-1 letters, the current
// occurrence and going round, the occurrences in sight, the bound on how many are kept) and saving it to a file
// (the bytes written, the failures and the box that reports them).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/window/ViewFile.h"
#include "core/window/ViewFind.h"
#include "support/Doubles.h"
#include "support/Files.h"
#include "support/TempStore.h"

namespace q7400 {
namespace {

// Tests the view's find and save logic with test doubles and no display. ViewFind takes the text
// and an anchor offset through setText, and the query and case rule through setQuery; count,
// start, current, between and countText then read the results it found. SaveView asks the chooser
// for a path, and only then calls the text callback and writes the file; failures go to the shell
// as a box. Starts gathers start(i) for every i below count(), so that one comparison checks all
// occurrences in order.
std::vector<std::size_t> Starts(const ViewFind& f) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < f.count(); ++i) {
        out.push_back(f.start(i));
    }
    return out;
}

// ---------------------------------------------------------------- find

TEST(ViewFind, FindsEveryOccurrenceByTheCaseRule) {
    struct Case {
        const char* name;
        std::string text;
        std::string query;
        bool matchCase;
        std::vector<std::size_t> starts;
    };
    // The "AAAAA" case shows that the search resumes after each match ends: "aa" is found at 0 and
    // 2, and the lone fifth letter matches nothing.
    const Case cases[] = {
        {"any case", "Gale GALE gale", "gAlE", false, {0, 5, 10}},
        {"case matches", "Gale GALE gale", "GALE", true, {5}},
        {"accented capitals fold", "\xC9T\xC9 \xE9t\xE9", "\xE9t\xE9", false, {0, 4}},
        {"accented, case matches", "\xC9T\xC9 \xE9t\xE9", "\xC9T\xC9", true, {0}},
        {"the multiplication sign is no capital", "\xD7\xF7", "\xF7", false, {1}},
        {"occurrences do not overlap", "AAAAA", "aa", false, {0, 2}},
        {"across a line end", "FORCE 8\nGALE", "8\ngale", false, {6}},
        {"none", "WIND NW 5", "GALE", false, {}},
        {"longer than the text", "GA", "GALE", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewFind f;
        f.setText(c.text, 0);
        f.setQuery(c.query, c.matchCase, 0);
        EXPECT_EQ(Starts(f), c.starts);
        EXPECT_EQ(f.length(), c.query.size());
        // With anchor 0, every case that has matches reports the first one as current, so the text
        // is always "1 of N", or "No match" when nothing is found.
        EXPECT_EQ(f.countText(), c.starts.empty() ? "No match" : "1 of " + std::to_string(c.starts.size()));
    }
}

TEST(ViewFind, TheCurrentOccurrenceIsTheLastBeforeTheAnchorAndNextAndPreviousGoRound) {
    // Occurrences at 0, 10 and 20.
    const std::string text = "GALE .... GALE .... GALE ....";
    ViewFind f;
    f.setText(text, text.size());
    struct Case {
        std::size_t anchor;
        std::size_t current;
    };
    // The current occurrence is the last one starting at or before the anchor: anchor 19 gives
    // index 1 (the one at 10), anchor 20 gives index 2, and anchor 3 gives index 0.
    for (const Case c : {Case{text.size(), 2}, Case{20, 2}, Case{19, 1}, Case{10, 1}, Case{3, 0}, Case{0, 0}}) {
        f.setQuery("gale", false, c.anchor);
        EXPECT_EQ(f.current(), c.current) << "anchor " << c.anchor;
    }
    // Anchor 15 gives index 1, which countText shows counted from one as "2 of 3".
    f.setQuery("gale", false, 15);
    EXPECT_EQ(f.countText(), "2 of 3");
    f.next();
    EXPECT_EQ(f.countText(), "3 of 3");
    f.next();
    EXPECT_EQ(f.countText(), "1 of 3");  // round to the first
    f.previous();
    EXPECT_EQ(f.countText(), "3 of 3");  // and back to the last
    f.previous();
    // Two steps back from "1 of 3" go to 3 and then to 2, the occurrence at offset 10.
    EXPECT_EQ(f.start(f.current()), 10U);

    // The view lost its first line: the same rule finds the current occurrence in the new text.
    f.setText(text.substr(10), 0);
    // Dropping the first 10 bytes moves the later occurrences to 0 and 10, and anchor 0 makes the
    // first one current.
    EXPECT_EQ(Starts(f), (std::vector<std::size_t>{0, 10}));
    EXPECT_EQ(f.countText(), "1 of 2");
    // Emptied: nothing, and nothing to step to.
    f.setText("", 0);
    EXPECT_FALSE(f.hasCurrent());
    f.next();
    f.previous();
    EXPECT_EQ(f.countText(), "No match");
    // An empty query gives an empty count text, unlike a query that finds nothing.
    f.setQuery("", false, 0);
    EXPECT_EQ(f.countText(), "");
}

TEST(ViewFind, OccurrencesInARangeAreThoseThatReachIntoIt) {
    ViewFind f;
    f.setText("GALE GALE GALE", 0);  // letters 0-3, 5-8, 10-13
    f.setQuery("GALE", true, 0);
    struct Case {
        std::size_t begin;
        std::size_t end;
        std::size_t first;
        std::size_t last;
    };
    // between returns a half-open pair of indices: 4-5 gives (1,1), which is empty, and 14-20
    // gives (3,3), past the last occurrence.
    const Case cases[] = {
        {0, 14, 0, 3}, {3, 6, 0, 2},  // the first ends inside, the second starts inside
        {4, 5, 1, 1},                 // the space between: none
        {8, 10, 1, 2},                // the second's last letter
        {9, 10, 2, 2}, {14, 20, 3, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.between(c.begin, c.end), std::make_pair(c.first, c.last)) << c.begin << "-" << c.end;
    }
}

TEST(ViewFind, AOneLetterSearchInAHugeTextKeepsABoundedCount) {
    ViewFind f;
    // Each 'e' matches the one-letter query, so there are more matches than the bound; the count
    // stops at kMaxMatches and capped adds the "+".
    f.setText(std::string(ViewFind::kMaxMatches + 5, 'e'), 0);
    f.setQuery("E", false, 0);
    EXPECT_EQ(f.count(), ViewFind::kMaxMatches);
    EXPECT_TRUE(f.capped());
    EXPECT_EQ(f.countText(), "1 of " + std::to_string(ViewFind::kMaxMatches) + "+");
}

// ---------------------------------------------------------------- save

class SaveViewTest : public ::testing::Test {
protected:
    test::TempStore store;
    test::FakeChooser chooser;
    test::FakeShell shell;
    int textAsked = 0;
    // The text is handed over as a callback, so textAsked shows whether SaveView asked for it at
    // all.
    void save(const std::string& text) {
        SaveView(chooser, shell, "Q7400 V7 Terminal", [&] {
            ++textAsked;
            return text;
        });
    }
};

TEST_F(SaveViewTest, TheChosenFileHoldsTheViewsTextExactly) {
    const auto path = store.dir() / "view.txt";
    // The file is seeded with more bytes than the text, so exact equality after saving shows that
    // the old tail is gone.
    std::ofstream(path) << std::string(5000, '#');  // a longer file is replaced, not overwritten in part
    const std::string text = "\n12:00:01 ZCZC EA42\nSTURM \xC4GER\xD6 8\n\tNNNN";
    // Each save uses one queued chooser answer as the chosen path.
    chooser.answers.push_back(path.string());
    save(text);
    EXPECT_EQ(test::ReadFile(path), text);
    EXPECT_TRUE(shell.boxes.empty());
    ASSERT_EQ(chooser.requests.size(), 1U);
    EXPECT_TRUE(chooser.requests[0].save);
    EXPECT_EQ(chooser.requests[0].defaultExtension, "txt");
}

TEST_F(SaveViewTest, ACancelledDialogWritesNothingAndAsksNoText) {
    // A nullopt answer stands for a cancelled dialog.
    chooser.answers.push_back(std::nullopt);
    save("TEXT");
    EXPECT_EQ(textAsked, 0);
    EXPECT_TRUE(shell.boxes.empty());
}

TEST_F(SaveViewTest, AFileThatCannotBeWrittenIsReportedWithItsNameAndTheReason) {
    struct Case {
        const char* name;
        std::filesystem::path path;
        const char* reason;
    };
    // The folder must exist for the second case to name a directory as the target.
    std::filesystem::create_directory(store.dir() / "folder");
    const Case cases[] = {
        {"no such folder", store.dir() / "missing" / "view.txt", "No such file or directory"},
        {"a folder", store.dir() / "folder", "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The boxes are cleared for each case, so that the size check counts only this case's
        // report.
        shell.boxes.clear();
        chooser.answers.push_back(c.path.string());
        save("TEXT");
        ASSERT_EQ(shell.boxes.size(), 1U);
        EXPECT_EQ(shell.boxes[0].text, "The view could not be saved to \"" + c.path.string() + "\": " + c.reason);
        EXPECT_EQ(shell.boxes[0].title, "Q7400 V7 Terminal");
        EXPECT_EQ(shell.boxes[0].icon, MsgIcon::Exclamation);
    }
}

}  // namespace
}  // namespace q7400
