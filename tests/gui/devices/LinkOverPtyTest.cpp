// The link on a real serial line: the core, the QSerialPort adapter and the event-loop pacer over a
// pseudo-terminal, with our own far side (timestamps of every byte) or the decoder simulator.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/link/DeviceLink.h"
#include "core/log/LogFileManager.h"
#include "core/receive/ReceivePipeline.h"
#include "core/window/WindowTitle.h"
#include "gui/devices/QtPacer.h"
#include "gui/devices/QtSerialPort.h"
#include "support/Doubles.h"
#include "support/Files.h"
#include "support/FrameBuilder.h"
#include "support/PtyFixture.h"

extern char** environ;

namespace q7400 {
namespace {

using Clock = std::chrono::steady_clock;
using test::runFor;
using test::runUntil;

// The port as the link sees it, noting each write in the shared journal and the moment the link made it: the
// pacing is made here, on the writing side, where a busy machine can only lengthen the gaps.
class JournalPort final : public SerialPort {
public:
    JournalPort(SerialPort& port, test::Journal& journal) : port_(port), journal_(journal) {}
    struct Write {
        std::string bytes;
        Clock::time_point at;
    };
    std::vector<Write> writes;

    void setEvents(SerialEvents* events) override { port_.setEvents(events); }
    bool open(std::string& error) override { return port_.open(error); }
    void close() override { port_.close(); }
    bool isOpen() const override { return port_.isOpen(); }
    bool write(std::string_view bytes) override {
        writes.push_back({std::string(bytes), Clock::now()});
        journal_.push_back("write:" + std::string(bytes));
        return port_.write(bytes);
    }
    void holdInput(bool held) override { port_.holdInput(held); }
    int portNumber() const override { return port_.portNumber(); }
    bool setPortNumber(int number, std::string& error) override { return port_.setPortNumber(number, error); }
    std::string settings() const override { return port_.settings(); }
    bool setSettings(std::string_view s, std::string& error) override { return port_.setSettings(s, error); }
    int handshaking() const override { return port_.handshaking(); }
    bool setHandshaking(int mode, std::string& error) override { return port_.setHandshaking(mode, error); }
    std::string deviceDescription() const override { return port_.deviceDescription(); }
    int ProbePort(std::string_view name, std::string* reason) override { return port_.ProbePort(name, reason); }

private:
    SerialPort& port_;
    test::Journal& journal_;
};

// The decoder's end of the line: keeps every byte as it arrives; on "c" it sends a line of text back, so that
// text arrives while a memory recall is still running.
class FarSide {
public:
    explicit FarSide(int fd) : fd_(fd), thread_([this] { run(); }) {}
    ~FarSide() {
        stop_ = true;
        thread_.join();
    }
    FarSide(const FarSide&) = delete;
    FarSide& operator=(const FarSide&) = delete;
    std::string bytes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return bytes_;
    }

private:
    void run() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) {
                continue;
            }
            char buf[64];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            for (ssize_t i = 0; i < n; ++i) {
                std::lock_guard<std::mutex> lock(mutex_);
                bytes_ += buf[i];
                if (buf[i] == 'c') {
                    ssize_t ignored = ::write(fd_, "NEWS\r\n", 6);
                    (void)ignored;
                }
            }
        }
    }
    int fd_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string bytes_;
    std::thread thread_;
};

// A link over a real pty, with the shared doubles for the window and the receive side.
class LinkOverPty : public ::testing::Test {
protected:
    LinkOverPty() {
        test::qtApp();
        options.PromVers = 1;
        BuildParameterTables(tables, 1);
        title.SetPromVers(1);
        config.link("COM1", pty.slavePath());
        std::string error;
        qtPort.setSettings("4800,n,8,1", error);
        port.setEvents(&link);
    }

    void storeMemory(int slot, int mode, int speed, int shift, int mark) {
        test::StoreMemory(memories, slot, mode, speed, shift, mark);
    }
    // The link's parts, with the given receive side.
    DeviceLink::Parts linkParts(ReceiveSide& side) {
        return {options, tables, memories, port,  statusTimer, infosTimer, pacer,
                clock,   panels, shell,    title, controls,    side};
    }

