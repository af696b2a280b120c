/*
 * Drives one DeviceLink through fakes on a virtual clock. The port records each write with its
 * time, the pacer records each pause, and a shared journal records the order of events across the
 * fakes. Tests cover opening and closing the connection, the silence watch, line errors and the
 * status polls. They also check how mode steps, parameter values, memories and panel clicks turn
 * into port writes with their pauses. The last group shows that data, ticks and port losses that
 * arrive inside a paced sequence are handled only after it ends.
 */
#include "core/link/DeviceLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "core/window/WindowTitle.h"
#include "support/Doubles.h"

namespace q7400 {
namespace {

using test::Journal;

// A link wired to the shared doubles on a virtual clock; the decoder is V7 unless a test says otherwise.
class LinkTest : public ::testing::Test {
protected:
    // The tables, the options and the title all start at version 1. setEvents links the port to
    // the link, so port.receive, line errors and losses reach it.
    LinkTest() {
        BuildParameterTables(tables, 1);
        options.PromVers = 1;
        title.SetPromVers(1);
        port.setEvents(&link);
    }

    // Rebuilds the tables to match the new version so that the mode cycle agrees with PromVers.
    // Call it before connect; the title stays at version 1.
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

    void storeMemory(int slot, int mode, int speed, int shift, int mark) {
        test::StoreMemory(memories, slot, mode, speed, shift, mark);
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

    // Returns journal.size() when the entry is absent, which is how the tests check that an event
    // did not happen.
    std::size_t indexOf(const std::string& entry) const {
        return static_cast<std::size_t>(std::find(journal.begin(), journal.end(), entry) - journal.begin());
    }
    bool barEnabled(Bar bar) const { return panels.enabled[static_cast<int>(bar)]; }
    // Sets the first two entries, which the tests read back as Device0 and Device1.
    void enableBars() { panels.enabled[0] = panels.enabled[1] = true; }

    // Members are built in declaration order. The shell, port and pacer take the journal and the
    // clock declared above them, and link must stay last because it holds references to all the
    // rest.
    OptionRecord options;
    ParameterTables tables;
    Memories memories;
    Journal journal;
    test::FakeClock clock;
    test::FakeTimer statusTimer;
    test::FakeTimer infosTimer;
    test::FakePanels panels;
    test::FakeShell shell{&journal};
    WindowTitle title{shell};
    test::FakeLinkControls controls;
    test::FakeReceiveSide receive{&journal};
    test::FakePort port{clock, &journal};
    test::FakePacer pacer{clock};
    DeviceLink link{DeviceLink::Parts{options, tables, memories, port, statusTimer, infosTimer, pacer, clock, panels,
                                      shell, title, controls, receive}};
};

// ------------------------------------------------------------ connection

TEST_F(LinkTest, OpeningSendsEThenRequestsStatusAndWaits) {
    ASSERT_TRUE(link.OpenPort());
    EXPECT_EQ(writeList(), (std::vector<std::string>{"e", "h"}));
    // The 60 ms is the pause after "e". "Waiting" lasts until a status frame arrives.
    EXPECT_EQ(writeTimes()[1], 60);
    EXPECT_EQ(link.StatusText(), "Waiting");
    EXPECT_EQ(panels.status(), "Waiting");
    EXPECT_EQ(receive.connections, 1) << "the message count starts again";
    // Connect time is taken from the clock and is later the base of the Time panel.
    EXPECT_EQ(link.ConnectTimeMs(), clock.ms);
    EXPECT_EQ(receive.answersAwaited, 1);
    EXPECT_LT(indexOf("expect"), indexOf("write:h")) << "the answer is awaited before the request goes out";
    EXPECT_TRUE(statusTimer.enabled);
    EXPECT_TRUE(controls.green);
    EXPECT_TRUE(shell.busy);
    EXPECT_FALSE(barEnabled(Bar::Device0));
    EXPECT_FALSE(barEnabled(Bar::Device1));
    // The tool tip joins the port name and the fake's device path.
    EXPECT_EQ(controls.portToolTip, "COM1 -> /dev/pts/7");
}

TEST_F(LinkTest, FailedOpeningReportsTheDeviceAndSendsNothing) {
    port.openSucceeds = false;
    EXPECT_FALSE(link.OpenPort());
    ASSERT_EQ(shell.boxes.size(), 1U);
    EXPECT_EQ(shell.boxes[0].text, "Error: COM1 (/dev/ttyUSB0): No such file or directory");
    EXPECT_TRUE(port.writes.empty());
    EXPECT_FALSE(statusTimer.enabled);
}

TEST_F(LinkTest, OneStartBannerAConnectionAndItComesBeforeTheOpening) {
    // Before any status frame the decoder's mode is not known: the first frame writes the START banner with it,
    // so that a connection gets one START banner, and not one of "Unknown Unk".
    link.LedClick(false);
    EXPECT_TRUE(receive.banners.empty());
    EXPECT_EQ(writeList(), (std::vector<std::string>{"h"}));  // the red lamp sends no "e"
    EXPECT_EQ(link.StatusText(), "Waiting");
    DecoderStatus status;
    status.seen = true;
    status.mode = 1;
    // The second frame with the same mode adds no banner.
    link.FrameDecoded(status);
    link.FrameDecoded(status);
    EXPECT_EQ(receive.banners, std::vector<bool>{true}) << "the first frame only";

    // Once a frame has told the mode, the red lamp's banner comes before the port opens.
    link.LedClick(true);
    journal.clear();
    receive.banners.clear();
    link.LedClick(false);
    EXPECT_EQ(receive.banners, std::vector<bool>{true});
    EXPECT_LT(indexOf("banner:START"), indexOf("open"));
}

TEST_F(LinkTest, RedLedOpeningFailureIsReportedAndStaysDisconnected) {
    port.openSucceeds = false;
    link.LedClick(false);
    ASSERT_EQ(shell.boxes.size(), 1U);
    // rfind at 0 checks only the prefix; the reason after it comes from the fake.
    EXPECT_EQ(shell.boxes[0].text.rfind("Error: COM1 (/dev/ttyUSB0)", 0), 0U);
    EXPECT_EQ(link.StatusText(), "DISCONNECTED");
    EXPECT_EQ(panels.status(), "DISCONNECTED");
    EXPECT_FALSE(controls.green);
    EXPECT_FALSE(receive.collecting);
    // The device is back: the red lamp connects.
    port.openSucceeds = true;
    // The retry adds no box, and its writes are just "h", because the failed open wrote nothing.
    link.LedClick(false);
    EXPECT_EQ(shell.boxes.size(), 1U);
    EXPECT_TRUE(controls.green);
    EXPECT_EQ(link.StatusText(), "Waiting");
    EXPECT_EQ(writeList(), (std::vector<std::string>{"h"}));
}

TEST_F(LinkTest, GreenLedWritesStopBannerWhilePortOpenThenDisconnects) {
    connect();
    link.EnableMemoryButtons(true);
    shell.busy = true;
    panels.setText(Bar::Main, "Time", "00:00:07 ");
    link.LedClick(true);
    EXPECT_EQ(receive.banners, std::vector<bool>{false});
    // Text held for an unfinished status frame was received before the closing: it goes before the banner, and
    // the banner is written while the port is still open.
    EXPECT_LT(indexOf("abandon"), indexOf("banner:STOP"));
    EXPECT_LT(indexOf("banner:STOP"), indexOf("close"));
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(receive.collecting);
    EXPECT_FALSE(link.MemEnabled());
    EXPECT_FALSE(controls.memEnabled);
    EXPECT_FALSE(barEnabled(Bar::Device0));
    EXPECT_FALSE(barEnabled(Bar::Device1));
    EXPECT_FALSE(shell.busy);
    EXPECT_FALSE(controls.green);
    EXPECT_FALSE(statusTimer.enabled);
    // Disconnecting empties the Time panel rather than freezing the last value.
    EXPECT_EQ(panels.text(Bar::Main, "Time"), "");
    EXPECT_EQ(panels.status(), "DISCONNECTED");
    EXPECT_TRUE(port.writes.empty());  // no polite "f"
}

// One tick counts one second. The tenth tick reaches WaitTime 10 and shows NO SIGNAL; three more
// make 13, which the recovery text reports.
TEST_F(LinkTest, NoSignalAfterWaitTimeTicksAndTheTextThatEndsItSaysHowLong) {
    options.WaitTime = 10;
    connect();
    for (int i = 0; i < 9; ++i) {
        link.StatusTick();
    }
    EXPECT_FALSE(link.NoSignal());
    EXPECT_EQ(panels.status(), "Waiting");
    link.StatusTick();
    EXPECT_TRUE(link.NoSignal());
    EXPECT_EQ(panels.status(), "NO SIGNAL");
    for (int i = 0; i < 3; ++i) {
        link.StatusTick();
    }
    EXPECT_EQ(panels.status(), "NO SIGNAL");
    // Received data is handed on; the receive side says when it is text about to be shown.
    port.receive("RYRY");
    EXPECT_EQ(receive.chunks.back(), "RYRY");
    // TextArrives returns the recovery text once, stores it as SignalMessage and resets the
    // seconds to zero.
    EXPECT_EQ(link.TextArrives(), "Signal recovered after 13s");
    EXPECT_EQ(link.SignalMessage(), "Signal recovered after 13s");
    EXPECT_EQ(panels.status(), "Waiting");
    EXPECT_FALSE(link.NoSignal());
    EXPECT_EQ(link.NoSignalSeconds(), 0);
    EXPECT_EQ(link.TextArrives(), "");  // text that follows text says nothing
    // Silence again: NO SIGNAL comes once more after another WaitTime ticks.
    for (int i = 0; i < 10; ++i) {
        link.StatusTick();
    }
    EXPECT_TRUE(link.NoSignal());
}

// WaitTime 5: seven ticks give 7 s of silence. "\r\n\r\n" is the status answer and leaves the
// count alone, so two more ticks report 9 s.
TEST_F(LinkTest, AStatusAnswerInTheSilenceDoesNotEndIt) {
    // The once-a-minute answer comes while nothing is received: the silence, and its length, go on.
    options.WaitTime = 5;
    connect();
    for (int i = 0; i < 7; ++i) {
        link.StatusTick();
    }
    ASSERT_TRUE(link.NoSignal());
    port.receive("\r\n\r\n");
    EXPECT_TRUE(link.NoSignal());
    EXPECT_EQ(link.NoSignalSeconds(), 7);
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
    ASSERT_TRUE(link.NoSignal());
    // Closing and reopening resets the watch, and TextArrives has no silence to report.
    link.TogglePort();
    link.TogglePort();
    EXPECT_FALSE(link.NoSignal());
    EXPECT_EQ(panels.status(), "Waiting");
    EXPECT_EQ(link.TextArrives(), "");
}

// A WaitTime of zero turns the watch off, however many ticks pass.
TEST_F(LinkTest, WaitTimeZeroNeverShowsNoSignal) {
    options.WaitTime = 0;
    connect();
    for (int i = 0; i < 500; ++i) {
        link.StatusTick();
    }
    EXPECT_FALSE(link.NoSignal());
    EXPECT_NE(panels.status(), "NO SIGNAL");
}

struct ErrorCase {
    int event;
    const char* text;
};

// gtest uses this to name each case in failure output; only the event code is printed.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.event;
}

class LinkErrorTest : public LinkTest, public ::testing::WithParamInterface<ErrorCase> {};

// The error shows with a "Status: " prefix and starts the infos timer, whose tick restores the
// normal status. Any later event re-shows the stored text, whether a non-error code or received
// data.
TEST_P(LinkErrorTest, ErrorEventShowsItsTextAfterEveryLaterEvent) {
    connect();
    link.lineError(GetParam().event);
    EXPECT_EQ(link.CommError(), GetParam().text);
    EXPECT_EQ(panels.status(), std::string("Status: ") + GetParam().text);
    EXPECT_TRUE(infosTimer.enabled);
    link.InfosTick();
    EXPECT_EQ(panels.status(), "Waiting");
    link.lineError(3);  // another event re-shows the stored error and changes nothing else
    EXPECT_EQ(panels.status(), std::string("Status: ") + GetParam().text);
    link.InfosTick();
    port.receive("x");
    EXPECT_EQ(panels.status(), std::string("Status: ") + GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Codes, LinkErrorTest,
                         ::testing::Values(ErrorCase{1004, "FRM Error"}, ErrorCase{1006, "OVR Error"},
                                           ErrorCase{1008, "RXB OVR"}, ErrorCase{1009, "PAR Error"},
                                           ErrorCase{1010, "TXB Full"}));

// Codes 3 and 1007 are not in the error list. With no error stored, they neither touch the status
// nor start the timer.
TEST_F(LinkTest, OtherEventsBeforeAnyErrorChangeNothing) {
    connect();
    panels.setText(Bar::Main, "Status", "NO SIGNAL");
    link.lineError(3);
    link.lineError(1007);
    EXPECT_EQ(panels.status(), "NO SIGNAL");
    EXPECT_FALSE(infosTimer.enabled);
    EXPECT_TRUE(link.CommError().empty());
}

// A write the port refuses raises the same error as event 1010.
TEST_F(LinkTest, RefusedWriteRaisesTxbFull) {
    connect();
    port.refuseWrites = true;
    link.PanelClick(Bar::Device1, "SPD");
    EXPECT_EQ(link.CommError(), "TXB Full");
    EXPECT_EQ(panels.status(), "Status: TXB Full");
}

// Seconds are truncated, so 999 ms is still zero, and hours wrap at 24. Negative times show zero,
// and each text ends in a space.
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
    // 3,723,400 ms is 1 h 2 min 3.4 s. The tick shows it as "01:02:03 ", measured from the connect
    // time.
    clock.advance(3'723'400);
    link.StatusTick();
    EXPECT_EQ(panels.text(Bar::Main, "Time"), "01:02:03 ");
}

// Sixty ticks bring a status request and reset the counter to 0. The counter is not reset by
// closing: after 30 ticks and a reopen, whose own "h" is the second one, 29 ticks reach 59 and the
// next one sends the third.
TEST_F(LinkTest, StatusRequestEverySixtyTicksAndTheCountSurvivesReopening) {
    connect();
    for (int i = 0; i < 59; ++i) {
        link.StatusTick();
    }
    EXPECT_TRUE(port.writes.empty());
    link.StatusTick();
    EXPECT_EQ(port.wire(), "h");
    EXPECT_EQ(link.StatusPollSeconds(), 0);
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

// The counter wraps from 59 to 0 even while closed. Nothing is written and no silence is counted.
TEST_F(LinkTest, TickWithPortClosedCountsButRequestsNothing) {
    link.SetStatusPollSeconds(59);
    link.StatusTick();
    EXPECT_EQ(link.StatusPollSeconds(), 0);
    EXPECT_TRUE(port.writes.empty());
    EXPECT_EQ(link.NoSignalSeconds(), 0);
}

// In automatic mode the command goes out without a pause or status request. The bars still lock
// and the shell still shows busy, but no answer is awaited.
TEST_F(LinkTest, AutoStatusLocksTheBarsButSendsNoRequestAndDoesNotWait) {
    connect();
    receive.automatic = true;
    receive.answersAwaited = 0;
    enableBars();
    shell.busy = false;
    link.PanelClick(Bar::Device1, "SPD");
    EXPECT_EQ(port.wire(), "B");
    EXPECT_TRUE(pacer.pauses.empty());
    EXPECT_TRUE(shell.busy);
    EXPECT_FALSE(barEnabled(Bar::Device0));
    EXPECT_FALSE(barEnabled(Bar::Device1));
    EXPECT_EQ(receive.answersAwaited, 0);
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

// Each step is one "A" followed by a 60 ms pause. The expected counts fit stepping forward round a
// cycle: under V7, 20 to 3 is 26 − 20 + 3 = 9; under V5's cycle of 24 it is 7. From 26 the count
// equals that from 0.
TEST_P(StepToModeTest, SendsOneAPerStepWithItsPause) {
    const StepCase& c = GetParam();
    useVersion(c.promVers);
    connect();
    link.SetDeviceMode(c.from);
    link.StepToMode(c.to);
    EXPECT_EQ(port.wire(), std::string(static_cast<std::size_t>(c.steps), 'A'));
    EXPECT_EQ(pacer.pauses, std::vector<int>(static_cast<std::size_t>(c.steps), 60));
    EXPECT_EQ(link.DeviceMode(), c.to);
    EXPECT_EQ(receive.steppedTo, c.to);
}

INSTANTIATE_TEST_SUITE_P(Counts, StepToModeTest,
                         ::testing::Values(StepCase{1, 20, 3, 9}, StepCase{0, 20, 3, 7}, StepCase{1, 5, 5, 0},
                                           StepCase{1, 0, 25, 25}, StepCase{2, 25, 0, 1}, StepCase{0, 23, 0, 1},
                                           StepCase{1, 26, 3, 3}));  // 26: the frame named no known mode

// Under V5, targets 26 and −1 lie outside the tables: nothing is written and the stored mode is
// kept.
TEST_F(LinkTest, StepToModeOutsideTheTableSendsNothing) {
    useVersion(0);
    connect();
    link.SetDeviceMode(3);
    link.StepToMode(26);
    link.StepToMode(-1);
    EXPECT_TRUE(port.writes.empty());
    EXPECT_EQ(link.DeviceMode(), 3);
}

// A memory stored under V7 with mode 24 or 25 and recalled under V5: still in the tables, so it is recalled,
// stepping round the decoder's cycle, and the status request follows.
TEST_F(LinkTest, MemoryOfMode24Or25UnderV5StepsRoundTheCycle) {
    useVersion(0);
    connect();
    for (int mode : {24, 25}) {
        port.writes.clear();
        link.SetDeviceMode(3);
        storeMemory(2, mode, 1, 3, 1);
        link.RecallMemory(2);
        // Starting from 3, mode 24 takes 21 steps and 25 takes 22, then comes the status request.
        // No beep means neither was refused.
        EXPECT_EQ(port.wire(), std::string(static_cast<std::size_t>(mode - 3), 'A') + "h") << mode;
        EXPECT_EQ(link.DeviceMode(), mode);
        EXPECT_TRUE(receive.collecting);
    }
    EXPECT_EQ(shell.beeps, 0);
}

// The receive side gets a frame tick only while the port is open; after the green lamp closes it,
// none is journalled.
TEST_F(LinkTest, StatusTickLetsTheReceiveSideSettleAFrameWhileThePortIsOpen) {
    connect();
    link.StatusTick();
    EXPECT_NE(indexOf("frame-tick"), journal.size());
    link.LedClick(true);
    journal.clear();
    link.StatusTick();
    EXPECT_EQ(indexOf("frame-tick"), journal.size());
}

// Spaces are trimmed and values padded to four digits; longer values go out whole. Each character
// is its own write with a 60 ms pause.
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
    link.SetDeviceMode(0);
    storeMemory(3, 1, 1, 3, 1);  // BAUDOT, 50, 170, 2125
    link.RecallMemory(3);
    // One "A" from 0 to 1, then "a" with the mark, "c" with the shift and "d" with the speed, each
    // as four digits, then "h".
    EXPECT_EQ(writeList(), (std::vector<std::string>{"A", "a", "2", "1", "2", "5", "c", "0", "1", "7", "0", "d", "0",
                                                     "0", "5", "0", "h"}));
    const auto t = writeTimes();
    for (std::size_t i = 1; i + 1 < t.size(); ++i) {
        EXPECT_EQ(t[i] - t[i - 1], 60) << "after " << port.writes[i - 1].bytes;
    }
    // Every gap is 60 ms except the last, 120 ms, before the status request.
    EXPECT_EQ(t.back() - t[t.size() - 2], 120);
    EXPECT_EQ(link.DeviceMode(), 1);
    EXPECT_TRUE(receive.collecting);
}

// From 20, one step reaches 21. No parameters are sent, so the stored speed of 99 is never
// checked.
TEST_F(LinkTest, MemoryRecallOfAModeWithoutParametersSendsOnlyTheSteps) {
    connect();
    link.SetDeviceMode(20);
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
    // Each memory puts one index outside its table. Together with slot 16 that makes seven
    // recalls, each refused with a beep and no write.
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
    link.SetDeviceMode(1);
    link.SelectMode(3);
    EXPECT_FALSE(controls.modeListShown);
    EXPECT_EQ(port.wire(), "AAh");
    // writeTimes()[1] is the second "A". After it come its 60 ms step pause and an 850 ms wait
    // before "h".
    EXPECT_EQ(writeTimes().back() - writeTimes()[1], 60 + 850);
    EXPECT_EQ(receive.steppedTo, 3);
}

// ------------------------------------------------------------ status panel commands

struct PanelCase {
    Bar bar;
    const char* key;
    const char* command;
};

// Names a case by bar number and key in failure output.
void PrintTo(const PanelCase& c, std::ostream* os) {
    *os << static_cast<int>(c.bar) << ":" << c.key;
}

class PanelCommandTest : public LinkTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PanelCommandTest, ClickSendsItsCommandInOneWriteAndAsks350msLater) {
    const PanelCase& c = GetParam();
    connect();
    // PanelButton is reset to 0 after each click, and the bars stay locked until the status
    // answer.
    for (int button : {1, 2}) {  // a right click on any panel but MOD acts as a left click
        port.writes.clear();
        link.PanelMouseDown(c.bar, button);
        link.PanelClick(c.bar, c.key);
        EXPECT_EQ(writeList(), (std::vector<std::string>{c.command, "h"}));
        EXPECT_EQ(writeTimes()[1], 350);
        EXPECT_EQ(link.PanelButton(), 0);
        EXPECT_FALSE(barEnabled(Bar::Device0));
        EXPECT_FALSE(barEnabled(Bar::Device1));
    }
}

// The whole table of panels and their effect on a decoder is checked against the simulator; here, how a command
// goes out: a two-character command in one write, a single one, and the backslash.
INSTANTIATE_TEST_SUITE_P(Forms, PanelCommandTest,
                         ::testing::Values(PanelCase{Bar::Device0, "DIV", "^F"}, PanelCase{Bar::Device1, "SPD", "B"},
                                           PanelCase{Bar::Device1, "ALP", "\\"}));

// The frequency panels only beep. Keys looked up in the wrong bar, MOD on Device0 and unknown keys
// are ignored without a beep, and the bars stay enabled.
TEST_F(LinkTest, FrequencyPanelsOnlyBeepAndUnknownKeysDoNothing) {
    connect();
    enableBars();
    link.PanelMouseDown(Bar::Device0, 1);
    link.PanelClick(Bar::Device0, "MKF");
    link.PanelMouseDown(Bar::Device1, 2);
    link.PanelClick(Bar::Device1, "SPF");
    EXPECT_EQ(shell.beeps, 2);
    EXPECT_EQ(link.PanelButton(), 0);
    // Keys are looked up in the bar that reported the click.
    link.PanelClick(Bar::Device0, "SPD");
    link.PanelClick(Bar::Device1, "DIV");
    link.PanelClick(Bar::Device0, "MOD");
    link.PanelClick(Bar::Device1, "XYZ");
    link.PanelClick(Bar::Device1, "MKF");
    EXPECT_EQ(shell.beeps, 2);
    EXPECT_TRUE(port.writes.empty());
    EXPECT_TRUE(barEnabled(Bar::Device0));
    EXPECT_TRUE(barEnabled(Bar::Device1));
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

// Unlike StepToMode, the receive side is not told a target, because the following status frame
// reports the mode. The wait before "h" is 850 ms on top of the last step's 60.
TEST_P(ModPanelTest, LeftClickStepsToTheNextOfferedMode) {
    const ModCase& c = GetParam();
    useVersion(c.promVers);
    connect();
    link.SetDeviceMode(c.from);
    link.PanelMouseDown(Bar::Device1, 1);
    link.PanelClick(Bar::Device1, "MOD");
    EXPECT_EQ(port.wire(), std::string(static_cast<std::size_t>(c.steps), 'A') + "h");
    EXPECT_EQ(link.DeviceMode(), c.after);
    EXPECT_FALSE(receive.steppedTo.has_value());  // the status frame that follows tells the mode
    EXPECT_EQ(writeTimes().back() - writeTimes()[port.writes.size() - 2], 60 + 850);
    EXPECT_EQ(link.PanelButton(), 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, ModPanelTest,
                         ::testing::Values(ModCase{1, 25, 1, 0},   // wraps past ModeMax
                                           ModCase{0, 23, 1, 0},   // V5 cycle of 24
                                           ModCase{2, 21, 3, 24},  // V7.5 passes over POCSAG and GOLAY
                                           ModCase{1, 21, 1, 22},  // V7 offers them
                                           ModCase{2, 22, 2, 24},  // from POCSAG (set at the decoder) to PICCOLO
                                           ModCase{2, 25, 1, 0}, ModCase{1, 4, 1, 5}));

// Button 2 on MOD opens the mode list with the MOD field's text. Nothing is sent and the bars stay
// enabled.
TEST_F(LinkTest, RightClickOnModShowsTheModeListWithThePanelText) {
    connect();
    receive.status[Field::MOD] = "SITOR-B";
    enableBars();
    link.PanelMouseDown(Bar::Device1, 2);
    link.PanelClick(Bar::Device1, "MOD");
    EXPECT_TRUE(controls.modeListShown);
    EXPECT_EQ(controls.modeListText, "SITOR-B");
    EXPECT_TRUE(port.writes.empty());
    EXPECT_TRUE(barEnabled(Bar::Device1));
    EXPECT_EQ(link.PanelButton(), 0);
    // The press is consumed: a click without a new press steps.
    link.PanelClick(Bar::Device1, "MOD");
    EXPECT_EQ(port.wire(), "Ah");
}

// ------------------------------------------------------------ pacing

TEST_F(LinkTest, DataArrivingDuringASequenceIsProcessedAfterIt) {
    connect();
    memories.MemMode[0] = 0;  // MORSE: one step from FAX, no parameters
    link.SetDeviceMode(25);
    pacer.duringPause = [&] { port.receive("\r\n\r\nFRAME"); };
    link.RecallMemory(0);
    EXPECT_EQ(port.wire(), "Ah");
    EXPECT_LT(indexOf("write:h"), indexOf("process:\r\n\r\nFRAME"));
    EXPECT_EQ(receive.chunks, (std::vector<std::string>{"\r\n\r\nFRAME"}));
    EXPECT_FALSE(link.SequenceRunning());
    EXPECT_FALSE(port.held()) << "the port reads again";
}

// Starting at 59, a single tick reaches 60. The two ticks made inside the pause are folded into
// one after the steps, which writes "h" and leaves the counter at 0; counting both would leave it
// at 1.
TEST_F(LinkTest, TicksDuringASequenceComeOnceAfterIt) {
    connect();
    link.SetStatusPollSeconds(59);
    int ticks = 0;
    std::function<void()> tickTwice = [&] {
        link.StatusTick();
        link.StatusTick();
        ++ticks;
    };
    pacer.duringPause = tickTwice;
    link.SetDeviceMode(0);
    link.StepToMode(2);
    EXPECT_EQ(ticks, 1);
    // The deferred tick reached 60 and asked for a status frame after the steps, not between them.
    EXPECT_EQ(port.wire(), "AAh");
    EXPECT_EQ(link.StatusPollSeconds(), 0);
}

// Data read before the loss is processed first. Then the held text is abandoned and the STOP
// banner is written, and the status shows the loss's reason.
TEST_F(LinkTest, VanishedDeviceDisconnectsAfterItsDataWithTheReason) {
    connect();
    // The adapter hands on what it read, closes the port, then reports the loss.
    port.receive("LAST WORDS");
    port.close();
    link.portLost("device hung up (/dev/pts/7)");
    EXPECT_EQ(receive.chunks, (std::vector<std::string>{"LAST WORDS"}));
    EXPECT_LT(indexOf("process:LAST WORDS"), indexOf("abandon"));
    EXPECT_LT(indexOf("abandon"), indexOf("banner:STOP"));
    EXPECT_EQ(link.StatusText(), "DISCONNECTED");
    EXPECT_EQ(panels.status(), "DISCONNECTED: device hung up (/dev/pts/7)");
    EXPECT_FALSE(receive.collecting);
    EXPECT_FALSE(controls.green);
    EXPECT_FALSE(statusTimer.enabled);
    // The red LED connects again once the device is back.
    link.LedClick(false);
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(link.StatusText(), "Waiting");
}

// The loss inside the first pause stops further writes. The disconnect takes effect when the
// sequence ends, which also clears busy.
TEST_F(LinkTest, LossDuringASequenceIsHandledWhenItEnds) {
    connect();
    link.SetDeviceMode(0);
    pacer.duringPause = [&] {
        port.close();
        link.portLost("gone");
    };
    link.StepToMode(3);
    EXPECT_EQ(port.wire(), "A");  // nothing more could be written
    EXPECT_EQ(link.StatusText(), "DISCONNECTED");
    EXPECT_FALSE(receive.collecting);
    EXPECT_FALSE(shell.busy);
}

TEST_F(LinkTest, EnableMemoryButtonsFollowsTheFlag) {
    link.EnableMemoryButtons(true);
    EXPECT_TRUE(link.MemEnabled());
    EXPECT_TRUE(controls.memEnabled);
    link.EnableMemoryButtons(false);
    EXPECT_FALSE(link.MemEnabled());
    EXPECT_FALSE(controls.memEnabled);
}

// The Port panel follows the new number, but UpdatePortPanel leaves the tool tip as it was set.
TEST_F(LinkTest, PortPanelShowsPrefixNumberAndDevice) {
    std::string error;
    port.setPortNumber(3, error);
    link.UpdatePortPanel();
    EXPECT_EQ(panels.text(Bar::Main, "Port"), "COM3");
    EXPECT_EQ(controls.portToolTip, "COM1 -> /dev/pts/7");
}

}  // namespace
}  // namespace q7400
