// The real q7400 binary under the X server (DISPLAY, as scripts/test provides through xvfb-run), each run
// with its own settings folder and current directory: traffic from the decoder simulator reaches the view
// and the automatic log with banners, time stamps and separators; "-clean" deletes the store; "-?" shows the
// usage box and stores nothing; a port that cannot be opened is reported and the window settings are still
// stored. Message boxes are closed with a key, as a user would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Files.h"
#include "support/FrameBuilder.h"
#include "support/Shell.h"
#include "support/TempStore.h"

namespace q7400 {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::Shell;
using namespace std::chrono_literals;

const fs::path kTerminal = fs::path(Q7400_BINARY_DIR) / "src/app/q7400";
const fs::path kSimulator = fs::path(Q7400_BINARY_DIR) / "tools/sim/q7400-sim";

// A child process of the test, ended (by its id) when the object goes.
class Child {
public:
    Child(const std::vector<std::string>& argv, const fs::path& cwd, const fs::path& output) {
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::chdir(cwd.c_str()) != 0) {
                ::_exit(126);
            }
            std::FILE* out = std::freopen(output.c_str(), "w", stdout);
            if (out != nullptr) {
                ::dup2(::fileno(stdout), 2);
            }
            std::vector<char*> args;
            for (const std::string& a : argv) {
                args.push_back(const_cast<char*>(a.c_str()));
            }
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
    }
    ~Child() {
        if (running()) {
            ::kill(pid_, SIGKILL);
            wait(5s);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    bool running() { return pid_ > 0 && !status_ && !reap(); }
    // Waits up to limit for the process to end; its exit status, or nothing when it still runs.
    std::optional<int> wait(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!status_ && !reap() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(20ms);
        }
        return status_;
    }
    void terminate() { ::kill(pid_, SIGTERM); }

private:
    bool reap() {
        int st = 0;
        if (pid_ > 0 && ::waitpid(pid_, &st, WNOHANG) == pid_) {
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            return true;
        }
        return false;
    }
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Polls cond every 20 ms until it holds or the limit passes (real processes: there is no clock to step).
template <typename F>
bool WaitFor(F cond, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return cond();
}

std::vector<std::string> VisibleWindows(pid_t pid) {
    std::istringstream in(Shell("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
    std::vector<std::string> ids;
    for (std::string id; in >> id;) {
        ids.push_back(id);
    }
    return ids;
}

std::string WindowName(const std::string& id) {
    std::string n = Shell("xdotool getwindowname " + id + " 2>/dev/null");
    while (!n.empty() && (n.back() == '\n' || n.back() == '\r')) {
        n.pop_back();
    }
    return n;
}

// Width in pixels of a window.
int WindowWidth(const std::string& id) {
    const std::string g = Shell("xdotool getwindowgeometry --shell " + id + " 2>/dev/null");
    const auto at = g.find("WIDTH=");
    return at == std::string::npos ? 0 : std::atoi(g.c_str() + at + 6);
}

// Gives the X input focus to a window of ours and sends it keys (xdotool key names), so that they reach that
// window whatever else is on the display and whether or not a window manager runs.
void KeysTo(const std::string& id, const std::string& keys) {
    Shell("xdotool windowfocus --sync " + id + " key --clearmodifiers " + keys + " 2>/dev/null");
}

// The main window of the process (its caption with "Terminal", and wider than any box), or "".
std::string MainWindowOf(pid_t pid) {
    for (const std::string& id : VisibleWindows(pid)) {
        if (WindowName(id).find("Terminal") != std::string::npos && WindowWidth(id) >= 550) {
            return id;
        }
    }
    return {};
}

// The first visible window of the process whose caption contains text.
std::string WindowNamed(pid_t pid, const std::string& text) {
    for (const std::string& id : VisibleWindows(pid)) {
        if (WindowName(id).find(text) != std::string::npos) {
            return id;
        }
    }
    return {};
}

// The message boxes of the process, closed one by one with Return sent to each box's own window until the
// main window is shown or the process ends. Returns how many boxes were closed.
int CloseBoxesUntilMainWindow(Child& child, std::chrono::milliseconds limit) {
    int closed = 0;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end && child.running()) {
        if (!MainWindowOf(child.pid()).empty()) {
            return closed;
        }
        std::string box;
        for (const std::string& id : VisibleWindows(child.pid())) {
            // Our boxes carry the program's name; the SYNOP component's window ("SYNOP decoder ...") is left.
            if (WindowName(id).rfind("Q7400", 0) == 0) {
                box = id;
            }
        }
        if (!box.empty()) {
            KeysTo(box, "Return");
            // The box is gone once its window is; a key that came too early is sent again on the next round.
            const bool gone = WaitFor(
                [&] {
                    const auto ids = VisibleWindows(child.pid());
                    return !child.running() || std::find(ids.begin(), ids.end(), box) == ids.end();
                },
                2s);
            closed += gone ? 1 : 0;
        } else {
            std::this_thread::sleep_for(50ms);
        }
    }
    return closed;
}

// The decoder's end of a pseudo-terminal that the terminal opens with --port: what the terminal sends is kept,
// and the test writes what a decoder would send.
class DecoderEnd {
public:
    DecoderEnd() {
        int slave = -1;
        char name[256];
        if (::openpty(&master_, &slave, name, nullptr, nullptr) == 0) {
            slavePath_ = name;
            ::close(slave);
            reader_ = std::thread([this] { read(); });
        }
    }
    ~DecoderEnd() {
        stop_ = true;
        if (reader_.joinable()) {
            reader_.join();
        }
        if (master_ >= 0) {
            ::close(master_);
        }
    }
    DecoderEnd(const DecoderEnd&) = delete;
    DecoderEnd& operator=(const DecoderEnd&) = delete;

    bool ok() const { return master_ >= 0; }
    const std::string& slavePath() const { return slavePath_; }
    std::string received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    void send(const std::string& bytes) const {
        if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            ADD_FAILURE() << "writing to the pty failed";
        }
    }

private:
    void read() {
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) {
                continue;
            }
            char buf[256];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.append(buf, static_cast<std::size_t>(n));
            }
        }
    }
    int master_ = -1;
    std::string slavePath_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string received_;
    std::thread reader_;
};

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr || Shell("command -v xdotool").empty()) {
            GTEST_SKIP() << "needs an X server (DISPLAY) and xdotool";
        }
        if (!fs::exists(kTerminal)) {
            GTEST_SKIP() << "q7400 not built";
        }
        fs::create_directories(store.dir() / "work");
        fs::create_directories(storeFolder());
    }
    fs::path storeFolder() const { return store.dir() / "config" / "Tolvane Software"; }
    void writeStore(const std::string& values) {
        std::ofstream out(store.storeFile(), std::ios::binary);
        out << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolvane Software\\Q7400]\r\n" << values;
    }
    std::vector<std::string> terminalArgs(std::vector<std::string> extra = {}) {
        std::vector<std::string> a{kTerminal.string()};
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    }
    void screenshot(const std::string& name) {
        if (const char* dir = std::getenv("Q7400_ARTIFACTS")) {
            Shell("import -window root '" + std::string(dir) + "/" + name + "' 2>/dev/null");
        }
    }
    // The decoder simulator with the given options, once it has published its port (null, and a failure
    // with its output, when it does not).
    std::unique_ptr<Child> startSimulator(std::vector<std::string> options) {
        const fs::path ready = store.dir() / "sim.ready";
        options.insert(options.begin(), kSimulator.string());
        options.insert(options.end(), {"--ready-file", ready.string()});
        auto sim = std::make_unique<Child>(options, store.dir(), store.dir() / "sim.out");
        if (!WaitFor([&] { return fs::exists(ready) && fs::file_size(ready) > 0; }, 10s)) {
            ADD_FAILURE() << "the simulator did not start: " << ReadFile(store.dir() / "sim.out");
            return nullptr;
        }
        return sim;
    }
    // Ends the terminal as a session end would (SIGTERM), which must end it cleanly, and then the simulator.
    void endTerminalAndSimulator(Child& q, Child& sim) {
        q.terminate();
        EXPECT_EQ(q.wait(20s), std::optional<int>(0)) << ReadFile(store.dir() / "q7400.out");
        sim.terminate();
        sim.wait(10s);
    }
    // The text of the automatic log in the terminal's Data folder ("" while there is none).
    std::string automaticLog() const {
        const fs::path data = store.dir() / "work" / "Data";
        if (fs::exists(data)) {
            for (const auto& e : fs::directory_iterator(data)) {
                return ReadFile(e.path());
            }
        }
        return {};
    }

    test::TempStore store;
};

