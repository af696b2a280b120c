// Forwarding for real, on an X server of the test's own (Xvfb), with no window manager or, given
// --window-manager, with openbox: the terminal's window and small target programs (a text field under a
// known caption). A double click in the view copies a word (clipboard and PRIMARY), a right click pastes it
// into the first target, topmost first, whose caption matches; the focus returns to the terminal; no match
// gives the box; the terminal's own window on top is found and sends nothing; with the window manager an
// iconified target is restored and pastes; a vanished or unfocusable window is reported as such, its X errors
// are caught, and the error handler in place before is in place afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtGui/qguiapplication_platform.h>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextCursor>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Terminal.h"
#include "gui/devices/X11WindowList.h"
#include "support/Doubles.h"
#include "support/Files.h"
#include "support/FakeSynopComponent.h"
#include "support/Shell.h"
#include "support/TempStore.h"

// Xlib last: its macros clash with Qt's and GoogleTest's names.
#include <X11/Xlib.h>

namespace q7400 {
namespace {

namespace fs = std::filesystem;
using test::Shell;
using namespace std::chrono_literals;

const fs::path kTarget = Q7400_FORWARD_TARGET;
bool gWindowManager = false;

// A process of the test's, ended by its id.
class Process {
public:
    Process() = default;
    explicit Process(const std::vector<std::string>& argv) {
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            // Ends with the test, even when the test dies.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int devnull = ::open("/dev/null", O_RDONLY);
            if (devnull >= 0) {
                ::dup2(devnull, 0);
            }
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
    }
    ~Process() { stop(); }
    Process(Process&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
    Process& operator=(Process&& other) noexcept {
        stop();
        pid_ = other.pid_;
        other.pid_ = -1;
        return *this;
    }
    bool started() const { return pid_ > 0; }
    void stop() {
        if (pid_ <= 0) {
            return;
        }
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 250 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i) {
            std::this_thread::sleep_for(20ms);
        }
        if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// The X server of the test run and, when asked, openbox on it; DISPLAY names it.
struct Desktop {
    Process xvfb;
    Process openbox;

    bool start(bool windowManager) {
        int fds[2];
        if (::pipe(fds) != 0) {
            return false;
        }
        // Xvfb picks a free display and writes its number to the pipe (inherited by the server).
        xvfb = Process({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                        "tcp", "-noreset"});
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (xvfb.started() && ::poll(&p, 1, 15000) > 0) {
            char c = 0;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') {
                break;
            }
            number.push_back(c);
        }
        ::close(fds[0]);
        if (number.empty()) {
            return false;
        }
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        if (!windowManager) {
            return true;
        }
        openbox = Process({"openbox", "--sm-disable"});
        for (int i = 0; i < 500; ++i) {
            if (Shell("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
};

// A running target program and the file that mirrors its text field.
struct Target {
    Process process;
    fs::path file;
    std::string field() const { return fs::exists(file) ? test::ReadFile(file) : "(no file)"; }
};

class ForwardX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        store.enter();
        Terminal::Devices d;
        d.settingsFolder = (store.dir() / "settings").string();
        d.port = std::make_unique<test::FakePort>(clock, &journal);
        d.pacer = std::make_unique<test::FakePacer>(clock);
        d.synop = std::make_unique<test::MissingSynop>();
        term = std::make_unique<Terminal>(RunOptions{}, std::move(d));
        w().setMessageHook([this](const std::string& text, const std::string&, MsgIcon, MsgButtons) {
            boxes.push_back(text);
            return MsgResult::Ok;
        });
        w().setCaption("Q7400 forwarding test");
        w().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w()));
    }
    void TearDown() override {
        targets.clear();
        w().close();
        term.reset();
    }
    MainWindow& w() { return term->window(); }
    // The option naming the target, put into force as the Options dialog's OK does.
    void targetName(const std::string& name) {
        OptionRecord options = term->options();
        options.ApplNames = name;
        term->applyOptions(options);
    }

    // Starts a target and waits until the desktop lists its window as shown.
    Target& startTarget(const std::string& caption) {
        const fs::path file = store.dir() / ("target" + std::to_string(targets.size()));
        targets.push_back(Target{Process({kTarget.string(), caption, file.string()}), file});
        EXPECT_TRUE(QTest::qWaitFor([&] { return targetWindow(caption).has_value() && fs::exists(file); }, 10000))
            << caption;
        return targets.back();
    }
    std::optional<TopWindow> targetWindow(const std::string& caption, bool shownOnly = true) {
        for (const TopWindow& t : X11WindowList().windowsTopmostFirst()) {
            if (t.caption == caption && (!shownOnly || t.state == TopWindow::State::Viewable)) {
                return t;
            }
        }
        return std::nullopt;
    }

    // A double click on the word at the given position of the view's text.
    void doubleClickWord(const char* text, int position) {
        TermView* v = w().term();
        v->append(text, kYellow, false);
        v->flush();
        QTextCursor c(v->document());
        c.setPosition(position);
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, v->cursorRect(c).center());
    }
    // Raises and focuses a window as the user would (through the window manager as a pager does: it may
    // refuse an application's own request), and waits until it is the topmost shown window.
    bool bringToFront(unsigned long id) {
        const std::string n = std::to_string(id);
        Shell(gWindowManager ? "xdotool windowactivate " + n : "xdotool windowraise " + n + " windowfocus " + n);
        return QTest::qWaitFor(
            [&] {
                for (const TopWindow& t : X11WindowList().windowsTopmostFirst()) {
                    if (t.state == TopWindow::State::Viewable && !t.overrideRedirect) {
                        return t.id == id;
                    }
                }
                return false;
            },
            5000);
    }

