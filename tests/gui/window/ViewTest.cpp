// The terminal view's scroll-back, the find bar, "Clear View" and "Save View As..." on the offscreen platform: the
// view alone for its line limit, and the wired terminal (a recording port, a decoder that has answered, a log
// open) for the rest, with the keys and the menu as the operator uses them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Terminal.h"
#include "core/settings/Settings.h"
#include "support/Doubles.h"
#include "support/FakeSynopComponent.h"
#include "support/Files.h"
#include "support/FrameBuilder.h"
#include "support/OffscreenApp.h"
#include "support/TempStore.h"

namespace q7400 {
namespace {

// A received line of 40-odd characters, numbered.
std::string Line(int n) {
    return "L" + std::to_string(n) + " WIND NW 5 GALE 8 SEA ROUGH";
}

// Shows the view at the size, with no caret (the focus elsewhere); whether it was exposed.
bool Shown(TermView& v, QSize size) {
    v.resize(size);
    v.show();
    const bool exposed = QTest::qWaitForWindowExposed(&v);
    v.clearFocus();
    return exposed;
}

int Blocks(TermView& v) {
    v.flush();
    return v.document()->blockCount();
}

// ---------------------------------------------------------------- the view's line limit

TEST(ScrollBack, TheViewKeepsItsNewestWholeLinesUpToTheLimitAndLetsTheOldestGoInBlocks) {
    test::OffscreenApp();
    struct Case {
        const char* name;
        int perWrite;  // lines between two writes of the document
    };
    constexpr int kLimit = 1000;
    constexpr int kTotal = 5000;
    for (const Case c : {Case{"a line a write", 1}, Case{"bursts", 37}, Case{"a flood in one write", kTotal}}) {
        SCOPED_TRACE(c.name);
        TermView v;
        v.resize(600, 300);
        v.setLineLimit(kLimit);
        std::string all;
        int trims = 0;
        int before = 1;
        for (int i = 0; i < kTotal;) {
            for (int k = 0; k < c.perWrite && i < kTotal; ++k, ++i) {
                const std::string line = Line(i);
                v.appendKeepAttributes("\n");
                v.append(line, kYellow, i % 2 == 0);  // every other line bold
                all += "\n" + line;
            }
            const int lines = Blocks(v);
            ASSERT_LE(lines, kLimit);
            trims += lines < before ? 1 : 0;
            before = lines;
        }
        // A trim lets a twentieth of the limit go: a few dozen trims for 4,000 lines too many, not one a line.
        EXPECT_LE(trims, (kTotal - kLimit) / (kLimit / 20) + 1);
        EXPECT_GE(before, kLimit - kLimit / 20);
        // What stays is the end of what was written, from a line start, and keeps each line's format.
        const std::string shown = v.shownText();
        ASSERT_LT(shown.size(), all.size());
        EXPECT_EQ(all.substr(all.size() - shown.size()), shown);
        EXPECT_EQ(all[all.size() - shown.size() - 1], '\n');
        const QTextBlock last = v.document()->lastBlock();
        EXPECT_EQ(last.text().toStdString(), Line(kTotal - 1));
        EXPECT_EQ(last.begin().fragment().charFormat().fontWeight(), QFont::Normal);
        EXPECT_EQ(last.previous().begin().fragment().charFormat().fontWeight(), QFont::Bold);
    }
}

// What the view shows on the screen after writes that add lines, scroll and end half-way through a line, and after
// writes and trims while paused with the view scrolled up: the same as the view drawn afresh, its scroll bar
// included (the writes have the view draw again only the lines they changed, and the bar only around the slider's
// old and new places).
TEST(ScrollBack, WritesLeaveOnTheScreenWhatTheViewHolds) {
    test::OffscreenApp();
    TermView v;
    ASSERT_TRUE(Shown(v, {420, 180}));
    const auto sameAsDrawnAfresh = [&v] {
        QApplication::processEvents();
        const QImage shown = QGuiApplication::primaryScreen()
                                 ->grabWindow(v.winId(), 0, 0, v.width(), v.height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        const QImage afresh = v.grab().toImage().convertToFormat(QImage::Format_RGB32);
        return shown.size() == afresh.size() && shown == afresh;
    };
    // A line a write, then writes that end half-way through a line and finish it in the next, a colour change in
    // the middle of a line, and a burst of lines that scrolls the view by several at once.
    int n = 0;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        for (int k = 0; k < 12; ++k, ++n) {
            v.appendKeepAttributes("\n");
            v.append(Line(n), n % 3 == 0 ? kRed : kYellow, false);
            v.flush();
            ASSERT_TRUE(sameAsDrawnAfresh()) << "after line " << n;
        }
        v.append("\nHALF A LI", kGreen, true);
        v.flush();
        ASSERT_TRUE(sameAsDrawnAfresh()) << "after half a line";
        v.append("NE, THE REST\nAND THE NEXT", kYellow, false);
        v.flush();
        ASSERT_TRUE(sameAsDrawnAfresh()) << "after the rest of it";
        std::string burst;
        for (int k = 0; k < 9; ++k, ++n) {
            burst += "\n" + Line(n);
        }
        v.append(burst, kYellow, false);
        v.flush();
        ASSERT_TRUE(sameAsDrawnAfresh()) << "after a burst";
    }
    // Paused with the view scrolled up: the lines coming in below move the slider up the bar and shorten it, and
    // the trims past the limit move it down again.
    struct Pause final : DisplayPause {
        bool on = false;
        bool paused() const override { return on; }
        void pause() override { on = true; }
        void resume() override { on = false; }
    } pause;
    v.setPause(&pause);
    pause.pause();
    v.setLineLimit(100);
    QScrollBar* bar = v.verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    ASSERT_TRUE(sameAsDrawnAfresh()) << "after scrolling up";
    const int scrolledTo = bar->value();
    for (int k = 0; k < 60; ++k, ++n) {
        v.appendKeepAttributes("\n");
        v.append(Line(n), kYellow, false);
        v.flush();
        ASSERT_TRUE(sameAsDrawnAfresh()) << "paused, after line " << n;
    }
    EXPECT_NE(bar->value(), scrolledTo);  // trims moved the place read
    EXPECT_LT(bar->value(), bar->maximum());
}

// The view draws its fixed-pitch text without the text shaper: every character the decoder can send, plain, bold
// and in each colour, looks exactly as the shaper would have drawn it.
TEST(ScrollBack, TextDrawnWithoutTheShaperLooksAsShaped) {
    test::OffscreenApp();
    TermView v;
    ASSERT_TRUE(Shown(v, {900, 300}));
    ASSERT_TRUE(v.font().styleStrategy() & QFont::PreferNoShaping);
    std::string all;
    for (int c = 0x20; c < 0x100; ++c) {
        if (c < 0x7f || c >= 0xa0) {
            all += static_cast<char>(c);
        }
    }
    for (std::size_t at = 0; at < all.size(); at += 60) {
        v.append(all.substr(at, 60), kYellow, false);
        v.append(" " + all.substr(at, 20), kRed, true);
        v.append("\n", kYellow, false);
    }
    v.append("ZCZC WIND GALE NNNN == VVV = = <5> 12:34:56", kMagenta, true);
    const auto drawn = [&v](bool shaped) {
        QFont f = TermView::ViewFont();
        f.setStyleStrategy(shaped ? QFont::PreferDefault : QFont::PreferNoShaping);
        v.setFont(f);
        v.flush();
        QApplication::processEvents();
        return v.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage unshaped = drawn(false);
    const QImage shaped = drawn(true);
    ASSERT_EQ(unshaped.size(), shaped.size());
    EXPECT_TRUE(unshaped == shaped);
}

// A view that follows the end still shows it when it is made smaller (a window resized, the alarm bar shown above
// it), though no text comes after; one scrolled back keeps its place.
TEST(ScrollBack, AViewAtItsEndStaysThereWhenItShrinks) {
    test::OffscreenApp();
    TermView v;
    ASSERT_TRUE(Shown(v, {420, 300}));
    for (int n = 0; n < 60; ++n) {
        v.append("\n" + Line(n), kYellow, false);
    }
    v.flush();
    QApplication::processEvents();
    QScrollBar* bar = v.verticalScrollBar();
    ASSERT_EQ(bar->value(), bar->maximum());
    for (const int height : {240, 180}) {
        v.resize(420, height);
        QApplication::processEvents();
        EXPECT_EQ(bar->value(), bar->maximum()) << height;
        EXPECT_EQ(v.visibleRange().second, v.document()->characterCount()) << height;
    }
    bar->setValue(bar->maximum() / 2);
    const int place = bar->value();
    v.resize(420, 150);
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), place);
}

TEST(ScrollBack, TheLineBeingWrittenIsNeverCutHoweverLong) {
    test::OffscreenApp();
    TermView v;
    v.resize(600, 300);
    v.setLineLimit(100);  // and 12,800 characters
    for (int i = 0; i < 90; ++i) {
        v.append("\n" + Line(i), kYellow, false);
    }
    // A line without an end (Morse with no line breaks) grows past the characters the view keeps.
    v.append("\nPARTIAL ", kYellow, false);
    std::string partial = "PARTIAL ";
    for (int k = 0; k < 40; ++k) {
        const std::string piece(1000, static_cast<char>('a' + k % 26));
        v.append(piece, kCyan, true);
        partial += piece;
        ASSERT_GE(Blocks(v), 1);
    }
    // The older lines went for it; the line itself is whole.
    EXPECT_EQ(v.document()->blockCount(), 1);
    EXPECT_EQ(v.shownText(), partial);
    // Lines that follow it are kept as usual.
    v.append("\nNEXT", kYellow, false);
    v.flush();
    EXPECT_EQ(v.document()->lastBlock().text(), "NEXT");
}

TEST(ScrollBack, AFloodIsWrittenASliceAtATimeInOrderAndCaughtUpWhenItEases) {
    test::OffscreenApp();
    TermView v;
    v.resize(600, 300);
    v.show();
    v.setLineLimit(5000);
    // 8,000 lines at once (a replay, a pseudo-terminal): more than the view keeps, far more than a slice.
    std::string all;
    for (int i = 0; i < 8000; ++i) {
        const std::string line = "\n" + Line(i);
        v.append(line, kYellow, false);
        all += line;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.document()->characterCount() > 1; }, 2000));
    // The first write took a slice of the newest lines the view keeps, from their start.
    const std::string first = v.shownText();
    EXPECT_LE(first.size(), 40U * 1024U);
    const std::size_t kept = all.size() - all.rfind("\n" + Line(8000 - 4750)) - 1;
    EXPECT_EQ(first, all.substr(all.size() - kept, first.size()));
    // Nothing more arrives: the next write catches up with all of it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.document()->lastBlock().text().toStdString() == Line(7999); }, 2000));
    EXPECT_EQ(v.shownText(), all.substr(all.size() - kept));
    // Text at line rate is written whole at the next write.
    v.append("\nLATE", kYellow, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.document()->lastBlock().text() == "LATE"; }, 2000));
}