TEST_F(EndToEndTest, TrafficAndStatusFramesReachTheViewAndTheLog) {
    if (!fs::exists(kSimulator)) {
        GTEST_SKIP() << "q7400-sim not built";
    }
    writeStore(
        "\"Settings\"=\"4800,n,8,1\"\r\n\"CommPort\"=dword:00000001\r\n\"AutoLogst\"=dword:00000001\r\n"
        "\"PromVers\"=dword:00000001\r\n\"STimeStamp\"=dword:00000001\r\n\"FTimeStamp\"=dword:00000001\r\n"
        "\"SMesgBlocs\"=dword:00000001\r\n\"FMesgBlocs\"=dword:00000001\r\n\"Keyword0\"=\"WIND\"\r\n");
    const fs::path rxlog = store.dir() / "rx.log";
    const std::unique_ptr<Child> sim = startSimulator(
        {"--port-name", "COM1", "--prom", "7", "--baud", "9600", "--gap", "0.2", "--rx-log", rxlog.string()});
    ASSERT_NE(sim, nullptr);

    Child q(terminalArgs(), store.dir() / "work", store.dir() / "q7400.out");
    CloseBoxesUntilMainWindow(q, 20s);
    ASSERT_TRUE(q.running()) << ReadFile(store.dir() / "q7400.out");
    ASSERT_TRUE(WaitFor([&] { return automaticLog().find("END MSG 0002") != std::string::npos; }, 60s))
        << automaticLog();
    screenshot("demo-running.png");

    q.terminate();
    ASSERT_EQ(q.wait(20s), std::optional<int>(0)) << ReadFile(store.dir() / "q7400.out");
    const std::string log = automaticLog();
    // The first status frame writes the START banner with the decoded mode and speed.
    EXPECT_NE(log.find(" ===================== START (BAUDOT"), std::string::npos) << log;
    EXPECT_NE(log.find("--------------------- END MSG 0001\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("NNNN"), std::string::npos);
    // Every line of the log begins with its time stamp "hh:mm:ss ".
    std::istringstream lines(log);
    int stamped = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.size() > 9 && line[2] == ':' && line[5] == ':' && line[8] == ' ') {
            ++stamped;
        }
    }
    EXPECT_GT(stamped, 10);
    // The decoder was greeted, then asked for its status.
    const std::string rx = ReadFile(rxlog);
    EXPECT_NE(rx.find(" e"), std::string::npos) << rx;
    EXPECT_LT(rx.find(" e"), rx.find(" h")) << rx;
    // The normal shut-down stored the window.
    const std::string stored = ReadFile(store.storeFile());
    EXPECT_NE(stored.find("\"X\"=dword:"), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"LookWords\"=dword:ffffffff"), std::string::npos) << stored;
    sim->terminate();
    sim->wait(10s);
}

