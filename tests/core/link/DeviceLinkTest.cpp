#include "core/link/DeviceLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "support/LinkFakes.h"

namespace q7400 {
namespace {

using test::Journal;

// A link wired to recording fakes on a virtual clock; the decoder is V7 unless a test says otherwise.
class LinkTest : public ::testing::Test, protected test::LinkWorld {
protected:
    LinkTest() {
        BuildParameterTables(tables, 1);
        options.PromVers = 1;
        panels.setText(Bar::Device1, "MOD", "BAUDOT");
        panels.setText(Bar::Device1, "SPD", "50");
    }

    void useVersion(int promVers) {
        options.PromVers = promVers;
        BuildParameterTables(tables, promVers);
    }

    // Opens the connection and forgets what the opening wrote.
    void connect() {
        ASSERT_TRUE(link.OpenPort());
        port.writes.clear();
        pacer.pauses.clear();
        journal.clear();
    }

    // Times of the writes relative to the first one.
    std::vector<std::int64_t> writeTimes() const {
        std::vector<std::int64_t> t;
        for (const auto& w : port.writes) {
            t.push_back(w.atMs - port.writes.front().atMs);
        }
        return t;
    }

    std::vector<std::string> writeList() const {
        std::vector<std::string> s;
        for (const auto& w : port.writes) {
            s.push_back(w.bytes);
        }
        return s;
    }

    std::size_t indexOf(const std::string& entry) const {
        return static_cast<std::size_t>(std::find(journal.begin(), journal.end(), entry) - journal.begin());
    }