    OptionRecord options;
    ParameterTables tables;
    Memories memories;
    test::Journal journal;
    test::FakeClock clock;
    test::FakeTimer statusTimer;
    test::FakeTimer infosTimer;
    test::FakePanels panels;
    test::FakeShell shell;
    WindowTitle title{shell};
    test::FakeLinkControls controls;
    test::FakeReceiveSide receive{&journal};
    test::TempConfig config;
    test::Pty pty;
    QtSerialPort qtPort;
    JournalPort port{qtPort, journal};
    QtPacer pacer;
    DeviceLink link{linkParts(receive)};
};

TEST_F(LinkOverPty, MemoryRecallLeavesAtLeast60msBetweenCharactersAndHoldsTextBackUntilTheEnd) {
    ASSERT_TRUE(pty.ok());
    FarSide far(pty.master());
    ASSERT_TRUE(link.OpenPort());
    ASSERT_TRUE(runUntil([&] { return far.bytes().size() == 2; }, 2000));
    link.SetDeviceMode(0);
    storeMemory(2, 1, 1, 3, 1);  // BAUDOT, 50, 170, 2125
    link.RecallMemory(2);
    ASSERT_TRUE(runUntil([&] { return far.bytes().size() == 19 && !receive.chunks.empty(); }, 5000));

    EXPECT_EQ(far.bytes(), "ehAa2125c0170d0050h");
    // The gaps are measured where the link makes them, as it hands each character to the port: a reader woken
    // late by a loaded machine would see two characters together and a gap of nothing.
    const auto& writes = port.writes;
    ASSERT_EQ(writes.size(), 19u);
    auto gapMs = [&](std::size_t i) {
        return std::chrono::duration<double, std::milli>(writes[i].at - writes[i - 1].at).count();
    };
    double smallest = 1e9;
    EXPECT_GE(gapMs(1), 60.0) << "e, then h after the opening pause";
    for (std::size_t i = 3; i < writes.size(); ++i) {  // the recall begins with write 2
        smallest = std::min(smallest, gapMs(i));
        EXPECT_GE(gapMs(i), 60.0) << "before write " << i << " '" << writes[i].bytes << "'";
    }
    EXPECT_GE(gapMs(writes.size() - 1), 120.0) << "h comes after the digit's pause and the request's delay";
    const double span = std::chrono::duration<double, std::milli>(writes.back().at - writes[2].at).count();
    EXPECT_GE(span, 15 * 60.0 + 120.0) << "15 characters 60 ms apart, then h 120 ms after the last";
    std::cout << "recall: smallest gap " << smallest << " ms, span " << span << " ms (at least " << 15 * 60 + 120
              << ")\n";

    // The text sent back during the recall was processed only after the sequence, behind its "h".
    const auto h = std::find(journal.rbegin(), journal.rend(), "write:h");
    const auto news = std::find(journal.begin(), journal.end(), "process:NEWS\r\n");
    ASSERT_NE(news, journal.end());
    EXPECT_LT(journal.rend() - h - 1, news - journal.begin());
}

// A decoder's end of the line that answers every "h" as a V5 decoder does, with text received on either side of
// the answer: "TEXT n " before it and "TAIL n" CR CR LF after it, n counting the requests.
class AnsweringDecoder {
public:
    explicit AnsweringDecoder(int fd) : fd_(fd), thread_([this] { run(); }) {}
    ~AnsweringDecoder() {
        stop_ = true;
        thread_.join();
    }
    AnsweringDecoder(const AnsweringDecoder&) = delete;
    AnsweringDecoder& operator=(const AnsweringDecoder&) = delete;
    int requests() const { return requests_; }

private:
    void run() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) {
                continue;
            }
            char buf[64];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            for (ssize_t i = 0; i < n; ++i) {
                if (buf[i] == 'h') {
                    const std::string k = std::to_string(++requests_);
                    const std::string answer =
                        "TEXT " + k + " " + test::Frame(test::Envelope::Long) + "TAIL " + k + "\r\r\n";
                    if (::write(fd_, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) {
                        return;
                    }
                }
            }
        }
    }
    int fd_;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

// The decoder simulator as the far side, with the real receive pipeline and log behind the link.
class LinkWithSimulator : public LinkOverPty {
protected:
    LinkWithSimulator() { port.setEvents(&realLink); }

    void TearDown() override {
        if (sim_ > 0) {
            ::kill(sim_, SIGTERM);
            ::waitpid(sim_, nullptr, 0);
        }
    }