// The pause keys, the copy key and double clicks in the view, alone and mixed, while the decoder sends text:
// the program keeps running (resuming with a selection once overflowed the stack) and goes on logging.
TEST_F(EndToEndTest, PauseKeysAndDoubleClicksWhileTextFlowsLeaveTheProgramRunning) {
    if (!fs::exists(kSimulator)) {
        GTEST_SKIP() << "q7400-sim not built";
    }
    writeStore(
        "\"Settings\"=\"4800,n,8,1\"\r\n\"CommPort\"=dword:00000001\r\n\"AutoLogst\"=dword:00000001\r\n"
        "\"PromVers\"=dword:00000001\r\n");
    const std::unique_ptr<Child> sim =
        startSimulator({"--port-name", "COM1", "--prom", "7", "--baud", "9600", "--gap", "0.1", "--loop"});
    ASSERT_NE(sim, nullptr);
    Child q(terminalArgs(), store.dir() / "work", store.dir() / "q7400.out");
    CloseBoxesUntilMainWindow(q, 20s);
    ASSERT_TRUE(q.running()) << ReadFile(store.dir() / "q7400.out");
    const std::string main = MainWindowOf(q.pid());
    ASSERT_FALSE(main.empty());
    auto logSize = [&] { return automaticLog().size(); };
    ASSERT_TRUE(WaitFor([&] { return logSize() > 0; }, 30s));

    // Clicks land in the middle of the window, which the view fills.
    const std::string middle = "mousemove --window " + main + " " + std::to_string(WindowWidth(main) / 2) + " 200";
    Shell("xdotool windowfocus --sync " + main + " " + middle + " click 1 2>/dev/null");
    const std::string doubleClick = "@dclick";
    const std::vector<std::vector<std::string>> rounds = {
        {"ctrl+a", "Escape"},
        {"ctrl+a", "ctrl+c"},
        {"ctrl+a", doubleClick, "Escape"},
        {doubleClick, "ctrl+c", "ctrl+a", "ctrl+a", "Escape", "Escape"},
        {"Pause", doubleClick, "ctrl+c"},
        {"ctrl+a", "ctrl+c", doubleClick, "ctrl+a", "Escape"},
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& round : rounds) {
            std::string name;
            for (const std::string& step : round) {
                name += step + " ";
                if (step == doubleClick) {
                    Shell("xdotool " + middle + " click --repeat 2 --delay 60 1 2>/dev/null");
                } else {
                    KeysTo(main, step);
                }
                std::this_thread::sleep_for(150ms);
            }
            std::this_thread::sleep_for(300ms);
            ASSERT_TRUE(q.running()) << name << "\n" << ReadFile(store.dir() / "q7400.out");
        }
    }
    screenshot("pause-keys.png");
    const std::size_t before = logSize();
    EXPECT_TRUE(WaitFor([&] { return logSize() > before; }, 10s)) << "the text goes on reaching the log";
    EXPECT_TRUE(q.running());

    endTerminalAndSimulator(q, *sim);
}