    // A right click in the view, whose window has the focus as it would after the user's click.
    void rightClick() {
        ASSERT_TRUE(bringToFront(static_cast<unsigned long>(w().winId())));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
        QWidget* port = w().term()->viewport();
        QTest::mouseClick(port, Qt::RightButton, {}, port->rect().center());
    }
    bool terminalHasFocusBack() {
        return QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == w().windowHandle(); }, 5000);
    }

    test::TempStore store;
    test::FakeClock clock;
    test::Journal journal;
    std::unique_ptr<Terminal> term;
    std::vector<std::string> boxes;
    std::deque<Target> targets;  // a deque keeps the references startTarget hands out
};

TEST_F(ForwardX11Test, RightClickPastesTheDoubleClickedWordIntoTheTarget) {
    Target& target = startTarget("Forward target alpha");
    doubleClickWord("ZCZC BULLETIN NNNN", 7);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "BULLETIN");
    EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Selection), "BULLETIN");

    targetName("target alpha");
    rightClick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return target.field() == "BULLETIN"; }, 5000)) << target.field();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(terminalHasFocusBack());
}

TEST_F(ForwardX11Test, OfTwoMatchingTargetsOnlyTheTopmostPastes) {
    Target& lower = startTarget("Forward target one");
    Target& upper = startTarget("Forward target two");
    const auto two = targetWindow("Forward target two");
    ASSERT_TRUE(two && bringToFront(two->id));
    const auto stack = X11WindowList().windowsTopmostFirst();
    ASSERT_EQ(FindTarget(stack, "Forward target").has_value(), true);
    ASSERT_EQ(stack[*FindTarget(stack, "Forward target")].caption, "Forward target two") << "started last, on top";

    w().setClipboardText("GALE WARNING");
    targetName("Forward target");
    rightClick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return upper.field() == "GALE WARNING"; }, 5000)) << upper.field();
    // A paste of its own into the lower one: had the first reached it as well, it would come before this one.
    w().setClipboardText("MARK");
    targetName("Forward target one");
    rightClick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return lower.field() == "MARK"; }, 5000)) << lower.field();
    EXPECT_EQ(upper.field(), "GALE WARNING");
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(terminalHasFocusBack());
}