// ---------------------------------------------------------------- the wired terminal

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::OffscreenApp();
        store.enter();
        settings.set(Key::Settings, "4800,n,8,1");
        Terminal::Devices d;
        d.settingsFolder = settings.folder();
        port = new test::FakePort(clock);
        d.port.reset(port);
        d.pacer = std::make_unique<test::FakePacer>(clock);
        d.synop = std::make_unique<test::MissingSynop>();
        term = std::make_unique<Terminal>(RunOptions{}, std::move(d));
        w().setMessageHook([this](const std::string& text, const std::string&, MsgIcon, MsgButtons) {
            boxes.push_back(text);
            return MsgResult::Ok;
        });
        ASSERT_TRUE(term->start());
        boxes.clear();
        w().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w()));
        w().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
        port->receive(test::Frame(test::Envelope::Long));  // the decoder answers the opening request
        term->log().LogOpenAt((store.dir() / "rx.log").string());
        view()->setFocus();
    }
    void TearDown() override {
        w().close();
        term.reset();
    }
    MainWindow& w() { return term->window(); }
    TermView* view() { return w().term(); }
    FindBar* bar() { return w().findBar(); }
    QAction* action(const char* name) { return w().findChild<QAction*>(QString::fromLatin1(name)); }
    std::string viewText() { return view()->plainTextNow().toLatin1().toStdString(); }
    std::string logText() {
        term->log().Flush();
        return test::ReadFile(store.dir() / "rx.log");
    }
    std::string status() { return w().bar(Bar::Main)->panelText(QStringLiteral("Status")).toStdString(); }
    // A key to whatever has the focus, as the keyboard sends it.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, k, modifiers);
    }
    std::string selected() { return view()->textCursor().selectedText().toLatin1().toStdString(); }

    test::TempStore store;
    const SettingsStore settings{store.dir() / "settings"};
    test::FakeClock clock;
    test::FakePort* port = nullptr;
    std::unique_ptr<Terminal> term;
    std::vector<std::string> boxes;
};

