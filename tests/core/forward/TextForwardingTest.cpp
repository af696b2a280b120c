// The choice of the target window over a fake desktop (order, case, own window, windows that cannot take a
// paste, the option's Latin-1 against UTF-8 captions) and ForwardToTarget's outcomes: one paste to the first
// match, the boxes, whether the target was found, and the paste that went nowhere.
#include <gtest/gtest.h>

#include <map>

#include "core/forward/TextForwarding.h"
#include "support/Doubles.h"

namespace q7400 {
namespace {

using State = TopWindow::State;

// Builds a TopWindow with its fields in the order id, caption, state, override-redirect flag,
// own-window flag. The defaults give an ordinary viewable window of another program, so most
// desktop entries need only an id and a caption.
TopWindow Win(std::uint64_t id, std::string caption, State state = State::Viewable, bool overrideRedirect = false,
              bool own = false) {
    return TopWindow{id, std::move(caption), state, overrideRedirect, own};
}

TEST(FindTargetTest, FirstPasteableWindowWhoseCaptionHoldsTheName) {
    // The desktop is listed topmost first, and the expected results are positions in this vector,
    // not window ids. For "Notepad" the answer is 3, the iconified window 4: window 3 is
    // override-redirect and is passed over, an iconified window still counts, and window 5 matches
    // too but lies lower.
    const std::vector<TopWindow> desktop{
        Win(1, "Q7400 Terminal - COM1", State::Viewable, false, true),
        Win(2, "Qt Selection Owner for notepad", State::Withdrawn),
        Win(3, "Notepad menu", State::Viewable, true),
        Win(4, "Untitled - Notepad", State::Iconified),
        Win(5, "log.txt - Notepad"),
        Win(6,
            "\xC3\x89"
            "diteur de texte"),  // UTF-8 caption "Éditeur de texte"
    };
    struct Case {
        const char* name;
        std::string applNames;
        std::optional<std::size_t> expected;
    };
    // The Latin-1 case matches only if the option's single byte 0xC9 is compared as the caption's
    // two-byte UTF-8 form. The own-window case shows that FindTarget does not skip the terminal
    // itself.
    const Case cases[] = {
        {"topmost of two matches", "Notepad", 3},
        {"substring anywhere in the caption", "log.txt", 4},
        {"case-sensitive", "notepad", std::nullopt},
        {"own window takes part", "Terminal", 0},
        {"withdrawn window passed over", "Selection Owner", std::nullopt},
        {"override-redirect window passed over", "menu", std::nullopt},
        {"Latin-1 option against a UTF-8 caption",
         "\xC9"
         "diteur",
         5},
        {"no match", "Word", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindTarget(desktop, c.applNames), c.expected) << c.name;
    }
    // The third argument is the position the search starts from. Starting at 4 passes over the
    // match at 3 and returns 4, again a position and not an id.
    EXPECT_EQ(FindTarget(desktop, "Notepad", 4), std::optional<std::size_t>(4)) << "from the given position on";
    EXPECT_EQ(FindTarget({}, "Notepad"), std::nullopt);
}

// A WindowList double. x11 decides available(). Each desktop walk is counted, so tests can show
// the desktop was never read. Every paste records the window id in call order and returns the
// result scripted for that id.
class FakeWindows final : public WindowList {
public:
    bool available() const override { return x11; }
    std::vector<TopWindow> windowsTopmostFirst() override {
        ++walks;
        return desktop;
    }
    PasteResult paste(const TopWindow& window) override {
        pasted.push_back(window.id);
        const auto it = results.find(window.id);
        // A window with no scripted result takes the paste.
        return it == results.end() ? PasteResult::Pasted : it->second;
    }