TEST_F(ForwardX11Test, NoMatchingWindowGivesTheBox) {
    startTarget("Forward target alpha");
    w().setClipboardText("TEXT");
    targetName("Target alpha");  // the caption has it in lower case
    rightClick();
    EXPECT_EQ(boxes, (std::vector<std::string>{"Application \"Target alpha\" not found"}));
}

TEST_F(ForwardX11Test, TheTerminalOnTopFindsItselfAndSendsNothing) {
    Target& target = startTarget("Q7400 forwarding notes");
    // The terminal back on top of the target.
    ASSERT_TRUE(bringToFront(static_cast<unsigned long>(w().winId())));
    const auto stack = X11WindowList().windowsTopmostFirst();
    const auto at = FindTarget(stack, "Q7400 forwarding");
    ASSERT_TRUE(at && stack[*at].own) << "the terminal's window is found first and known as its own";
    w().setClipboardText("SELF");
    targetName("Q7400 forwarding");
    rightClick();
    EXPECT_TRUE(boxes.empty()) << "found";
    // A paste of its own into the target: had the first reached it, it would come before this one.
    w().setClipboardText("MARK");
    targetName("forwarding notes");
    rightClick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return target.field() == "MARK"; }, 5000)) << target.field();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ForwardX11Test, AnIconifiedTargetIsRestoredAndPastes) {
    if (!gWindowManager) {
        GTEST_SKIP() << "iconifying needs a window manager";
    }
    Target& target = startTarget("Forward target iconic");
    const auto shown = targetWindow("Forward target iconic");
    ASSERT_TRUE(shown);
    Shell("xdotool windowminimize " + std::to_string(shown->id));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto t = targetWindow("Forward target iconic", false);
            return t && t->state == TopWindow::State::Iconified;
        },
        5000));
    w().setClipboardText("ICONIC");
    targetName("target iconic");
    rightClick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return target.field() == "ICONIC"; }, 5000)) << target.field();
    EXPECT_TRUE(targetWindow("Forward target iconic").has_value()) << "shown again";
    EXPECT_TRUE(boxes.empty());
}

int gErrorsSeen = 0;
int CountError(Display*, XErrorEvent*) {
    ++gErrorsSeen;
    return 0;
}

TEST_F(ForwardX11Test, VanishedAndUnfocusableWindowsLeaveTheErrorHandlerInPlace) {
    Display* d = qApp->nativeInterface<QNativeInterface::QX11Application>()->display();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(bringToFront(static_cast<unsigned long>(w().winId())));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
    const ::Window root = DefaultRootWindow(d);
    const ::Window gone = XCreateSimpleWindow(d, root, 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(d, gone);
    const ::Window hidden = XCreateSimpleWindow(d, root, 0, 0, 10, 10, 0, 0, 0);  // never mapped
    XSync(d, False);
    // Stands for the application's own handler.
    const XErrorHandler before = XSetErrorHandler(&CountError);
    gErrorsSeen = 0;

    X11WindowList windows;
    EXPECT_EQ(windows.paste(TopWindow{gone, "gone", TopWindow::State::Viewable, false, false}), PasteResult::Vanished);
    EXPECT_EQ(windows.paste(TopWindow{hidden, "hidden", TopWindow::State::Viewable, false, false}),
              PasteResult::NoFocus);
    EXPECT_EQ(gErrorsSeen, 0) << "the requests' own errors are caught";

    // The handler in place afterwards is the one from before, and still gets the errors of other requests.
    XMapWindow(d, gone);
    XSync(d, False);
    EXPECT_EQ(gErrorsSeen, 1);
    EXPECT_EQ(XSetErrorHandler(before), &CountError);
    XDestroyWindow(d, hidden);
    XSync(d, False);
    EXPECT_TRUE(terminalHasFocusBack());
}

}  // namespace
}  // namespace q7400

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--window-manager") {
            q7400::gWindowManager = true;
        }
    }
    q7400::Desktop desktop;
    if (!desktop.start(q7400::gWindowManager)) {
        std::fprintf(stderr, "could not start Xvfb%s\n", q7400::gWindowManager ? " and openbox" : "");
        return 1;
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