    // Starts the simulator publishing COM2 in the test's config folder, its line at 1200 baud unless told
    // otherwise; true once its line is ready.
    bool startSimulator(const char* baud = "1200") {
        rxLog = config.dir() + "/rx.log";
        const std::string ready = config.dir() + "/ready";
        std::vector<std::string> args{Q7400_SIM_EXE, "--port-name", "COM2",         "--prom", "7",      "--no-traffic",
                                      "--rx-log",    rxLog,         "--ready-file", ready,    "--mode", "SITOR-B",
                                      "--baud",      baud};
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        if (::posix_spawn(&sim_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            return false;
        }
        std::string error;
        return runUntil([&] { return std::filesystem::exists(ready); }, 5000) && qtPort.setPortNumber(2, error);
    }

    // The bytes the simulator received, in order.
    std::string simReceived() const {
        std::ifstream in(rxLog);
        std::string line, bytes;
        while (std::getline(in, line)) {
            const std::size_t sp = line.find(' ');
            if (sp != std::string::npos && sp + 1 < line.size()) {
                bytes += line[sp + 1];
            }
        }
        return bytes;
    }

    test::FakeView view;
    test::FakeSynop synop;
    test::FakePrinterOut printer;
    test::FakeMessageFeed messages;
    test::FakeChooser chooser;
    test::FakeLogControls logControls;
    LogFileManager log{shell, title, chooser, logControls, clock};
    // The link and the receive side, each handed the other.
    ReceivePipeline pipeline{ReceivePipeline::Parts{options, tables, clock, view, panels, shell, title, synop, printer,
                                                    messages, log, realLink}};
    DeviceLink realLink{linkParts(pipeline)};
    pid_t sim_ = -1;
    std::string rxLog;
};

TEST_F(LinkWithSimulator, OpeningSendsEThenHAndTheAnswerConnects) {
    ASSERT_TRUE(startSimulator());
    ASSERT_TRUE(realLink.OpenPort());
    EXPECT_EQ(realLink.StatusText(), "Waiting");
    ASSERT_TRUE(runUntil([&] { return realLink.StatusText() == "CONNECTED"; }, 5000)) << simReceived();
    EXPECT_EQ(simReceived().substr(0, 2), "eh");
    EXPECT_TRUE(realLink.MemEnabled());
    EXPECT_TRUE(controls.memEnabled);
    EXPECT_EQ(panels.status(), "CONNECTED");
    EXPECT_TRUE(panels.enabled[static_cast<int>(Bar::Device1)]);
    EXPECT_FALSE(shell.busy);
    EXPECT_EQ(panels.text(Bar::Device1, "MOD"), "SITOR-B");
    EXPECT_EQ(realLink.DeviceMode(), 6);
    // The first decoded frame wrote the START banner.
    EXPECT_NE(view.text.find(" START (SITOR-B "), std::string::npos) << view.text;

    // A memory recall steps the decoder, sets its values and the answer shows them.
    realLink.SetDeviceMode(6);
    storeMemory(0, 1, 4, 9, 0);  // BAUDOT, 110, 850, 1750
    realLink.RecallMemory(0);
    ASSERT_TRUE(runUntil([&] { return !shell.busy; }, 5000));
    EXPECT_EQ(simReceived(), "eh" + std::string(21, 'A') + "a1750c0850d0110h");
    EXPECT_EQ(panels.text(Bar::Device1, "MOD"), "BAUDOT");
    EXPECT_EQ(realLink.DeviceMode(), 1);
    EXPECT_NE(panels.text(Bar::Device1, "SHT").find("850"), std::string::npos) << panels.text(Bar::Device1, "SHT");
    EXPECT_NE(panels.text(Bar::Device0, "MKF").find("1750"), std::string::npos) << panels.text(Bar::Device0, "MKF");
}

// The decoder is a bare pty here: the test writes what a V7 decoder would send.
TEST_F(LinkWithSimulator, AnswerBehindALineEndOnAPtyIsDecodedAndHeldTextGoesBeforeTheStopBanner) {
    const std::string logPath = config.dir() + "/rx.log";
    log.LogOpenAt(logPath);
    auto logText = [&] { return test::ReadFile(logPath); };
    ASSERT_TRUE(realLink.OpenPort());  // "e", then "h": the answer is awaited
    ASSERT_TRUE(pipeline.frames().Collecting());
    // The request went out while "IN FLIGHT" CR LF was on its way; the V7 answer follows the line end.
    pty.send("IN FLIGHT\r\n\r\n\r\n" + test::FrameBody() + "     NEXT12345\r\n");
    ASSERT_TRUE(runUntil([&] { return logText().find("NEXT12345") != std::string::npos; }, 5000)) << logText();
    EXPECT_EQ(realLink.StatusText(), "CONNECTED");
    EXPECT_EQ(panels.text(Bar::Device1, "MOD"), "BAUDOT");
    EXPECT_TRUE(shell.boxes.empty());
    EXPECT_NE(logText().find("IN FLIGHT\r\nNEXT12345"), std::string::npos) << logText();

    // A request whose answer does not come; the port is closed while the text after it is held.
    realLink.RequestStatus(0);
    pty.send("HELD LINE\r\n");
    ASSERT_TRUE(runUntil([&] { return pipeline.frames().Collection().find("HELD LINE") != std::string::npos; }, 5000));
    realLink.LedClick(true);
    const std::string text = logText();
    const std::size_t held = text.find("HELD LINE");
    ASSERT_NE(held, std::string::npos) << text;
    EXPECT_LT(held, text.find(" STOP  (BAUDOT")) << text;
    EXPECT_EQ(text.find("HELD LINE", held + 1), std::string::npos) << text;
}

// A memory recall just before the once-a-minute request: two requests go out one after the other, and both
// answers are taken as status frames; the text around them reads as sent, and no answer shows as text.
TEST_F(LinkWithSimulator, ARecallJustBeforeThePollAwaitsBothAnswersAndShowsNeitherAsText) {
    const std::string logPath = config.dir() + "/rx.log";
    log.LogOpenAt(logPath);
    auto logText = [&] { return test::ReadFile(logPath); };
    options.PromVers = 0;
    BuildParameterTables(tables, 0);
    AnsweringDecoder decoder(pty.master());
    ASSERT_TRUE(realLink.OpenPort());
    ASSERT_TRUE(runUntil([&] { return logText().find("TAIL 1") != std::string::npos; }, 5000)) << logText();
    ASSERT_EQ(realLink.StatusText(), "CONNECTED");

    realLink.SetStatusPollSeconds(DeviceLink::kStatusPollTicks - 1);  // the poll is due at the next tick
    storeMemory(0, 1, 1, 3, 1);                                       // BAUDOT, 50, 170, 2125
    realLink.RecallMemory(0);
    realLink.StatusTick();
    ASSERT_TRUE(runUntil([&] { return logText().find("TAIL 3") != std::string::npos; }, 10000)) << logText();
    EXPECT_EQ(decoder.requests(), 3);
    const std::string text = logText();
    EXPECT_EQ(text.find("PRN="), std::string::npos) << text;
    EXPECT_NE(text.find("TEXT 2 TAIL 2\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("TEXT 3 TAIL 3"), std::string::npos) << text;
    EXPECT_FALSE(pipeline.frames().Collecting());
    EXPECT_FALSE(shell.busy);
}

// Every clickable panel of the two device bars, on the simulated decoder: the click's command changes what that
// panel shows in the answer that follows.
TEST_F(LinkWithSimulator, EveryPanelClickChangesThatPanelOnTheDecoder) {
    ASSERT_TRUE(startSimulator("115200"));
    ASSERT_TRUE(realLink.OpenPort());
    ASSERT_TRUE(runUntil([&] { return realLink.StatusText() == "CONNECTED" && !shell.busy; }, 5000));
    const std::pair<Bar, const char*> clickable[] = {
        {Bar::Device0, "DIV"}, {Bar::Device0, "INP"}, {Bar::Device0, "AGC"}, {Bar::Device0, "REF"},
        {Bar::Device0, "FLT"}, {Bar::Device0, "DEC"}, {Bar::Device0, "UOS"}, {Bar::Device1, "SPD"},
        {Bar::Device1, "SHT"}, {Bar::Device1, "INV"}, {Bar::Device1, "ATC"}, {Bar::Device1, "ALP"},
        {Bar::Device1, "PRN"}, {Bar::Device1, "MOD"}};
    for (const auto& [bar, key] : clickable) {
        SCOPED_TRACE(key);
        const std::string before = panels.text(bar, key);
        realLink.PanelMouseDown(bar, 1);
        realLink.PanelClick(bar, key);
        ASSERT_TRUE(shell.busy) << "a status request went out";
        ASSERT_TRUE(runUntil([&] { return !shell.busy; }, 5000));
        EXPECT_NE(panels.text(bar, key), before);
    }
    EXPECT_TRUE(shell.boxes.empty());
}

}  // namespace
}  // namespace q7400
