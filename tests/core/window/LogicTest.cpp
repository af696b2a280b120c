// The main window's logic without a display: the command line, the geometry rules, the view interactions,
// the start-up and shut-down order with what they read and store, and the memory tooltips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/model/ParameterTables.h"
#include "core/settings/Options.h"
#include "core/window/CommandLine.h"
#include "core/window/Geometry.h"
#include "core/window/Lifecycle.h"
#include "core/window/MemoryTips.h"
#include "core/window/ViewInteractions.h"
#include "support/TempStore.h"

namespace q7400 {
namespace {

// ---------------------------------------------------------------- command line

struct StartCase {
    const char* text;
    StartAction expected;
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class StartActionTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartActionTest, DecidesAsWritten) {
    EXPECT_EQ(DecideStartAction(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, StartActionTest,
    ::testing::Values(StartCase{"", StartAction::Start}, StartCase{"-?", StartAction::Usage},
                      StartCase{"abc -?def", StartAction::Usage}, StartCase{"-clean", StartAction::Clean},
                      StartCase{"x -clean", StartAction::Clean}, StartCase{"-clean -x", StartAction::Usage},
                      StartCase{"-clean-clean", StartAction::Usage}, StartCase{"-clean -?", StartAction::Usage},
                      StartCase{"-CLEAN", StartAction::Start}, StartCase{"-Clean -x", StartAction::Start},
                      StartCase{"hello", StartAction::Start}));

TEST(CommandLine, SplitsTheLinuxOptionsFromTheWrittenText) {
    RunOptions r = SplitArguments({"--port", "/dev/pts/7", "  -clean ", "--log", "/tmp/a.log"});
    EXPECT_EQ(r.device.value_or(""), "/dev/pts/7");
    EXPECT_EQ(r.logFile.value_or(""), "/tmp/a.log");
    EXPECT_EQ(r.commandLine, "-clean");
    EXPECT_EQ(DecideStartAction(r.commandLine), StartAction::Clean);

    r = SplitArguments({"--port=/dev/ttyS1", "-?"});
    EXPECT_EQ(r.device.value_or(""), "/dev/ttyS1");
    EXPECT_EQ(r.commandLine, "-?");
    EXPECT_FALSE(r.showMessages);

    r = SplitArguments({"--messages", "-clean"});
    EXPECT_TRUE(r.showMessages);
    EXPECT_EQ(DecideStartAction(r.commandLine), StartAction::Clean);

    // An option without its value stays in the command-line text, where "-clean" then sees another "-".
    r = SplitArguments({"-clean", "--log"});
    EXPECT_FALSE(r.logFile.has_value());
    EXPECT_EQ(DecideStartAction(r.commandLine), StartAction::Usage);
}

TEST(CommandLine, UsageAndCleaningTexts) {
    EXPECT_EQ(UsageText().rfind("Usage:\tq7400 (-clean)\r\n     with\r\n\t-clean  = Registry clean option\r\n", 0), 0u);
    const RunOptions h = SplitArguments({"--help", "--port", "/dev/pts/1"});
    EXPECT_TRUE(h.help);
    EXPECT_FALSE(h.version);
    EXPECT_TRUE(SplitArguments({"-h"}).help);
    EXPECT_TRUE(SplitArguments({"--version"}).version);
    EXPECT_EQ(SplitArguments({"--version"}).commandLine, "");
    // The box and --help name every option there is.
    for (const char* option : {"-clean", "--port", "--log", "--messages", "--help", "--version"}) {
        EXPECT_NE(UsageText().find(option), std::string::npos) << option;
        EXPECT_NE(HelpText().find(option), std::string::npos) << option;
    }
    EXPECT_EQ(VersionText().rfind("q7400 (Q7400 Terminal) ", 0), 0u);
    EXPECT_EQ(CleanText(), "Cleaning registry context\r\nPlease restart application");
}

// ---------------------------------------------------------------- geometry

TEST(Geometry, TwipsAndPixels) {
    const TwipScale at96(96.0);
    EXPECT_EQ(at96.toPixels(15), 1);
    EXPECT_EQ(at96.toPixels(layout::kWindowWidth), 618);
    EXPECT_EQ(at96.toTwips(386), 5790);
    const TwipScale at120(120.0);
    EXPECT_EQ(at120.toPixels(1440), 120);
    EXPECT_EQ(TwipScale(0.0).toPixels(1440), 96);  // a screen reporting no dpi counts as 96
    EXPECT_EQ(layout::MemoryButton(0), (TwipRect{120, 480, 240, 195}));
    EXPECT_EQ(layout::MemoryButton(7), (TwipRect{1800, 480, 240, 195}));
    EXPECT_EQ(layout::MemoryButton(15), (TwipRect{1800, 672, 240, 195}));
}

// At the usual screen densities, both rows of memory buttons are whole: the second row below the first, the
// terminal view (at the height of Frame) below the second, each button within a pixel of its designed place.
TEST(Geometry, MemoryButtonRowsStayWholeAboveTheTerminalView) {
    for (const double dpi : {72.0, 96.0, 110.0, 120.0, 144.0, 168.0, 192.0, 240.0}) {
        SCOPED_TRACE(dpi);
        const TwipScale scale(dpi);
        const int viewTop = FrameHeightPixels(scale);
        // Frame ends no higher than designed, and at most a pixel below where the second row was designed to end.
        EXPECT_GE(viewTop, scale.toPixels(layout::kFrame.height));
        EXPECT_LE(viewTop, scale.toPixels(672 + 195) + 1);
        for (int i = 0; i < 16; ++i) {
            const PixelRect p = MemoryButtonPixels(i, scale);
            const TwipRect t = layout::MemoryButton(i);
            EXPECT_LE(std::abs(p.top - t.top * dpi / 1440), 1.0) << i;
            EXPECT_LE(std::abs(p.left - t.left * dpi / 1440), 0.5) << i;
            EXPECT_EQ(p.height, scale.toPixels(t.height)) << i;
            EXPECT_LE(p.bottom(), viewTop) << i;
            if (i < 8) {
                EXPECT_LE(p.bottom(), MemoryButtonPixels(i + 8, scale).top) << i;
            }
        }
    }
    // 96 dpi: the second row (45 to 58) once lost its last line to the view at 57.
    EXPECT_EQ(MemoryButtonPixels(15, TwipScale(96.0)), (PixelRect{120, 45, 16, 13}));
    EXPECT_EQ(FrameHeightPixels(TwipScale(96.0)), 58);
    // 144 dpi: the first row (48 to 68) once reached into the second at 67.
    EXPECT_EQ(MemoryButtonPixels(8, TwipScale(144.0)).top, 68);
    EXPECT_EQ(FrameHeightPixels(TwipScale(144.0)), 88);
}

TEST(Geometry, TerminalViewFollowsTheWindowAndKeepsItsPlaceWhenTooSmall) {
    EXPECT_EQ(TerminalViewPlace(9255, 5790, 855, 255), (TwipRect{0, 855, 9255, 4680}));
    EXPECT_EQ(TerminalViewPlace(3000, 1110, 855, 255), (TwipRect{0, 855, 3000, 0}));
    EXPECT_FALSE(TerminalViewPlace(3000, 1109, 855, 255).has_value());
}

struct SynopCase {
    const char* name;
    StoredSynopPlace stored;
    TwipRect expected;
};

TEST(Geometry, SynopWindowIsClampedToTheScreen) {
    const TwipRect main{150, 300, 9270, 5790};
    const int sw = 19200, sh = 15360;  // 1280 x 1024 pixels at 96 dpi
    const SynopCase cases[] = {
        {"nothing stored", {}, {100, 300, 9270, 5790}},
        {"stored inside", {1000, 2000, 4000, 3000}, {1000, 2000, 4000, 3000}},
        {"left at the limit stays", {sw - 100, sh - 100, 1, 1}, {sw - 100, sh - 100, 1, 1}},
        {"left beyond the right edge", {sw - 99, 500, 4000, 3000}, {100, 500, 4000, 3000}},
        {"top beyond the bottom edge", {500, sh - 99, 4000, 3000}, {500, 300, 4000, 3000}},
        {"too wide and too high", {500, 500, sw - 99, sh - 99}, {500, 500, 9270, 5790}},
        {"negative values are kept", {-50, -60, 10, 20}, {-50, -60, 10, 20}},
    };
    for (const SynopCase& c : cases) {
        EXPECT_EQ(PlaceSynopWindow(c.stored, main, sw, sh), c.expected) << c.name;
    }
}

TEST(Geometry, TheWindowIsKeptOnTheScreenItOverlapsMost) {
    // Two screens side by side, the right one lower and smaller; the window is 3000 x 2000 twips.
    const std::vector<TwipRect> screens{{0, 0, 19200, 15360}, {19200, 1000, 14400, 10800}};
    struct Case {
        const char* name;
        TwipRect window;
        TwipPoint expected;
    };
    const Case cases[] = {
        {"wholly on the left screen", {100, 200, 3000, 2000}, {100, 200}},
        {"wholly on the right screen", {20000, 5000, 3000, 2000}, {20000, 5000}},
        {"mostly on the right, bottom off it", {21000, 10500, 3000, 2000}, {21000, 9800}},
        {"across the edge, mostly left", {17000, 100, 3000, 2000}, {16200, 100}},
        {"far below both: nearest is the left", {500, 90000, 3000, 2000}, {500, 13360}},
        {"far right of both", {90000, 3000, 3000, 2000}, {30600, 3000}},
        {"larger than the screen", {-500, -500, 40000, 20000}, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeepOnScreen(c.window, screens), c.expected) << c.name;
    }
    EXPECT_EQ(KeepOnScreen(TwipRect{-70, 99999, 10, 10}, {}), (TwipPoint{-70, 99999})) << "no screen known";
}

// ---------------------------------------------------------------- view interactions

class FakeSurface : public ViewSurface {
public:
    void moveCaretToEnd() override { ++caretMoves; }
    std::string selectedText() const override { return selection; }
    void setStatusPanel(const std::string& text) override { status = text; }
    std::string clipboardText() const override { return clipboard; }
    void setClipboardText(const std::string& text) override {
        clipboard = text;
        ++clipboardWrites;
    }
    void forwardClipboard() override { ++forwards; }
    // As the window does: the bar closes and says so.
    void closeFind() override {
        ++findCloses;
        if (interactions != nullptr) {
            interactions->findClosed();
        }
    }

    ViewInteractions* interactions = nullptr;
    int findCloses = 0;
    int caretMoves = 0;
    std::string selection;
    std::string status = "(untouched)";
    std::string clipboard;
    int clipboardWrites = 0;
    int forwards = 0;
};

class FakePause : public DisplayPause {
public:
    bool paused() const override { return on; }
    void pause() override { on = true; }
    void resume() override {
        on = false;
        ++resumes;
    }
    bool on = false;
    int resumes = 0;
};

class FakeConnection : public ConnectionState {
public:
    const std::string& StatusText() const override { return text; }
    std::string text = "CONNECTED";
};

class ViewInteractionsTest : public ::testing::Test {
protected:
    FakeConnection connection;
    FakePause pause;
    FakeSurface surface;
    ViewInteractions view{pause, connection, surface};
    void SetUp() override { surface.interactions = &view; }
};

TEST_F(ViewInteractionsTest, PauseAndResumeByKeys) {
    struct Step {
        int key;
        int shift;
        bool paused;
        const char* status;
    };
    const Step steps[] = {
        {keys::kEscape, 0, false, "CONNECTED"},          // Escape while running: caret to end, StatusText
        {keys::kPause, 0, true, "PAUSE"},                // Pause pauses
        {keys::kA, keys::kCtrlMask, true, "PAUSE"},      // Ctrl+A while paused stays paused
        {keys::kEscape, 0, false, "CONNECTED"},          // Escape resumes
        {keys::kA, 0, false, "CONNECTED"},               // plain A does nothing
        {keys::kA, keys::kCtrlMask | 1, true, "PAUSE"},  // Ctrl+Shift+A pauses too
        {keys::kPause, 0, true, "PAUSE"},
    };
    int i = 0;
    for (const Step& s : steps) {
        const int movesBefore = surface.caretMoves;
        view.keyDown(s.key, s.shift);
        EXPECT_EQ(pause.on, s.paused) << "step " << i;
        EXPECT_EQ(surface.status, s.status) << "step " << i;
        // The caret goes to the end exactly when the display runs after the key.
        EXPECT_EQ(surface.caretMoves - movesBefore, s.paused ? 0 : 1) << "step " << i;
        ++i;
    }
}

TEST_F(ViewInteractionsTest, CtrlCReleaseResumesOnlyWhenPausedAndSwallowsItsKeys) {
    EXPECT_TRUE(view.keyUp(keys::kC, keys::kCtrlMask));  // not paused: swallowed, nothing else
    EXPECT_FALSE(pause.on);
    EXPECT_EQ(surface.status, "(untouched)");
    EXPECT_EQ(surface.caretMoves, 0);

    view.keyDown(keys::kPause, 0);
    EXPECT_FALSE(view.keyUp(keys::kC, 0));  // C without Ctrl neither resumes nor is swallowed
    EXPECT_TRUE(pause.on);
    EXPECT_TRUE(view.keyUp(keys::kC, keys::kCtrlMask));
    EXPECT_FALSE(pause.on);
    EXPECT_EQ(pause.resumes, 1);
    EXPECT_EQ(surface.status, "CONNECTED");
    EXPECT_EQ(surface.caretMoves, 1);

    EXPECT_TRUE(view.keyUp(keys::kPause, 0));
    EXPECT_TRUE(view.keyUp(keys::kSpace, 0));
    EXPECT_FALSE(view.keyUp(keys::kEscape, 0));
    EXPECT_FALSE(view.keyUp(keys::kA, keys::kCtrlMask));
}

TEST_F(ViewInteractionsTest, DoubleClickCopiesTheSelectionOnce) {
    surface.selection = "WORLD";
    view.selectionChanged();  // a selection change without a double click copies nothing
    EXPECT_EQ(surface.clipboardWrites, 0);
    EXPECT_EQ(surface.caretMoves, 1);

    view.doubleClick();
    view.selectionChanged();
    EXPECT_EQ(surface.clipboard, "WORLD");
    EXPECT_EQ(view.SelectedText(), "WORLD");
    EXPECT_EQ(surface.caretMoves, 2);
    view.selectionChanged();  // the double click was used up
    EXPECT_EQ(surface.clipboardWrites, 1);

    // A double click on empty space leaves the clipboard as it was.
    surface.selection.clear();
    view.doubleClick();
    view.selectionChanged();
    EXPECT_EQ(surface.clipboard, "WORLD");
    EXPECT_EQ(surface.clipboardWrites, 1);
}

TEST_F(ViewInteractionsTest, SelectionKeepsTheCaretWhilePaused) {
    pause.on = true;
    view.selectionChanged();
    EXPECT_EQ(surface.caretMoves, 0);
    pause.on = false;
    view.selectionChanged();
    EXPECT_EQ(surface.caretMoves, 1);
}

TEST_F(ViewInteractionsTest, TheFindBarHoldsThePauseWhileOpenAndEndsOnlyItsOwn) {
    // Opened while the text runs: the bar's pause, which the copy key and the pause keys leave alone and which
    // Escape in the view ends by closing the bar.
    view.findOpened();
    EXPECT_TRUE(pause.on);
    EXPECT_EQ(surface.status, "PAUSE");
    EXPECT_TRUE(view.keyUp(keys::kC, keys::kCtrlMask));  // copying a match
    view.keyDown(keys::kPause, 0);
    view.keyDown(keys::kA, keys::kCtrlMask);
    EXPECT_TRUE(pause.on);
    EXPECT_EQ(pause.resumes, 0);
    EXPECT_EQ(surface.caretMoves, 0);
    view.keyDown(keys::kEscape, 0);
    EXPECT_EQ(surface.findCloses, 1);
    EXPECT_FALSE(view.findOpen());
    EXPECT_FALSE(pause.on);
    EXPECT_EQ(pause.resumes, 1);
    EXPECT_EQ(surface.status, "CONNECTED");
    EXPECT_GE(surface.caretMoves, 1);
    view.findClosed();  // closed once only
    EXPECT_EQ(pause.resumes, 1);

    // Opened during the operator's own pause: closing the bar leaves that pause on, and Escape then ends it.
    view.keyDown(keys::kPause, 0);
    view.findOpened();
    view.keyDown(keys::kEscape, 0);
    EXPECT_EQ(surface.findCloses, 2);
    EXPECT_TRUE(pause.on);
    EXPECT_EQ(surface.status, "PAUSE");
    view.keyDown(keys::kEscape, 0);
    EXPECT_FALSE(pause.on);
    EXPECT_EQ(pause.resumes, 2);
}

TEST_F(ViewInteractionsTest, RightButtonForwardsOnlyAClipboardWithText) {
    view.mouseUp(buttons::kRight);
    EXPECT_EQ(surface.forwards, 0);
    surface.clipboard = "QTH?";
    view.mouseUp(buttons::kLeft);
    view.mouseUp(buttons::kMiddle);
    EXPECT_EQ(surface.forwards, 0);
    view.mouseUp(buttons::kRight);
    EXPECT_EQ(surface.forwards, 1);
}

// ---------------------------------------------------------------- start-up and shut-down

// The wiring's steps as start-up and shut-down call them, each noted in order with what it was given; the window
// is 9270 x 5790 twips on one screen of 19200 x 15360.
class RecordingSteps : public StartupSteps {
public:
    RecordingSteps(const SettingsStore& store, OptionRecord& options) : store_(store), options_(options) {}

    void showMessage(const std::string& text) override { log("message:" + text); }
    void closeWindow() override { log("closeWindow"); }
    void disableSynopButton() override { log("disableSynop"); }
    void loadOptions() override {
        log("loadOptions");
        options_ = LoadOptions(store_);
    }
    void resetWindow() override { log("resetWindow"); }
    TwipRect windowRect() const override { return rect; }
    int screenWidth() const override { return 19200; }
    int screenHeight() const override { return 15360; }
    std::vector<TwipRect> screens() const override { return {TwipRect{0, 0, 19200, 15360}}; }
    void moveWindow(int left, int top) override {
        rect.left = left;
        rect.top = top;
        log("move:" + std::to_string(left) + "," + std::to_string(top));
    }
    void loadMemories() override { log("loadMemories"); }
    void configurePort(const std::string& settings, int portNumber, int handshaking,
                       const std::optional<std::string>& device) override {
        log("configure:" + settings + "|" + std::to_string(portNumber) + "|" + std::to_string(handshaking) + "|" +
            device.value_or("-"));
    }
    bool openPort() override {
        log("openPort");
        return openSucceeds;
    }
    void showSerialSettings() override { log("serialSettings"); }
    void openMessages() override { log("openMessages"); }
    void openAutomaticLog() override { log("autoLog"); }
    void openLogAt(const std::string& path) override { log("logAt:" + path); }
    void processPendingEvents() override { log("events"); }
    void closePort() override { log("closePort"); }
    void closeMessages() override { log("closeMessages"); }
    bool logOpen() const override { return logIsOpen; }
    void closeLog() override { log("closeLog"); }

    void log(std::string s) { calls.push_back(std::move(s)); }
    // Where a call stands in the journal; the journal's size when it was not made.
    long at(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) - calls.begin(); }
    bool made(const std::string& call) const { return at(call) < static_cast<long>(calls.size()); }

    std::vector<std::string> calls;
    TwipRect rect{150, 300, 9270, 5790};
    bool openSucceeds = true;
    bool logIsOpen = false;

private:
    const SettingsStore& store_;
    OptionRecord& options_;
};

class RecordingSynop : public SynopComponent {
public:
    explicit RecordingSynop(RecordingSteps& steps, bool usable) : steps_(steps), usable_(usable) {}
    bool open() override {
        steps_.log("synop.open");
        return usable_;
    }
    void close() override { steps_.log("synop.close"); }
    void forceDecode() override {}
    void setHostName(std::string_view name) override { steps_.log("synop.host:" + std::string(name)); }
    void setOptionA(int v) override { steps_.log("synop.A:" + std::to_string(v)); }
    void setOptionB(int v) override { steps_.log("synop.B:" + std::to_string(v)); }
    int left() override { return 111; }
    int top() override { return 222; }
    int width() override { return 3333; }
    int height() override { return 4444; }
    void setLeft(int v) override { place.left = v; }
    void setTop(int v) override { place.top = v; }
    void setWidth(int v) override { place.width = v; }
    void setHeight(int v) override { place.height = v; }
    bool feedText(std::string_view) override { return usable_; }

    TwipRect place{-1, -1, -1, -1};

private:
    RecordingSteps& steps_;
    bool usable_;
};

class LifecycleTest : public ::testing::Test {
protected:
    void run(const std::string& commandLine, bool synopUsable = false, std::optional<std::string> device = std::nullopt,
             std::optional<std::string> logFile = std::nullopt) {
        synop = std::make_unique<RecordingSynop>(steps, synopUsable);
        life = std::make_unique<Lifecycle>(options, settings, steps, *synop);
        RunOptions r;
        r.commandLine = commandLine;
        r.device = std::move(device);
        r.logFile = std::move(logFile);
        running = life->startup(r);
    }
    std::int32_t stored(const char* name) const { return settings.key().read(name, std::int32_t{-12345}); }
    void store(const char* name, std::int32_t value) const { ASSERT_TRUE(settings.key().write(name, value)); }
    void store(const char* name, const char* value) const { ASSERT_TRUE(settings.key().write(name, value)); }

    test::TempStore temp;
    const SettingsStore settings{temp.dir() / "settings"};
    OptionRecord options;
    RecordingSteps steps{settings, options};
    std::unique_ptr<RecordingSynop> synop;
    std::unique_ptr<Lifecycle> life;
    bool running = false;
};

TEST_F(LifecycleTest, FirstStartWithAnEmptyStoreAsksForTheSerialSettings) {
    run("  ");
    EXPECT_TRUE(running);
    EXPECT_EQ(life->commandLine(), "");
    EXPECT_FALSE(life->synopAvailable());
    // No component: the operator is told, and the SYNOP button is disabled.
    EXPECT_LT(steps.at("synop.open"), steps.at("message:" + std::string(kSynopNotFound)));
    EXPECT_TRUE(steps.made("disableSynop"));
    // The options are loaded before the window is set up and placed at the stored place's default.
    EXPECT_LT(steps.at("loadOptions"), steps.at("resetWindow"));
    EXPECT_TRUE(steps.made("move:10,10"));
    EXPECT_TRUE(steps.made("loadMemories"));
    EXPECT_LT(steps.at("openMessages"), steps.at("configure:|1|0|-")) << "the database is open before any text";
    // Without stored line parameters the port is configured but not opened: the serial settings dialog comes.
    EXPECT_TRUE(steps.made("configure:|1|0|-"));
    EXPECT_FALSE(steps.made("openPort"));
    EXPECT_EQ(steps.calls.back(), "serialSettings");
}

TEST_F(LifecycleTest, StoredPortSynopPlaceAndAutomaticLog) {
    store("Settings", "4800,N,8,1");
    store("CommPort", 3);
    store("Handshaking", 2);
    store("X", 1500);
    store("Y", 750);
    store("Xa", 19101);  // beyond the right edge less 100
    store("Ha", 2000);
    store("AutoLogst", 1);
    run("", true);
    EXPECT_TRUE(running);
    EXPECT_TRUE(life->synopAvailable());
    EXPECT_LT(steps.at("synop.open"), steps.at("synop.host:Q7400"));
    EXPECT_TRUE(steps.made("synop.A:-1"));
    EXPECT_TRUE(steps.made("synop.B:-1"));
    EXPECT_FALSE(steps.made("disableSynop"));
    // The SYNOP window: left back on the screen, top and width from the main window, the stored height.
    EXPECT_EQ(synop->place, (TwipRect{100, 300, 9270, 2000}));
    EXPECT_TRUE(steps.made("move:1500,750"));
    EXPECT_LT(steps.at("configure:4800,N,8,1|3|2|-"), steps.at("openPort"));
    EXPECT_FALSE(steps.made("serialSettings"));
    // The automatic log opens last, from the option just loaded.
    EXPECT_EQ(steps.calls.back(), "autoLog");
}

TEST_F(LifecycleTest, DeviceAndLogNamedOnTheCommandLine) {
    store("AutoLogst", 1);
    run("", false, "/dev/pts/9", "/tmp/x.log");
    EXPECT_LT(steps.at("configure:4800,n,8,1|1|0|/dev/pts/9"), steps.at("openPort"));
    EXPECT_EQ(steps.calls.back(), "logAt:/tmp/x.log");
    EXPECT_FALSE(steps.made("autoLog")) << "the log named on the command line stands for the automatic one";
}

TEST_F(LifecycleTest, APortThatCannotBeOpenedLeadsToTheSerialSettingsAndTheProgramRunsOn) {
    // A stored port whose adapter is unplugged: the error has been shown; the operator chooses another port or
    // reconnects later, and the rest of start-up (the log) runs as usual.
    store("Settings", "4800,n,8,1");
    store("AutoLogst", 1);
    store("LookWords", 0);
    steps.openSucceeds = false;
    run("");
    EXPECT_TRUE(running);
    EXPECT_LT(steps.at("openPort"), steps.at("serialSettings"));
    EXPECT_FALSE(steps.made("closeWindow"));
    EXPECT_EQ(steps.calls.back(), "autoLog");
    life->shutdown();
    EXPECT_EQ(stored("X"), 10) << "where the window stands";
    EXPECT_EQ(stored("LookWords"), 0);
}

TEST_F(LifecycleTest, TheStoredPlaceIsKeptOnAScreen) {
    struct Case {
        const char* name;
        int x, y;
        const char* move;
    };
    const Case cases[] = {
        {"inside", 1500, 750, "move:1500,750"},
        {"bottom off the screen", 1500, 15000, "move:1500,9570"},
        {"right and below", 25000, 40000, "move:9930,9570"},
        {"left and above", -3000, -200, "move:0,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store("X", c.x);
        store("Y", c.y);
        steps.calls.clear();
        run("");
        EXPECT_TRUE(steps.made(c.move));
    }
}

TEST_F(LifecycleTest, UsageEndsAtOnceAndStoresNothing) {
    run("-clean -x");
    EXPECT_EQ(steps.calls, (std::vector<std::string>{"message:" + UsageText(), "closeWindow"}));
    EXPECT_FALSE(running);
    EXPECT_TRUE(life->skipSave());
    life->shutdown();
    EXPECT_FALSE(std::filesystem::exists(settings.key().filePath()));
}

TEST_F(LifecycleTest, CleanDeletesTheStoreAndStoresNothingAtTheEnd) {
    store("X", 1234);
    ASSERT_TRUE(std::filesystem::exists(settings.key().filePath()));
    run("-clean");
    EXPECT_EQ(steps.calls, (std::vector<std::string>{"message:" + CleanText(), "closeWindow"}));
    life->shutdown();
    EXPECT_FALSE(std::filesystem::exists(settings.key().filePath()));
    EXPECT_EQ(stored("X"), -12345);
}

TEST_F(LifecycleTest, ShutDownStoresThePlacesThenClosesThePortBeforeTheLogOnce) {
    run("", true);
    options.LookWords = true;
    steps.logIsOpen = true;
    steps.calls.clear();
    life->shutdown();
    life->shutdown();  // a signal after the close changes nothing
    // The SYNOP window's place is read before the component closes; the port closes before the message database
    // and the log, so that all that was received reaches them.
    EXPECT_EQ(steps.calls,
              (std::vector<std::string>{"synop.close", "events", "closePort", "closeMessages", "closeLog"}));
    EXPECT_EQ(stored("Xa"), 111);
    EXPECT_EQ(stored("Ya"), 222);
    EXPECT_EQ(stored("Wa"), 3333);
    EXPECT_EQ(stored("Ha"), 4444);
    EXPECT_EQ(stored("LookWords"), -1);
    EXPECT_EQ(stored("X"), 10) << "where the window stands";
    EXPECT_EQ(stored("W"), 9270);

    steps.logIsOpen = false;
    run("");
    steps.calls.clear();
    life->shutdown();
    EXPECT_EQ(steps.calls, (std::vector<std::string>{"closePort", "closeMessages"}))
        << "no component to close, no log open";
}

// ---------------------------------------------------------------- memories

TEST(MemoryTips, TooltipsFromTheStore) {
    test::TempStore temp;
    const SettingsStore settings(temp.dir() / "settings");
    const RegistryKey key = settings.key();
    ParameterTables tables;
    BuildParameterTables(tables, 1);
    key.write("Mem3_Mod", std::int32_t{0});
    key.write("Mem3_Cmt", "Net");
    key.write("Mem4_Cmt", "");
    key.write("Mem15_Mod", std::int32_t{25});
    key.write("Mem15_Spd", std::int32_t{5});
    key.write("Mem15_Sht", std::int32_t{10});
    key.write("Mem15_Mkf", std::int32_t{0});
    key.write("Mem14_Mod", std::int32_t{8});
    key.write("Mem14_Spd", std::int32_t{9});
    key.write("Mem13_Mod", std::int32_t{40});
    Memories m;
    const auto tips = LoadMemories(m, tables, settings);
    EXPECT_EQ(tips[0], "UNDEF (BAUDOT/50/100)");
    EXPECT_EQ(tips[3], "Net (MORSE)");
    EXPECT_EQ(tips[4], "UNDEF (BAUDOT/50/100)");  // a comment stored empty reads back as UNDEF
    EXPECT_EQ(tips[15], "UNDEF (FAX)");
    EXPECT_EQ(tips[14], "UNDEF (FEC-A/?9/100)");
    EXPECT_EQ(tips[13], "UNDEF (?40)");
    EXPECT_EQ(m.MemMode[15], 25);
    EXPECT_EQ(m.MemSpeed[15], 5);
    EXPECT_EQ(m.MemShift[15], 10);
    EXPECT_EQ(m.MemMark[15], 0);
    EXPECT_EQ(m.MemMark[0], 1);
    EXPECT_EQ(MemoryToolTip(tables, 1, 0, 3, ""), "BAUDOT/45/170");
}

}  // namespace
}  // namespace q7400