TEST_F(EndToEndTest, CleanDeletesTheStore) {
    writeStore("\"X\"=dword:00000064\r\n");
    Child q(terminalArgs({"-clean"}), store.dir() / "work", store.dir() / "q7400.out");
    EXPECT_GE(CloseBoxesUntilMainWindow(q, 20s), 1);
    ASSERT_EQ(q.wait(20s), std::optional<int>(0));
    EXPECT_FALSE(fs::exists(store.storeFile()));
}

TEST_F(EndToEndTest, UsageBoxEndsTheProgramWithNothingStored) {
    Child q(terminalArgs({"-?"}), store.dir() / "work", store.dir() / "q7400.out");
    ASSERT_TRUE(WaitFor([&] { return !VisibleWindows(q.pid()).empty(); }, 20s));
    screenshot("usage-box.png");
    EXPECT_TRUE(q.running());  // the box waits for the user
    EXPECT_EQ(CloseBoxesUntilMainWindow(q, 20s), 1);
    ASSERT_EQ(q.wait(20s), std::optional<int>(0));
    EXPECT_FALSE(fs::exists(store.storeFile()));
}

TEST_F(EndToEndTest, TerminationWhileABoxWaitsEndsTheProgram) {
    writeStore("\"X\"=dword:00000064\r\n");
    Child q(terminalArgs({"-?"}), store.dir() / "work", store.dir() / "q7400.out");
    ASSERT_TRUE(WaitFor([&] { return !VisibleWindows(q.pid()).empty(); }, 20s));
    q.terminate();
    EXPECT_EQ(q.wait(10s), std::optional<int>(0));
    // The usage end stores nothing, and the signal does not change that.
    EXPECT_EQ(ReadFile(store.storeFile()).find("\"W\"="), std::string::npos);
}