TEST_F(ViewTest, TheViewMenuFollowsActionsWithItsCommandsAndKeys) {
    QStringList titles;
    for (QAction* a : w().menuBar()->actions()) {
        titles << a->text();
    }
    EXPECT_EQ(titles, (QStringList{"&Actions", "&View", "Dec&oder"}));
    QMenu* menu = w().menuBar()->actions().at(1)->menu();
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* a : menu->actions()) {
        items << (a->isSeparator() ? QStringLiteral("-") : a->text() + QLatin1Char('|') + a->shortcut().toString());
    }
    EXPECT_EQ(items, (QStringList{"&Find...|Ctrl+F", "Find &Next|F3", "Find &Previous|Shift+F3", "-", "C&lear View|",
                                  "&Save View As...|"}));
}

TEST_F(ViewTest, FindCountsHighlightsAndGoesRoundByTheKeys) {
    port->receive("GALE WARNING\r\nWIND NW 5\r\ngale force 8\r\nNO GALE\r\nVISIBILITY GOOD\r\n");
    key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar()->isOpen());
    EXPECT_EQ(QApplication::focusWidget(), bar()->field());
    QTest::keyClicks(bar()->field(), "gale");
    // Every occurrence in any case; the current one is the one nearest the end of what is in sight.
    EXPECT_EQ(bar()->countLabel()->text(), "3 of 3");
    EXPECT_EQ(selected(), "GALE");
    EXPECT_EQ(view()->textCursor().selectionStart(), static_cast<int>(viewText().rfind("GALE")));
    EXPECT_EQ(view()->extraSelections().size(), 3);

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* count;
        const char* selected;
    };
    const Step steps[] = {
        {Qt::Key_F3, Qt::NoModifier, "1 of 3", "GALE"},        // round to the first
        {Qt::Key_F3, Qt::NoModifier, "2 of 3", "gale"},        //
        {Qt::Key_F3, Qt::ShiftModifier, "1 of 3", "GALE"},     // back
        {Qt::Key_F3, Qt::ShiftModifier, "3 of 3", "GALE"},     // round to the last
        {Qt::Key_Return, Qt::NoModifier, "1 of 3", "GALE"},    // Enter in the box is F3
        {Qt::Key_Return, Qt::ShiftModifier, "3 of 3", "GALE"}  // and Shift+Enter Shift+F3
    };
    for (const Step& s : steps) {
        key(s.key, s.modifiers);
        EXPECT_EQ(bar()->countLabel()->text().toStdString(), s.count) << s.count;
        EXPECT_EQ(selected(), s.selected) << s.count;
    }
    // The case rule by its access key: only the capitals now.
    key(Qt::Key_M, Qt::AltModifier);
    // (A button's access key clicks it after a short show of the press.)
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar()->matchCaseBox()->isChecked(); }, 2000));
    EXPECT_EQ(bar()->countLabel()->text(), "1 of 1");
    EXPECT_EQ(selected(), "gale");
    EXPECT_EQ(view()->extraSelections().size(), 1);
    // A character the view cannot hold is refused (as '?' it would find question marks).
    bar()->field()->insert(QStringLiteral("\u20ac"));  // as typed: the box's checks apply
    EXPECT_EQ(bar()->field()->text(), "gale");
    QTest::keyClicks(bar()->field(), "X");
    EXPECT_EQ(bar()->countLabel()->text(), "No match");
    EXPECT_FALSE(view()->textCursor().hasSelection());
    EXPECT_TRUE(view()->extraSelections().isEmpty());
    // Emptied while open, the view has nothing to find any more.
    QTest::keyClick(bar()->field(), Qt::Key_Backspace);
    EXPECT_EQ(bar()->countLabel()->text(), "1 of 1");
    action("mnuClearView")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar()->countLabel()->text(), "No match");
}