    test::FakePort port{clock, journal};
    test::FakePacer pacer{clock};
    test::FakeView view{journal, port};
    DeviceLink link{parts(port, pacer, view, receive)};
};

// ------------------------------------------------------------ connection

TEST_F(LinkTest, OpeningSendsEThenRequestsStatusAndWaits) {
    main.MessageCount = 12;
    ASSERT_TRUE(link.OpenPort());
    EXPECT_EQ(writeList(), (std::vector<std::string>{"e", "h"}));
    EXPECT_EQ(writeTimes()[1], 60);
    EXPECT_EQ(main.StatusText, "Waiting");
    EXPECT_EQ(panels.status(), "Waiting");
    EXPECT_EQ(main.MessageCount, 0);
    EXPECT_EQ(main.ConnectTimeMs, clock.nowMs);
    EXPECT_TRUE(main.InFrame);
    EXPECT_TRUE(statusTimer.enabled);
    EXPECT_TRUE(controls.green);
    EXPECT_TRUE(shell.busy);
    EXPECT_FALSE(panels.enabled[Bar::Device0]);
    EXPECT_FALSE(panels.enabled[Bar::Device1]);
    EXPECT_EQ(controls.portToolTip, "COM1 -> /dev/pts/7");
}

TEST_F(LinkTest, FailedOpeningReportsTheDeviceAndSendsNothing) {
    port.openSucceeds = false;
    EXPECT_FALSE(link.OpenPort());
    ASSERT_EQ(shell.boxes.size(), 1U);
    EXPECT_EQ(shell.boxes[0], "Error: COM1 (/dev/ttyUSB0): No such file or directory");
    EXPECT_TRUE(port.writes.empty());
    EXPECT_FALSE(statusTimer.enabled);
}

TEST_F(LinkTest, RedLedWritesStartBannerBeforeOpeningWithoutSendingE) {
    // Once a status frame has told the decoder's mode the banner comes before the port opens; before any frame
    // the first frame writes it, so that a connection gets one START banner, and not one of "Unknown Unk".
    for (const bool frameSeen : {true, false}) {
        SCOPED_TRACE(frameSeen ? "a frame seen" : "no frame yet");
        if (port.isOpen()) {
            link.TogglePort();
        }
        journal.clear();
        view.pieces.clear();
        receive.log.clear();
        port.writes.clear();
        rx.FrameSeen = frameSeen;
        link.LedClick(false);
        const std::string banner = "view:\n14:05:32 12/12/26 ===================== START (BAUDOT 50)\n";
        if (frameSeen) {
            ASSERT_FALSE(view.pieces.empty());
            EXPECT_FALSE(view.pieces[0].portOpen);
            EXPECT_LT(indexOf(banner), indexOf("open"));
        } else {
            EXPECT_EQ(indexOf(banner), journal.size());
            EXPECT_TRUE(receive.log.find("START") == std::string::npos);
        }
        EXPECT_EQ(writeList(), (std::vector<std::string>{"h"}));  // TogglePort sends no "e"
        EXPECT_EQ(main.StatusText, "Waiting");
    }
}

TEST_F(LinkTest, RedLedOpeningFailureIsReportedAndStaysDisconnected) {
    port.openSucceeds = false;
    link.LedClick(false);
    ASSERT_EQ(shell.boxes.size(), 1U);
    EXPECT_EQ(shell.boxes[0].rfind("Error: COM1 (/dev/ttyUSB0)", 0), 0U);
    EXPECT_EQ(main.StatusText, "DISCONNECTED");
    EXPECT_EQ(panels.status(), "DISCONNECTED");
    EXPECT_FALSE(controls.green);
    EXPECT_FALSE(main.InFrame);
    // The device is back: the red lamp connects.
    port.openSucceeds = true;
    link.LedClick(false);
    EXPECT_EQ(shell.boxes.size(), 1U);
    EXPECT_TRUE(controls.green);
    EXPECT_EQ(main.StatusText, "Waiting");
    EXPECT_EQ(writeList(), (std::vector<std::string>{"h"}));
}

TEST_F(LinkTest, GreenLedWritesStopBannerWhilePortOpenThenDisconnects) {
    connect();
    main.MemEnabled = true;
    controls.memEnabled = true;
    shell.busy = true;
    panels.setText(Bar::Main, "Time", "00:00:07 ");
    link.LedClick(true);
    ASSERT_FALSE(view.pieces.empty());
    EXPECT_TRUE(view.pieces[0].portOpen);
    EXPECT_EQ(view.pieces[0].text, "\n14:05:32 12/12/26 ===================== STOP  (BAUDOT 50)\n");
    EXPECT_LT(indexOf("reset"), indexOf("close"));
    // Text held for an unfinished status frame was received before the closing: it goes before the banner.
    EXPECT_LT(indexOf("abandon"), indexOf("log:\r\n14:05:32 12/12/26 ===================== STOP  (BAUDOT 50)\r\n"));
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(main.InFrame);
    EXPECT_FALSE(main.MemEnabled);
    EXPECT_FALSE(controls.memEnabled);
    EXPECT_FALSE(panels.enabled[Bar::Device0]);
    EXPECT_FALSE(panels.enabled[Bar::Device1]);
    EXPECT_FALSE(shell.busy);
    EXPECT_FALSE(controls.green);
    EXPECT_FALSE(statusTimer.enabled);
    EXPECT_EQ(panels.text(Bar::Main, "Time"), "");
    EXPECT_EQ(panels.status(), "DISCONNECTED");
    EXPECT_TRUE(port.writes.empty());  // no polite "f"
}

TEST_F(LinkTest, BannerGoesToLogThenViewInMagentaThenAttributesBackToYellow) {
    view.colour = kCyan;
    view.bold = true;
    for (bool start : {true, false}) {
        journal.clear();
        receive.log.clear();
        view.pieces.clear();
        link.WriteBanner(start);
        const std::string text =
            std::string("14:05:32 12/12/26 =====================") + (start ? " START" : " STOP ") + " (BAUDOT 50)";
        EXPECT_EQ(receive.log, "\r\n" + text + "\r\n");
        ASSERT_EQ(view.pieces.size(), 1U);
        EXPECT_EQ(view.pieces[0].text, "\n" + text + "\n");
        EXPECT_EQ(view.pieces[0].colour, kMagenta);
        EXPECT_FALSE(view.pieces[0].bold);
        Journal expected{"log:\r\n" + text + "\r\n", "view:\n" + text + "\n"};
        if (!start) {
            expected.push_back("reset");
        }
        expected.push_back("attributes");
        EXPECT_EQ(journal, expected);
        EXPECT_EQ(view.colour, kYellow);
        EXPECT_FALSE(view.bold);
    }
}

TEST_F(LinkTest, NoSignalAfterWaitTimeTicksAndTheTextThatEndsItSaysHowLong) {
    options.WaitTime = 10;
    connect();
    main.InFrame = false;
    for (int i = 0; i < 9; ++i) {
        link.StatusTick();
    }
    EXPECT_FALSE(main.NoSignal);
    EXPECT_EQ(panels.status(), "Waiting");
    link.StatusTick();
    EXPECT_TRUE(main.NoSignal);
    EXPECT_EQ(panels.status(), "NO SIGNAL");
    for (int i = 0; i < 3; ++i) {
        link.StatusTick();
    }
    EXPECT_EQ(panels.status(), "NO SIGNAL");
    // Received data is handed on; the receive side says when it is text about to be shown.
    port.input = "RYRY";
    link.OnComm(kCommEvReceive);
    EXPECT_EQ(receive.chunks.back(), "RYRY");
    EXPECT_EQ(link.TextArrives(), "Signal recovered after 13s");
    EXPECT_EQ(rx.SignalMessage, "Signal recovered after 13s");
    EXPECT_EQ(panels.status(), "Waiting");
    EXPECT_FALSE(main.NoSignal);
    EXPECT_EQ(main.NoSignalSeconds, 0);
    EXPECT_EQ(link.TextArrives(), "");  // text that follows text says nothing
    // Silence again: NO SIGNAL comes once more after another WaitTime ticks.
    for (int i = 0; i < 10; ++i) {
        link.StatusTick();
    }
    EXPECT_TRUE(main.NoSignal);
}

TEST_F(LinkTest, AStatusAnswerInTheSilenceDoesNotEndIt) {
    // The once-a-minute answer comes while nothing is received: the silence, and its length, go on.
    options.WaitTime = 5;
    connect();
    for (int i = 0; i < 7; ++i) {
        link.StatusTick();
    }
    ASSERT_TRUE(main.NoSignal);
    port.input = "\r\n\r\n";
    link.OnComm(kCommEvReceive);
    EXPECT_TRUE(main.NoSignal);
    EXPECT_EQ(main.NoSignalSeconds, 7);
    EXPECT_EQ(panels.status(), "NO SIGNAL");
    link.StatusTick();
    link.StatusTick();
    EXPECT_EQ(link.TextArrives(), "Signal recovered after 9s");
}

TEST_F(LinkTest, ANewConnectionStartsANewWatch) {
    options.WaitTime = 5;
    connect();
    for (int i = 0; i < 6; ++i) {
        link.StatusTick();
    }
    ASSERT_TRUE(main.NoSignal);
    link.TogglePort();
    link.TogglePort();
    EXPECT_FALSE(main.NoSignal);
    EXPECT_EQ(panels.status(), "Waiting");
    EXPECT_EQ(link.TextArrives(), "");
}

TEST_F(LinkTest, WaitTimeZeroNeverShowsNoSignal) {
    options.WaitTime = 0;
    connect();
    for (int i = 0; i < 500; ++i) {
        link.StatusTick();
    }
    EXPECT_FALSE(main.NoSignal);
    EXPECT_NE(panels.status(), "NO SIGNAL");
}

struct ErrorCase {
    int event;
    const char* text;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.event;
}

class LinkErrorTest : public LinkTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(LinkErrorTest, ErrorEventShowsItsTextAfterEveryLaterEvent) {
    connect();
    link.OnComm(GetParam().event);
    EXPECT_EQ(rx.CommError, GetParam().text);
    EXPECT_EQ(panels.status(), std::string("Status: ") + GetParam().text);
    EXPECT_TRUE(infosTimer.enabled);
    link.InfosTick();
    EXPECT_EQ(panels.status(), "Waiting");
    link.OnComm(3);  // a modem-line event re-shows the stored error and changes nothing else
    EXPECT_EQ(panels.status(), std::string("Status: ") + GetParam().text);
    link.InfosTick();
    port.input = "x";
    link.OnComm(kCommEvReceive);
    EXPECT_EQ(panels.status(), std::string("Status: ") + GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Codes, LinkErrorTest,
                         ::testing::Values(ErrorCase{1004, "FRM Error"}, ErrorCase{1006, "OVR Error"},
                                           ErrorCase{1008, "RXB OVR"}, ErrorCase{1009, "PAR Error"},
                                           ErrorCase{1010, "TXB Full"}));

TEST_F(LinkTest, OtherEventsBeforeAnyErrorChangeNothing) {
    connect();
    panels.setText(Bar::Main, "Status", "NO SIGNAL");
    link.OnComm(3);
    link.OnComm(1007);
    EXPECT_EQ(panels.status(), "NO SIGNAL");
    EXPECT_FALSE(infosTimer.enabled);
    EXPECT_TRUE(rx.CommError.empty());
}

TEST_F(LinkTest, RefusedWriteRaisesTxbFull) {
    connect();
    port.refuseWrites = true;
    link.PanelClick(Bar::Device1, "SPD");
    EXPECT_EQ(rx.CommError, "TXB Full");
    EXPECT_EQ(panels.status(), "Status: TXB Full");
}

TEST_F(LinkTest, ElapsedTimeText) {
    struct Case {
        std::int64_t ms;
        const char* text;
    };
    for (const Case& c : {Case{0, "00:00:00 "}, Case{999, "00:00:00 "}, Case{61'000, "00:01:01 "},
                          Case{(23 * 3600 + 59 * 60 + 59) * 1000LL, "23:59:59 "},
                          Case{(25 * 3600 + 1) * 1000LL, "01:00:01 "}, Case{-5000, "00:00:00 "}}) {
        EXPECT_EQ(DeviceLink::ElapsedText(c.ms), c.text) << c.ms;
    }
    connect();
    clock.nowMs += 3'723'400;
    link.StatusTick();
    EXPECT_EQ(panels.text(Bar::Main, "Time"), "01:02:03 ");
}

TEST_F(LinkTest, StatusRequestEverySixtyTicksAndTheCountSurvivesReopening) {
    connect();
    for (int i = 0; i < 59; ++i) {
        link.StatusTick();
    }
    EXPECT_TRUE(port.writes.empty());
    link.StatusTick();
    EXPECT_EQ(port.wire(), "h");
    EXPECT_EQ(rx.StatusPollSeconds, 0);
    // 30 ticks, close (the timer stops: no ticks), reopen: the request comes 30 ticks later, beside the one
    // of the opening.
    for (int i = 0; i < 30; ++i) {
        link.StatusTick();
    }
    link.TogglePort();
    link.TogglePort();
    EXPECT_EQ(port.wire(), "hh");
    for (int i = 0; i < 29; ++i) {
        link.StatusTick();
    }
    EXPECT_EQ(port.wire(), "hh");
    link.StatusTick();
    EXPECT_EQ(port.wire(), "hhh");
}

TEST_F(LinkTest, TickWithPortClosedCountsButRequestsNothing) {
    rx.StatusPollSeconds = 59;
    link.StatusTick();
    EXPECT_EQ(rx.StatusPollSeconds, 0);
    EXPECT_TRUE(port.writes.empty());
    EXPECT_EQ(main.NoSignalSeconds, 0);
}

TEST_F(LinkTest, AutoStatusLocksTheBarsButSendsNoRequestAndDoesNotWait) {
    connect();
    main.AutoStatus = true;
    main.InFrame = false;
    panels.enabled[Bar::Device0] = panels.enabled[Bar::Device1] = true;
    shell.busy = false;
    link.PanelClick(Bar::Device1, "SPD");
    EXPECT_EQ(port.wire(), "B");
    EXPECT_TRUE(pacer.pauses.empty());
    EXPECT_TRUE(shell.busy);
    EXPECT_FALSE(panels.enabled[Bar::Device0]);
    EXPECT_FALSE(panels.enabled[Bar::Device1]);
    EXPECT_FALSE(main.InFrame);
}

// ------------------------------------------------------------ command channel

struct StepCase {
    int promVers;
    int from;
    int to;
    int steps;
};

void PrintTo(const StepCase& c, std::ostream* os) {
    *os << "V" << c.promVers << " " << c.from << "->" << c.to;
}

class StepToModeTest : public LinkTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepToModeTest, SendsOneAPerStepWithItsPause) {
    const StepCase& c = GetParam();
    useVersion(c.promVers);
    connect();
    tables.DeviceMode = c.from;
    main.CurrentMode = -1;
    link.StepToMode(c.to);
    EXPECT_EQ(port.wire(), std::string(static_cast<std::size_t>(c.steps), 'A'));
    EXPECT_EQ(pacer.pauses, std::vector<int>(static_cast<std::size_t>(c.steps), 60));
    EXPECT_EQ(tables.DeviceMode, c.to);
    EXPECT_EQ(main.CurrentMode, c.to);
}

INSTANTIATE_TEST_SUITE_P(Counts, StepToModeTest,
                         ::testing::Values(StepCase{1, 20, 3, 9}, StepCase{0, 20, 3, 7}, StepCase{1, 5, 5, 0},
                                           StepCase{1, 0, 25, 25}, StepCase{2, 25, 0, 1}, StepCase{0, 23, 0, 1},
                                           StepCase{1, 26, 3, 3}));  // 26: the frame named no known mode

TEST_F(LinkTest, StepToModeOutsideTheTableSendsNothing) {
    useVersion(0);
    connect();
    tables.DeviceMode = 3;
    link.StepToMode(26);
    link.StepToMode(-1);
    EXPECT_TRUE(port.writes.empty());
    EXPECT_EQ(tables.DeviceMode, 3);
}

// A memory stored under V7 with mode 24 or 25 and recalled under V5: still in the tables, so it is recalled,
// stepping round the decoder's cycle, and the status request follows.
TEST_F(LinkTest, MemoryOfMode24Or25UnderV5StepsRoundTheCycle) {
    useVersion(0);
    connect();
    for (int mode : {24, 25}) {
        port.writes.clear();
        tables.DeviceMode = 3;
        storeMemory(2, mode, 1, 3, 1);
        link.RecallMemory(2);
        EXPECT_EQ(port.wire(), std::string(static_cast<std::size_t>(mode - 3), 'A') + "h") << mode;
        EXPECT_EQ(tables.DeviceMode, mode);
        EXPECT_TRUE(main.InFrame);
    }
    EXPECT_EQ(shell.beeps, 0);
}

TEST_F(LinkTest, StatusTickLetsTheReceiveSideSettleAFrameWhileThePortIsOpen) {
    connect();
    link.StatusTick();
    EXPECT_NE(indexOf("frame-tick"), journal.size());
    link.LedClick(true);
    journal.clear();
    link.StatusTick();
    EXPECT_EQ(indexOf("frame-tick"), journal.size());
}

TEST_F(LinkTest, ParameterValuesGoOutAsFourDigits) {
    connect();
    struct Case {
        const char* text;
        const char* wire;
    };
    for (const Case& c : {Case{"2125", "2125"}, Case{"85", "0085"}, Case{" 45 ", "0045"}, Case{"170", "0170"},
                          Case{"12345", "12345"}}) {
        port.writes.clear();
        pacer.pauses.clear();
        link.SendParameterValue(c.text);
        EXPECT_EQ(port.wire(), c.wire) << c.text;
        EXPECT_EQ(port.writes.size(), std::string(c.wire).size()) << "one character per write";
        EXPECT_EQ(pacer.pauses, std::vector<int>(port.writes.size(), 60));
    }
}

TEST_F(LinkTest, MemoryRecallSendsModeStepsValuesAndStatusRequest60msApart) {
    connect();
    tables.DeviceMode = 0;
    storeMemory(3, 1, 1, 3, 1);  // BAUDOT, 50, 170, 2125
    link.RecallMemory(3);
    EXPECT_EQ(writeList(), (std::vector<std::string>{"A", "a", "2", "1", "2", "5", "c", "0", "1", "7", "0", "d", "0",
                                                     "0", "5", "0", "h"}));
    const auto t = writeTimes();
    for (std::size_t i = 1; i + 1 < t.size(); ++i) {
        EXPECT_EQ(t[i] - t[i - 1], 60) << "after " << port.writes[i - 1].bytes;
    }
    EXPECT_EQ(t.back() - t[t.size() - 2], 120);
    EXPECT_EQ(tables.DeviceMode, 1);
    EXPECT_TRUE(main.InFrame);
}

TEST_F(LinkTest, MemoryRecallOfAModeWithoutParametersSendsOnlyTheSteps) {
    connect();
    tables.DeviceMode = 20;
    memories.MemMode[0] = 21;   // ACARS
    memories.MemSpeed[0] = 99;  // not read for such a mode
    link.RecallMemory(0);
    EXPECT_EQ(port.wire(), "Ah");
}

TEST_F(LinkTest, MemoryWithAnIndexOutsideTheTablesSendsNothing) {
    connect();
    struct Case {
        int mode, speed, shift, mark;
    };
    for (const Case& c : {Case{26, 1, 1, 1}, Case{-1, 1, 1, 1}, Case{1, 6, 1, 1}, Case{1, 1, 11, 1}, Case{1, 1, 1, 2},
                          Case{1, -1, 1, 1}}) {
        storeMemory(5, c.mode, c.speed, c.shift, c.mark);
        link.RecallMemory(5);
    }
    link.RecallMemory(16);
    EXPECT_TRUE(port.writes.empty());
    EXPECT_EQ(shell.beeps, 7);
}

TEST_F(LinkTest, ModeListChoiceHidesTheListStepsAndAsksAfter850ms) {
    connect();
    controls.modeListShown = true;
    tables.DeviceMode = 1;
    link.SelectMode(3);
    EXPECT_FALSE(controls.modeListShown);
    EXPECT_EQ(port.wire(), "AAh");
    EXPECT_EQ(writeTimes().back() - writeTimes()[1], 60 + 850);
    EXPECT_EQ(main.CurrentMode, 3);
}

// ------------------------------------------------------------ status panel commands

struct PanelCase {
    Bar bar;
    const char* key;
    const char* command;
};

void PrintTo(const PanelCase& c, std::ostream* os) {
    *os << static_cast<int>(c.bar) << ":" << c.key;
}

class PanelCommandTest : public LinkTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PanelCommandTest, ClickSendsItsCommandInOneWriteAndAsks350msLater) {
    const PanelCase& c = GetParam();
    connect();
    main.InFrame = false;
    for (int button : {1, 2}) {  // a right click on any panel but MOD acts as a left click
        port.writes.clear();
        link.PanelMouseDown(c.bar, button);
        link.PanelClick(c.bar, c.key);
        EXPECT_EQ(writeList(), (std::vector<std::string>{c.command, "h"}));
        EXPECT_EQ(writeTimes()[1], 350);
        EXPECT_EQ(main.PanelButton, 0);
        EXPECT_FALSE(panels.enabled[Bar::Device0]);
        EXPECT_FALSE(panels.enabled[Bar::Device1]);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PanelCommandTest,
                         ::testing::Values(PanelCase{Bar::Device0, "DIV", "^F"}, PanelCase{Bar::Device0, "INP", "F"},
                                           PanelCase{Bar::Device0, "AGC", "G"}, PanelCase{Bar::Device0, "REF", "H"},
                                           PanelCase{Bar::Device0, "FLT", "I"}, PanelCase{Bar::Device0, "DEC", "S"},
                                           PanelCase{Bar::Device0, "UOS", "R"}, PanelCase{Bar::Device1, "SPD", "B"},
                                           PanelCase{Bar::Device1, "SHT", "C"}, PanelCase{Bar::Device1, "INV", "D"},
                                           PanelCase{Bar::Device1, "ATC", "L"}, PanelCase{Bar::Device1, "ALP", "\\"},
                                           PanelCase{Bar::Device1, "PRN", "X"}));

TEST_F(LinkTest, FrequencyPanelsOnlyBeepAndUnknownKeysDoNothing) {
    connect();
    panels.enabled[Bar::Device0] = panels.enabled[Bar::Device1] = true;
    link.PanelMouseDown(Bar::Device0, 1);
    link.PanelClick(Bar::Device0, "MKF");
    link.PanelMouseDown(Bar::Device1, 2);
    link.PanelClick(Bar::Device1, "SPF");
    EXPECT_EQ(shell.beeps, 2);
    EXPECT_EQ(main.PanelButton, 0);
    // Keys are looked up in the bar that reported the click.
    link.PanelClick(Bar::Device0, "SPD");
    link.PanelClick(Bar::Device1, "DIV");
    link.PanelClick(Bar::Device0, "MOD");
    link.PanelClick(Bar::Device1, "XYZ");
    link.PanelClick(Bar::Device1, "MKF");
    EXPECT_EQ(shell.beeps, 2);
    EXPECT_TRUE(port.writes.empty());
    EXPECT_TRUE(panels.enabled[Bar::Device0]);
    EXPECT_TRUE(panels.enabled[Bar::Device1]);
}

struct ModCase {
    int promVers;
    int from;
    int steps;
    int after;
};

void PrintTo(const ModCase& c, std::ostream* os) {
    *os << "V" << c.promVers << " from " << c.from;
}

class ModPanelTest : public LinkTest, public ::testing::WithParamInterface<ModCase> {};

TEST_P(ModPanelTest, LeftClickStepsToTheNextOfferedMode) {
    const ModCase& c = GetParam();
    useVersion(c.promVers);
    connect();
    tables.DeviceMode = c.from;
    main.CurrentMode = 7;
    link.PanelMouseDown(Bar::Device1, 1);
    link.PanelClick(Bar::Device1, "MOD");
    EXPECT_EQ(port.wire(), std::string(static_cast<std::size_t>(c.steps), 'A') + "h");
    EXPECT_EQ(tables.DeviceMode, c.after);
    EXPECT_EQ(main.CurrentMode, 7);  // the status frame that follows sets it
    EXPECT_EQ(writeTimes().back() - writeTimes()[port.writes.size() - 2], 60 + 850);
    EXPECT_EQ(main.PanelButton, 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, ModPanelTest,
                         ::testing::Values(ModCase{1, 25, 1, 0},   // wraps past ModeMax
                                           ModCase{0, 23, 1, 0},   // V5 cycle of 24
                                           ModCase{2, 21, 3, 24},  // V7.5 passes over POCSAG and GOLAY
                                           ModCase{1, 21, 1, 22},  // V7 offers them
                                           ModCase{2, 22, 2, 24},  // from POCSAG (set at the decoder) to PICCOLO
                                           ModCase{2, 25, 1, 0}, ModCase{1, 4, 1, 5}));

TEST_F(LinkTest, RightClickOnModShowsTheModeListWithThePanelText) {
    connect();
    panels.setText(Bar::Device1, "MOD", "SITOR-B");
    panels.enabled[Bar::Device0] = panels.enabled[Bar::Device1] = true;
    link.PanelMouseDown(Bar::Device1, 2);
    link.PanelClick(Bar::Device1, "MOD");
    EXPECT_TRUE(controls.modeListShown);
    EXPECT_EQ(controls.modeListText, "SITOR-B");
    EXPECT_TRUE(port.writes.empty());
    EXPECT_TRUE(panels.enabled[Bar::Device1]);
    EXPECT_EQ(main.PanelButton, 0);
    // The press is consumed: a click without a new press steps.
    link.PanelClick(Bar::Device1, "MOD");
    EXPECT_EQ(port.wire(), "Ah");
}

// ------------------------------------------------------------ pacing

TEST_F(LinkTest, DataArrivingDuringASequenceIsProcessedAfterIt) {
    connect();
    memories.MemMode[0] = 0;  // MORSE: one step from FAX, no parameters
    tables.DeviceMode = 25;
    pacer.duringPause = [&] {
        port.input += "\r\n\r\nFRAME";
        link.OnComm(kCommEvReceive);
    };
    link.RecallMemory(0);
    EXPECT_EQ(port.wire(), "Ah");
    EXPECT_LT(indexOf("write:h"), indexOf("process:\r\n\r\nFRAME"));
    EXPECT_EQ(receive.chunks, (std::vector<std::string>{"\r\n\r\nFRAME"}));
    EXPECT_FALSE(link.SequenceRunning());
}

TEST_F(LinkTest, TicksDuringASequenceComeOnceAfterIt) {
    connect();
    rx.StatusPollSeconds = 59;
    int ticks = 0;
    std::function<void()> tickTwice = [&] {
        link.StatusTick();
        link.StatusTick();
        ++ticks;
    };
    pacer.duringPause = tickTwice;
    tables.DeviceMode = 0;
    link.StepToMode(2);
    EXPECT_EQ(ticks, 1);
    // The deferred tick reached 60 and asked for a status frame after the steps, not between them.
    EXPECT_EQ(port.wire(), "AAh");
    EXPECT_EQ(rx.StatusPollSeconds, 0);
}

TEST_F(LinkTest, LargeInputIsReadInChunksOf4096) {
    connect();
    main.InFrame = false;
    pacer.duringPause = [&] {
        port.input = std::string(9000, 'R');
        link.OnComm(kCommEvReceive);
    };
    link.PanelClick(Bar::Device1, "SPD");
    ASSERT_EQ(receive.chunks.size(), 3U);
    EXPECT_EQ(receive.chunks[0].size(), 4096U);
    EXPECT_EQ(receive.chunks[2].size(), 9000U - 2 * 4096U);
}

TEST_F(LinkTest, VanishedDeviceDisconnectsAfterItsDataWithTheReason) {
    connect();
    main.InFrame = true;
    port.input = "LAST WORDS";
    port.close();  // the adapter has closed it; what it read is still there
    link.OnPortLost("device hung up (/dev/pts/7)");
    EXPECT_EQ(receive.chunks, (std::vector<std::string>{"LAST WORDS"}));
    EXPECT_LT(indexOf("process:LAST WORDS"), indexOf("abandon"));
    EXPECT_LT(indexOf("abandon"), indexOf("log:\r\n14:05:32 12/12/26 ===================== STOP  (BAUDOT 50)\r\n"));
    EXPECT_EQ(main.StatusText, "DISCONNECTED");
    EXPECT_EQ(panels.status(), "DISCONNECTED: device hung up (/dev/pts/7)");
    EXPECT_FALSE(main.InFrame);
    EXPECT_FALSE(controls.green);
    EXPECT_FALSE(statusTimer.enabled);
    EXPECT_NE(receive.log.find(" STOP  (BAUDOT 50)"), std::string::npos);
    // The red LED connects again once the device is back.
    link.LedClick(false);
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(main.StatusText, "Waiting");
}

TEST_F(LinkTest, LossDuringASequenceIsHandledWhenItEnds) {
    connect();
    tables.DeviceMode = 0;
    pacer.duringPause = [&] {
        port.close();
        link.OnPortLost("gone");
    };
    link.StepToMode(3);
    EXPECT_EQ(port.wire(), "A");  // nothing more could be written
    EXPECT_EQ(main.StatusText, "DISCONNECTED");
    EXPECT_FALSE(main.InFrame);
    EXPECT_FALSE(shell.busy);
}

TEST_F(LinkTest, EnableMemoryButtonsFollowsTheFlag) {
    link.EnableMemoryButtons(true);
    EXPECT_TRUE(main.MemEnabled);
    EXPECT_TRUE(controls.memEnabled);
    link.EnableMemoryButtons(false);
    EXPECT_FALSE(main.MemEnabled);
    EXPECT_FALSE(controls.memEnabled);
}

TEST_F(LinkTest, PortPanelShowsPrefixNumberAndDevice) {
    std::string error;
    port.setPortNumber(3, error);
    link.UpdatePortPanel();
    EXPECT_EQ(panels.text(Bar::Main, "Port"), "COM3");
    EXPECT_EQ(controls.portToolTip, "COM1 -> /dev/pts/7");
}

}  // namespace
}  // namespace q7400