// The stored port leads to no device (a USB adapter unplugged): the error is reported, then the serial settings
// dialog opens as at a first start, and the program runs on with the port closed.
TEST_F(EndToEndTest, AMissingPortIsReportedAndTheSerialSettingsOpenThenTheProgramRunsOn) {
    // COM9 is published as a link to a device that does not exist.
    fs::create_directories(storeFolder() / "ports");
    fs::create_symlink(store.dir() / "no-such-device", storeFolder() / "ports" / "COM9");
    writeStore("\"Settings\"=\"4800,n,8,1\"\r\n\"CommPort\"=dword:00000009\r\n\"LookWords\"=dword:00000000\r\n");
    Child q(terminalArgs(), store.dir() / "work", store.dir() / "q7400.out");
    std::string dialog;
    // The boxes before it (the error, a missing SYNOP component) are closed as a user would.
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (dialog.empty() && q.running() && std::chrono::steady_clock::now() < end) {
        dialog = WindowNamed(q.pid(), "CommPort Properties");
        for (const std::string& id : VisibleWindows(q.pid())) {
            if (dialog.empty() && WindowName(id).rfind("Q7400", 0) == 0) {
                KeysTo(id, "Return");
            }
        }
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(dialog.empty()) << ReadFile(store.dir() / "q7400.out");
    screenshot("missing-port-serial-settings.png");
    KeysTo(dialog, "Escape");
    std::string main;
    ASSERT_TRUE(WaitFor([&] { return !(main = MainWindowOf(q.pid())).empty(); }, 20s));
    EXPECT_TRUE(q.running());
    q.terminate();
    ASSERT_EQ(q.wait(20s), std::optional<int>(0));
    const std::string stored = ReadFile(store.storeFile());
    for (const char* name : {"\"X\"=dword:", "\"Y\"=dword:", "\"W\"=dword:", "\"H\"=dword:"}) {
        EXPECT_NE(stored.find(name), std::string::npos) << name << "\n" << stored;
    }
    EXPECT_NE(stored.find("\"LookWords\"=dword:00000000"), std::string::npos) << stored;
}

// The wire as it was recorded when text was lost: an answer to "h" lands in the middle of a message, and the
// display is paused while a message arrives. The log has the text as sent, converted as any text, and goes on
// growing during the pause; a termination during the pause loses nothing.
TEST_F(EndToEndTest, TheLogHasTheTextAroundAnAnswerAndGoesOnDuringAPause) {
    DecoderEnd decoder;
    ASSERT_TRUE(decoder.ok());
    writeStore(
        "\"PromVers\"=dword:00000000\r\n\"MesgBeeps\"=dword:00000001\r\n\"SMesgBlocs\"=dword:00000001\r\n"
        "\"FMesgBlocs\"=dword:00000001\r\n");
    const fs::path logFile = store.dir() / "q.log";
    Child q(terminalArgs({"--port", decoder.slavePath(), "--log", logFile.string()}), store.dir() / "work",
            store.dir() / "q7400.out");
    CloseBoxesUntilMainWindow(q, 20s);
    ASSERT_TRUE(q.running()) << ReadFile(store.dir() / "q7400.out");
    const std::string main = MainWindowOf(q.pid());
    ASSERT_FALSE(main.empty());
    ASSERT_TRUE(WaitFor([&] { return decoder.received().find('h') != std::string::npos; }, 20s));
    auto log = [&] { return ReadFile(logFile); };

    decoder.send("NNNN\r\r\n\aZCZC 552\r\r\nSMDL05 EDZ" + test::Frame(test::Envelope::Long) + "W 171200\r\r\n");
    ASSERT_TRUE(WaitFor([&] { return log().find("171200") != std::string::npos; }, 20s)) << log();
    std::string text = log();
    EXPECT_EQ(text.find('\a'), std::string::npos) << "a BEL with beeps on is a beep, not a byte of the log";
    EXPECT_EQ(text.find("PRN="), std::string::npos) << text;
    EXPECT_NE(text.find("ZCZC"), std::string::npos) << text;
    EXPECT_NE(text.find(" 552\r\nSMDL05 EDZW 171200"), std::string::npos) << text;

    // Paused, the view stands still; the log does not.
    KeysTo(main, "ctrl+a");
    std::this_thread::sleep_for(300ms);
    decoder.send("ZCZC 553\r\r\nRECEIVED DURING THE PAUSE\r\r\nNNNN\r\r\n");
    ASSERT_TRUE(WaitFor([&] { return log().find("RECEIVED DURING THE PAUSE") != std::string::npos; }, 20s))
        << "the log waits for the pause: " << log();
    screenshot("paused-while-the-log-grows.png");
    q.terminate();
    ASSERT_EQ(q.wait(20s), std::optional<int>(0)) << ReadFile(store.dir() / "q7400.out");
    text = log();
    EXPECT_NE(text.find("RECEIVED DURING THE PAUSE\r\nNNNN"), std::string::npos) << text;
    EXPECT_NE(text.find("END MSG 0003"), std::string::npos) << text;
}

// V5 chosen and a V7 decoder that sends a status frame every second: the "PROM Version" warning comes once
// and stands while the decoder's text goes on reaching the log.
TEST_F(EndToEndTest, VersionWarningStandsAloneWhileTextKeepsReachingTheLog) {
    if (!fs::exists(kSimulator)) {
        GTEST_SKIP() << "q7400-sim not built";
    }
    writeStore(
        "\"Settings\"=\"4800,n,8,1\"\r\n\"CommPort\"=dword:00000001\r\n\"AutoLogst\"=dword:00000001\r\n"
        "\"PromVers\"=dword:00000000\r\n\"SMesgBlocs\"=dword:00000001\r\n\"FMesgBlocs\"=dword:00000001\r\n");
    const std::unique_ptr<Child> sim =
        startSimulator({"--port-name", "COM1", "--prom", "7", "--baud", "9600", "--gap", "0.2", "--auto-status", "1"});
    ASSERT_NE(sim, nullptr);
    Child q(terminalArgs(), store.dir() / "work", store.dir() / "q7400.out");
    auto warnings = [&] {
        int n = 0;
        for (const std::string& id : VisibleWindows(q.pid())) {
            n += WindowName(id) == "PROM Version" ? 1 : 0;
        }
        return n;
    };
    ASSERT_TRUE(WaitFor([&] { return warnings() > 0; }, 30s)) << ReadFile(store.dir() / "q7400.out");
    auto messagesEnded = [&] {
        const std::string log = automaticLog();
        int n = 0;
        for (std::size_t at = 0; (at = log.find("END MSG", at)) != std::string::npos; ++at) {
            ++n;
        }
        return n;
    };
    const int before = messagesEnded();
    // Two more messages and several status frames later, with the box never answered.
    ASSERT_TRUE(WaitFor([&] { return messagesEnded() >= before + 2; }, 60s)) << automaticLog();
    screenshot("prom-warning-standing.png");
    EXPECT_EQ(warnings(), 1);
    EXPECT_TRUE(q.running());
    endTerminalAndSimulator(q, *sim);
}

// The first run of a new user: nothing stored, the serial settings dialog opens; the simulator's port is
// chosen from the keyboard and Enter stores the line settings; the red lamp connects and traffic arrives;
// "&Memories..." and Enter store the sixteen memories; a memory button sends its commands to the decoder.
TEST_F(EndToEndTest, FirstRunChoosesThePortStoresMemoriesAndRecallsOne) {
    if (!fs::exists(kSimulator)) {
        GTEST_SKIP() << "q7400-sim not built";
    }
    const fs::path rxlog = store.dir() / "rx.log";
    const fs::path log = store.dir() / "q7400.log";
    // COM16, the last port the list holds, whatever on-board ports this machine has.
    const std::unique_ptr<Child> sim =
        startSimulator({"--port-name", "COM16", "--baud", "9600", "--gap", "0.2", "--rx-log", rxlog.string()});
    ASSERT_NE(sim, nullptr);

    Child q(terminalArgs({"--log", log.string()}), store.dir() / "work", store.dir() / "q7400.out");
    std::string dialog;
    ASSERT_TRUE(WaitFor([&] { return !(dialog = WindowNamed(q.pid(), "CommPort Properties")).empty(); }, 30s))
        << ReadFile(store.dir() / "q7400.out");
    screenshot("serial-dialog.png");
    Shell("xdotool windowfocus --sync " + dialog + " key End Return");
    const fs::path storeFile = store.storeFile();
    ASSERT_TRUE(WaitFor([&] { return ReadFile(storeFile).find("\"Handshaking\"=") != std::string::npos; }, 20s));
    std::string stored = ReadFile(storeFile);
    EXPECT_NE(stored.find("\"Settings\"=\"4800,n,8,1\""), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"CommPort\"=dword:00000010"), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"Handshaking\"=dword:00000000"), std::string::npos) << stored;

    // The port stays closed until the red lamp is clicked (a 16-pixel lamp at the toolbar's left end).
    std::string main;
    ASSERT_TRUE(WaitFor([&] { return !(main = WindowNamed(q.pid(), "Terminal")).empty(); }, 20s));
    EXPECT_EQ(ReadFile(rxlog).find(" e"), std::string::npos) << "opened before the lamp was clicked";
    const std::string g = Shell("xdotool getwindowgeometry --shell " + main);
    const double width = std::atof(g.c_str() + g.find("WIDTH=") + 6);
    const double height = std::atof(g.c_str() + g.find("HEIGHT=") + 7);
    const double perTwip = width / (9270 - 15);
    const int menuBar = static_cast<int>(height - 5790 * perTwip);
    const int x = static_cast<int>(180 * perTwip) + 1;
    const int y = menuBar + static_cast<int>(285 * perTwip);
    Shell("xdotool mousemove --window " + main + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    ASSERT_TRUE(WaitFor([&] { return ReadFile(log).find("NNNN") != std::string::npos; }, 60s)) << ReadFile(log);
    EXPECT_NE(ReadFile(log).find(" ===================== START"), std::string::npos);
    screenshot("first-run-connected.png");

    // The menu is given time to open before its entry's key; keys that reach the window while it waits
    // between command characters are not taken, so a second try may be needed.
    std::string memories;
    for (int attempt = 0; attempt < 3 && memories.empty(); ++attempt) {
        Shell("xdotool windowfocus --sync " + main + " key alt+a sleep 0.5 key m");
        WaitFor([&] { return !(memories = WindowNamed(q.pid(), "Memories")).empty(); }, 5s);
    }
    screenshot("after-memories-command.png");
    ASSERT_FALSE(memories.empty());
    screenshot("memories-dialog.png");
    Shell("xdotool windowfocus --sync " + memories + " key Return");
    ASSERT_TRUE(WaitFor([&] { return ReadFile(storeFile).find("\"Mem15_Cmt\"=\"UNDEF\"") != std::string::npos; }, 20s));
    stored = ReadFile(storeFile);
    for (int n = 0; n < 16; ++n) {
        const std::string m = "\"Mem" + std::to_string(n);
        EXPECT_NE(stored.find(m + "_Mod\"=dword:00000001"), std::string::npos) << n;
        EXPECT_NE(stored.find(m + "_Mkf\"=dword:00000001"), std::string::npos) << n;
    }

    // Memory 1 (BAUDOT, 50, 100, 2125): mark, shift and speed as four digits each, then a status request.
    auto commands = [&] {
        std::istringstream in(ReadFile(rxlog));
        std::string sent;
        for (std::string time, c; in >> time >> c;) {
            sent += c;
        }
        return sent;
    };
    ASSERT_TRUE(WaitFor([&] { return WindowName(main).find("Terminal") != std::string::npos; }, 5s));
    Shell("xdotool windowfocus --sync " + main + " key alt+1");
    EXPECT_TRUE(WaitFor([&] { return commands().find("a2125c0100d0050h") != std::string::npos; }, 20s)) << commands();

    endTerminalAndSimulator(q, *sim);
}

}  // namespace
}  // namespace q7400