TEST_F(ViewTest, TheViewStandsStillWhileTheFindBarIsOpenAndShowsWhatCameWhenItCloses) {
    enum class Close { EscapeInTheBox, EscapeInTheView, CloseButton };
    struct Case {
        const char* name;
        Close how;
    };
    const Case cases[] = {
        {"Escape in the box", Close::EscapeInTheBox},
        {"Escape in the view", Close::EscapeInTheView},
        {"the Close button", Close::CloseButton},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = "BEFORE" + std::to_string(n);
        const std::string during = "DURING" + std::to_string(n++);
        port->receive(before + "\r\n");
        action("mnuFind")->trigger();
        EXPECT_TRUE(term->heldView().paused());
        EXPECT_EQ(status(), "PAUSE");
        port->receive(during + "\r\n");
        // The log has it at once; the view, not while the operator searches.
        EXPECT_NE(logText().find(during), std::string::npos);
        EXPECT_EQ(viewText().find(during), std::string::npos);
        QTest::keyClicks(bar()->field(), "BEFORE");
        EXPECT_EQ(bar()->countLabel()->text().toStdString(), std::to_string(n) + " of " + std::to_string(n));
        switch (c.how) {
            case Close::EscapeInTheBox:
                key(Qt::Key_Escape);
                break;
            case Close::EscapeInTheView:
                view()->setFocus();
                key(Qt::Key_Escape);
                break;
            case Close::CloseButton:
                bar()->findChild<QToolButton*>(QStringLiteral("FindClose"))->click();
                break;
        }
        EXPECT_FALSE(bar()->isOpen());
        EXPECT_FALSE(term->heldView().paused());
        EXPECT_NE(status(), "PAUSE");
        EXPECT_NE(viewText().find(during), std::string::npos);
        EXPECT_TRUE(view()->extraSelections().isEmpty());
        EXPECT_FALSE(view()->textCursor().hasSelection());
        EXPECT_EQ(view()->textCursor().position(), view()->document()->characterCount() - 1);
        bar()->field()->clear();
    }
}