    bool x11 = true;
    std::vector<TopWindow> desktop;
    std::map<std::uint64_t, PasteResult> results;
    int walks = 0;
    std::vector<std::uint64_t> pasted;
};

// The desktop has the terminal's own window on top and two Notepad windows under it, with
// ApplNames set to "Notepad". With no other setup a forward targets window 2.
class ForwardTest : public ::testing::Test {
protected:
    ForwardTest() {
        options.ApplNames = "Notepad";
        windows.desktop = {Win(1, "Q7400 Terminal", State::Viewable, false, true), Win(2, "a - Notepad"),
                           Win(3, "b - Notepad")};
    }
    // Collects the message box texts, and fails the test if any box has an icon or buttons other
    // than OK.
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> t;
        for (const auto& b : shell.boxes) {
            EXPECT_EQ(b.icon, MsgIcon::None);
            EXPECT_EQ(b.buttons, MsgButtons::Ok);
            t.push_back(b.text);
        }
        return t;
    }
    // Forwards once; the answer says whether the target was found.
    bool forward() { return TextForwarding(options, windows, shell).ForwardToTarget(); }

    OptionRecord options;
    FakeWindows windows;
    test::FakeShell shell;
};

TEST_F(ForwardTest, OnlyTheTopmostMatchReceivesThePaste) {
    EXPECT_TRUE(forward());
    // Window 3 also matches, but the search stops at the first successful paste.
    EXPECT_EQ(windows.pasted, (std::vector<std::uint64_t>{2}));
    EXPECT_TRUE(boxTexts().empty());
}

// X11 is switched off as well. Without the empty-name check that would raise the X11 box, so an
// empty name must be handled before availability is looked at. Zero walks and no box show this.
TEST_F(ForwardTest, EmptyNameDoesNothing) {
    options.ApplNames.clear();
    windows.x11 = false;
    EXPECT_FALSE(forward());
    EXPECT_EQ(windows.walks, 0);
    EXPECT_TRUE(windows.pasted.empty());
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(ForwardTest, NoMatchNamesTheApplicationInTheBox) {
    options.ApplNames = "notepad";
    EXPECT_FALSE(forward());
    EXPECT_TRUE(windows.pasted.empty());
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Application \"notepad\" not found"}));
}

// The first forward succeeds and shows no box, so the single box comes from the second. A target
// found earlier is not remembered.
TEST_F(ForwardTest, EmptyDesktopAfterASuccessStillSaysNotFound) {
    ASSERT_TRUE(forward());
    windows.desktop.clear();
    EXPECT_FALSE(forward());
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Application \"Notepad\" not found"}));
}

// The match is the terminal's own window: ForwardToTarget reports it found, yet paste is never
// called.
TEST_F(ForwardTest, TheTerminalFindsItselfAndSendsNothing) {
    options.ApplNames = "Q7400";
    EXPECT_TRUE(forward());
    EXPECT_TRUE(windows.pasted.empty());
    EXPECT_TRUE(boxTexts().empty());
}

// A Vanished result moves on to the next match. When every match vanishes, the answer is false and
// the not-found box appears.
TEST_F(ForwardTest, AVanishedTargetPassesToTheNextMatch) {
    windows.results[2] = PasteResult::Vanished;
    EXPECT_TRUE(forward());
    EXPECT_EQ(windows.pasted, (std::vector<std::uint64_t>{2, 3}));
    EXPECT_TRUE(boxTexts().empty());

    windows.results[3] = PasteResult::Vanished;
    EXPECT_FALSE(forward()) << "a paste that went nowhere is not a find";
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Application \"Notepad\" not found"}));
}

// NoFocus ends the search at once with its own box, unlike Vanished.
TEST_F(ForwardTest, ATargetThatNeverTakesTheFocusIsReported) {
    windows.results[2] = PasteResult::NoFocus;
    EXPECT_FALSE(forward());
    EXPECT_EQ(windows.pasted, (std::vector<std::uint64_t>{2})) << "no second window is tried";
    EXPECT_EQ(boxTexts(),
              (std::vector<std::string>{"Application \"Notepad\" did not take the input focus: nothing was pasted"}));
}

// Without X11 the desktop is not walked and only the X11 box appears.
TEST_F(ForwardTest, WithoutX11OneBoxSaysSo) {
    windows.x11 = false;
    EXPECT_FALSE(forward());
    EXPECT_EQ(windows.walks, 0);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Forwarding to another application needs an X11 session"}));
}

}  // namespace
}  // namespace q7400