namespace q7400 {
namespace {

// Pixels of exactly the given colour ("#00FFFF") in a window's picture.
long ColourPixels(const std::string& window, const char* colour) {
    const std::string out = Shell("import -window " + window +
                                  " png:- 2>/dev/null | convert png:- -format %c histogram:info:- 2>/dev/null");
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(colour) != std::string::npos) {
            return std::atol(line.c_str());
        }
    }
    return 0;
}

// "&Properties..." from the keyboard: a keyword and a time-stamp box changed, OK; the keyword is highlighted
// in the view (cyan) and the store written. Then the Print panel prints to LPT1, a file.
TEST_F(EndToEndTest, OptionsFromTheKeyboardAndPrintingToAFile) {
    if (!fs::exists(kSimulator)) {
        GTEST_SKIP() << "q7400-sim not built";
    }
    if (Shell("command -v import convert").empty()) {
        GTEST_SKIP() << "needs ImageMagick";
    }
    const fs::path text = store.dir() / "traffic.txt";
    std::ofstream(text) << "CQ CQ DE TEST\nSTORM WARNING FOR AREA 5\nEND OF BULLETIN\n";
    const fs::path printout = store.dir() / "printout.txt";
    std::ofstream(printout).flush();
    fs::create_directories(storeFolder() / "ports");
    fs::create_symlink(printout, storeFolder() / "ports" / "LPT1");
    writeStore(
        "\"Settings\"=\"9600,n,8,1\"\r\n\"CommPort\"=dword:00000001\r\n"
        "\"PrinterId\"=dword:00000001\r\n\"Xa\"=dword:00002580\r\n\"Ya\"=dword:00000096\r\n");  // SYNOP window aside
    const std::unique_ptr<Child> sim = startSimulator(
        {"--port-name", "COM1", "--prom", "5", "--baud", "9600", "--text", text.string(), "--loop", "--gap", "0.3"});
    ASSERT_NE(sim, nullptr);
    Child q(terminalArgs(), store.dir() / "work", store.dir() / "q7400.out");
    CloseBoxesUntilMainWindow(q, 20s);
    ASSERT_TRUE(q.running()) << ReadFile(store.dir() / "q7400.out");
    const std::string main = MainWindowOf(q.pid());
    ASSERT_FALSE(main.empty());
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(ColourPixels(main, "#00FFFF"), 0);  // no keyword yet

    // A click into the view gives the window the keyboard (there may be no window manager to do it); the
    // first Alt after that may be taken by the server's modifier state, so the menu key is tried again.
    Shell("xdotool mousemove --window " + main + " 200 150 click 1");
    std::string options;
    for (int attempt = 0; attempt < 4 && options.empty(); ++attempt) {
        Shell("sleep 0.3; xdotool key alt+a; sleep 0.5; xdotool key p");
        WaitFor([&] { return !(options = WindowNamed(q.pid(), "Options")).empty(); }, 3s);
    }
    ASSERT_FALSE(options.empty());
    Shell("xdotool windowfocus --sync " + options + " 2>/dev/null");
    screenshot("options-dialog.png");
    // The screen's "Line Timestamp" has the focus; then the keyword frame's access key leads to the first box.
    Shell("xdotool key space; xdotool key alt+k; sleep 0.2; xdotool type storm; xdotool key Return");
    ASSERT_TRUE(WaitFor([&] { return WindowNamed(q.pid(), "Options").empty(); }, 10s));
    // The edited options are stored as the dialog closes.
    std::string stored;
    WaitFor([&] { return (stored = ReadFile(store.storeFile())).find("\"Keyword0\"=\"STORM\"") != std::string::npos; },
            10s);
    EXPECT_NE(stored.find("\"STimeStamp\"=dword:00000001"), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"Keyword0\"=\"STORM\""), std::string::npos) << stored;
    EXPECT_TRUE(WaitFor([&] { return ColourPixels(main, "#00FFFF") > 20; }, 15s));
    screenshot("keyword-highlighted.png");

    // The Print panel: second from the right in the bottom bar (the Time panel is ten characters wide).
    const std::string g = Shell("xdotool getwindowgeometry --shell " + main);
    const int width = WindowWidth(main);
    const auto hAt = g.find("HEIGHT=");
    ASSERT_NE(hAt, std::string::npos);
    const int height = std::atoi(g.c_str() + hAt + 7);
    Shell("xdotool mousemove --window " + main + " " + std::to_string(width - 110) + " " + std::to_string(height - 6) +
          " click 1");
    EXPECT_TRUE(WaitFor(
        [&] {
            const std::string p = ReadFile(printout);
            return p.find("STORM WARNING FOR AREA 5\r\n") != std::string::npos;
        },
        15s))
        << ReadFile(printout);
    const std::string printed = ReadFile(printout);
    EXPECT_EQ(printed.rfind("\r\n", 0), 0u) << printed;  // the header's opening CR LF
    EXPECT_NE(printed.find(" - Q7400 V5 Terminal"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("\r\r"), std::string::npos);  // every CR with its LF

    endTerminalAndSimulator(q, *sim);
}

}  // namespace
}  // namespace q7400