TEST_F(ViewTest, AFullViewHighlightsOnlyTheOccurrencesInSight) {
    for (int i = 0; i < kDefaultViewLines; ++i) {
        term->heldView().append("\n" + Line(i), kYellow, false);
    }
    action("mnuFind")->trigger();
    QTest::keyClicks(bar()->field(), "e");
    // Every line has two, all counted (the view keeps 19,000 of the lines or more), a screenful highlighted.
    const std::string text = view()->shownText();
    const auto es = static_cast<std::size_t>(std::count(text.begin(), text.end(), 'E'));
    ASSERT_GE(es, 38000U);
    ASSERT_EQ(bar()->find().count(), es);
    const auto marks = view()->extraSelections();
    EXPECT_GT(marks.size(), 3);
    EXPECT_LT(marks.size(), 300);
    const auto [begin, end] = view()->visibleRange();
    for (const auto& m : marks) {
        EXPECT_GE(m.cursor.selectionEnd(), begin);
        EXPECT_LE(m.cursor.selectionStart(), end);
    }
    // Scrolled to the top, the highlights follow.
    view()->verticalScrollBar()->setValue(0);
    EXPECT_EQ(view()->extraSelections().front().cursor.selectionStart(), static_cast<int>(text.find('E')));
}

TEST_F(ViewTest, ClearViewEmptiesTheViewNowAndKeepsWhatWaitsForTheEndOfAPause) {
    port->receive("BEFORE\r\n");
    action("mnuClearView")->trigger();
    EXPECT_EQ(viewText(), "");
    port->receive("SHOWN\r\n");
    EXPECT_NE(viewText().find("SHOWN"), std::string::npos);
    // Paused, the view empties at once; what arrived during the pause comes when it ends.
    key(Qt::Key_Pause);
    ASSERT_TRUE(term->heldView().paused());
    port->receive("HELD\r\n");
    action("mnuClearView")->trigger();
    EXPECT_EQ(viewText(), "");
    key(Qt::Key_Escape);
    EXPECT_FALSE(term->heldView().paused());
    EXPECT_EQ(viewText(), "\nHELD");
    // The log lost nothing.
    const std::string log = logText();
    for (const char* word : {"BEFORE", "SHOWN", "HELD"}) {
        EXPECT_NE(log.find(word), std::string::npos) << word;
    }
}

TEST_F(ViewTest, SaveViewWritesTheTextAsShownAndSaysWhenItCannot) {
    port->receive("ZCZC EA42\r\nGALE WARNING\r\n");
    term->heldView().append("\nSTURM \xC4GER\xD6\t8", kCyan, true);  // Latin-1 letters, as the view reads them
    std::vector<FileChooserRequest> requests;
    std::string answer = (store.dir() / "view.txt").string();
    w().setFileHook([&](const FileChooserRequest& r) {
        requests.push_back(r);
        return std::optional<std::string>(answer);
    });
    action("mnuSaveView")->trigger();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_TRUE(requests[0].save);
    // Everything the view was given, written before the dialog opened, line ends as "\n", Latin-1.
    const std::string saved = test::ReadFile(answer);
    const std::string tail = "\nZCZC EA42\nGALE WARNING\nSTURM \xC4GER\xD6\t8";
    ASSERT_GE(saved.size(), tail.size());
    EXPECT_EQ(saved.substr(saved.size() - tail.size()), tail);
    EXPECT_EQ(saved, viewText());
    EXPECT_TRUE(boxes.empty());

    answer = store.dir().string();  // a folder
    action("mnuSaveView")->trigger();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0], "The view could not be saved to \"" + answer + "\": Is a directory");
}

TEST_F(ViewTest, ALowerLimitTakesEffectAtOnceAndAPausedReaderKeepsHisPlace) {
    for (int i = 0; i < 3000; ++i) {
        term->heldView().append("\n" + Line(i), kYellow, false);
    }
    ASSERT_GT(Blocks(*view()), 3000);
    key(Qt::Key_Pause);
    // The operator reads line 2500.
    const QString reading = QString::fromStdString(Line(2500));
    view()->verticalScrollBar()->setValue(view()->document()->find(reading).block().firstLineNumber());
    ASSERT_EQ(view()->document()->findBlock(view()->visibleRange().first).text(), reading);
    OptionRecord options = term->options();
    options.ViewLines = 1000;
    term->applyOptions(options);
    EXPECT_LE(view()->document()->blockCount(), 1000);
    EXPECT_EQ(view()->document()->findBlock(view()->visibleRange().first).text(), reading);
    key(Qt::Key_Escape);
    EXPECT_EQ(view()->document()->lastBlock().text().toStdString(), Line(2999));
}

}  // namespace
}  // namespace q7400
