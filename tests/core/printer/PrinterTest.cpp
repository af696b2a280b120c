// The printer's status text over every status byte, the Print panel's switch with its header and error box,
// and the queue a busy printer drains from: line ends, order, the bound, and what is dropped when.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/printer/Printer.h"
#include "core/window/WindowTitle.h"
#include "support/Doubles.h"

namespace q7400 {
namespace {

// A printer whose status and appetite the test sets; it keeps what it was given.
class FakeDevice final : public PrinterDevice {
public:
    PrinterStatusRead status{PrinterStatusRead::Kind::Status, kStatusSelected | kStatusNotBusy | kStatusNoError, {}};
    long takes = -2;  // bytes taken per write; -2 all, -1 an error
    std::string printed;
    int statusReads = 0;
    int writes = 0;
    PrinterStatusRead readStatus(int) override {
        ++statusReads;
        return status;
    }
    long write(int, std::string_view data, std::string& error) override {
        ++writes;
        if (takes == -1) {
            error = "LPT1 (/dev/lp0): Input/output error";
            return -1;
        }
        const std::size_t n = takes == -2 ? data.size() : std::min<std::size_t>(data.size(), takes);
        printed.append(data.substr(0, n));
        return static_cast<long>(n);
    }
    static PrinterStatusRead Byte(unsigned s) { return {PrinterStatusRead::Kind::Status, s, {}}; }
};

class FakePanel final : public PrintPanel {
public:
    std::string text = "P OFF";
    std::string tip = "Raw printer status";
    void setPrintText(const std::string& t) override { text = t; }
    void setPrintToolTip(const std::string& t) override { tip = t; }
};

TEST(PrinterStatusText, StatusBytesGiveTheMessageOfTheirFirstCondition) {
    // Bits: 8 no error, 16 selected, 32 paper out, 128 not busy.
    const std::pair<unsigned, const char*> table[] = {
        {255, "Not connected"},
        {40, "No printer found"},           // paper out, busy, no error
        {32 | 16 | 8, "No printer found"},  // selected as well: still the three of them
        {48, "No more paper"},              // paper out, with an error
        {32 | 128 | 8, "No more paper"},    // paper out while not busy
        {254, "No more paper"},
        {0, "Printer is OFFLINE"},
        {128 | 8, "Printer is OFFLINE"},
        {144, ""},  // selected, not busy: ready, error bit or not
        {152, ""},
        {223, ""},
        {16, "Printer is BUSY"},
        {24, "Printer is BUSY"},
    };
    FakeDevice device;
    for (const auto& [byte, text] : table) {
        EXPECT_EQ(StatusByteText(byte), text) << byte;
        device.status = FakeDevice::Byte(byte);
        for (int port : {1, 2}) {
            int id = port;
            EXPECT_EQ(PrinterStatusText(port, device, id), text) << byte;
            EXPECT_EQ(id, port) << "a status read keeps the port";
        }
    }
}

TEST(PrinterStatusText, OtherPortsAndUnreadableStatus) {
    FakeDevice device;
    int id = 1;
    for (int port : {0, 3, -1}) {
        EXPECT_EQ(PrinterStatusText(port, device, id), "Unknown printer port");
    }
    EXPECT_EQ(device.statusReads, 0);
    EXPECT_EQ(id, 1);
    device.status = {PrinterStatusRead::Kind::File, 0, {}};
    EXPECT_EQ(PrinterStatusText(2, device, id), "");
    device.status = {PrinterStatusRead::Kind::Unreadable, 0, "LPT1 (/dev/lp0): No such file or directory"};
    EXPECT_EQ(PrinterStatusText(1, device, id),
              "LPT1 (/dev/lp0): No such file or directory\r\nCannot get printer status");
    EXPECT_EQ(id, 0);
}

class PrinterTest : public ::testing::Test {
protected:
    PrinterTest() {
        title.SetPromVers(1);
        printer.PrinterChosen(1);
    }
    FakeDevice device;
    FakePanel panel;
    test::FakeShell shell;
    WindowTitle title{shell};
    test::FakeClock clock;
    test::FakeTimer timer;
    Printer printer{Printer::Parts{device, panel, shell, title, clock, timer}};
};

TEST_F(PrinterTest, PanelClickPrintsTheHeaderAndSwitchesOnThenOff) {
    printer.PrintPanelClick();
    EXPECT_TRUE(printer.Printing());
    EXPECT_EQ(panel.text, "P ON");
    // CR, date and time, title, CR; each CR with its LF.
    EXPECT_EQ(device.printed, "\r\nSat 12 Dec 2026 14:05:32 - " + title.applicationTitle() + "\r\n");
    EXPECT_TRUE(shell.boxes.empty());

    const int reads = device.statusReads;
    printer.PrintPanelClick();
    EXPECT_FALSE(printer.Printing());
    EXPECT_EQ(panel.text, "P OFF");
    EXPECT_EQ(device.statusReads, reads);  // switching off never asks the printer
}

TEST_F(PrinterTest, ReceivedLinesArePrintedWholeFromTheFirstLineAfterSwitchingOn) {
    printer.PrinterChosen(2);
    // Lines received while printing is off are not printed; the line in progress when it is switched on is
    // printed whole once it ends, not only its part received after the switch.
    printer.printReceived("SMDL01 EDZW 131200\r84725 333 10191\r55");
    printer.PrintPanelClick();
    const std::string header = device.printed;
    printer.printReceived("063=\rNEXT\rHALF");
    EXPECT_EQ(device.printed.substr(header.size()), "55063=\r\nNEXT\r\n");
    // Switched off mid-line and on again: the line goes on being followed, and comes out whole.
    printer.PrintPanelClick();
    printer.printReceived(" A LINE");
    printer.PrintPanelClick();
    device.printed.clear();  // the second header
    printer.printReceived(" ENDS\r");
    EXPECT_EQ(device.printed, "HALF A LINE ENDS\r\n");
}

TEST_F(PrinterTest, EveryCompleteLineIsPrintedAndALongRunGoesOutWithACr) {
    printer.PrinterChosen(2);
    printer.PrintPanelClick();
    device.printed.clear();
    printer.printReceived("ONE\rTWO\rTH");
    EXPECT_EQ(device.printed, "ONE\r\nTWO\r\n");
    printer.printReceived("REE");
    EXPECT_EQ(device.printed, "ONE\r\nTWO\r\n");
    printer.printReceived(std::string(75, 'X'));  // "THREE" + 75 = 80 characters without a line end
    EXPECT_EQ(device.printed, "ONE\r\nTWO\r\nTHREE" + std::string(75, 'X') + "\r\n");
    printer.printReceived("\r");  // the run went out: its line end is an empty line of its own
    EXPECT_EQ(device.printed.substr(device.printed.size() - 4), "\r\n\r\n");
}

TEST_F(PrinterTest, PrinterNotReadyKeepsPrintingOffWithABox) {
    device.status = FakeDevice::Byte(kStatusNoError | kStatusNotBusy);  // not selected
    printer.PrinterChosen(2);
    printer.PrintPanelClick();
    EXPECT_FALSE(printer.Printing());
    EXPECT_EQ(panel.text, "P OFF");
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].text, "Printer is OFFLINE");
    EXPECT_EQ(shell.boxes[0].title, "LPT2 Printer Error");
    EXPECT_EQ(shell.boxes[0].icon, MsgIcon::Exclamation);
    EXPECT_TRUE(device.printed.empty());
}

TEST_F(PrinterTest, UnreadableStatusFallsBackToNoPrinter) {
    device.status = {PrinterStatusRead::Kind::Unreadable, 0, "LPT1 (/dev/lp0): Permission denied"};
    printer.PrintPanelClick();
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].title, "LPT0 Printer Error");  // PrinterId has just fallen back to 0
    EXPECT_EQ(shell.boxes[0].text, "LPT1 (/dev/lp0): Permission denied\r\nCannot get printer status");
    EXPECT_EQ(printer.PrinterId(), 0);
    printer.PrintPanelClick();
    ASSERT_EQ(shell.boxes.size(), 2u);
    EXPECT_EQ(shell.boxes[1].text, "Unknown printer port");
    EXPECT_FALSE(printer.Printing());
}

TEST_F(PrinterTest, PiecesGetLineFeedsAndDropOnlyWhenThePrinterCannotPrint) {
    EXPECT_TRUE(printer.printText(1, "ZCZC AB12\r"));
    EXPECT_TRUE(printer.printText(1, "\rA\r\nB\r"));
    EXPECT_EQ(device.printed, "ZCZC AB12\r\n\r\nA\r\nB\r\n");
    for (unsigned s : {255u, 40u, 48u, 8u | 128u}) {  // gone, no printer, no paper, off line
        device.status = FakeDevice::Byte(s);
        EXPECT_FALSE(printer.printText(1, "LOST\r")) << s;
    }
    EXPECT_EQ(printer.queued(), 0u);
    EXPECT_EQ(device.printed.find("LOST"), std::string::npos);
}

TEST_F(PrinterTest, BusyPrinterQueuesAndTheTimerDrainsInOrder) {
    device.status = FakeDevice::Byte(kStatusSelected | kStatusNoError);  // busy
    device.takes = 0;
    EXPECT_TRUE(printer.printText(1, "ONE\r"));
    EXPECT_TRUE(printer.printText(1, "TWO\r"));
    EXPECT_TRUE(device.printed.empty());
    EXPECT_TRUE(timer.enabled);
    device.takes = 3;  // a slow printer: a few bytes a tick
    while (timer.enabled) {
        printer.drain();
    }
    EXPECT_EQ(device.printed, "ONE\r\nTWO\r\n");
    EXPECT_EQ(printer.dropped(), 0u);
}

TEST_F(PrinterTest, QueueKeepsTheNewestTextAndSaysHowMuchWasDropped) {
    device.takes = 0;
    const std::string line(99, 'X');
    std::size_t sent = 0;
    for (int i = 0; sent <= Printer::kQueueLimit + 1000; ++i) {
        printer.printText(1, line + "\r");
        sent += line.size() + 2;
    }
    printer.printText(1, "LAST\r");
    sent += 6;
    EXPECT_EQ(printer.queued(), Printer::kQueueLimit);
    EXPECT_EQ(printer.dropped(), sent - Printer::kQueueLimit);
    EXPECT_NE(panel.tip.find(std::to_string(printer.dropped()) + " characters not printed"), std::string::npos)
        << panel.tip;
    device.takes = -2;
    printer.drain();
    EXPECT_EQ(device.printed.size(), Printer::kQueueLimit);
    EXPECT_EQ(device.printed.substr(device.printed.size() - 6), "LAST\r\n");
    EXPECT_FALSE(timer.enabled);
}

TEST_F(PrinterTest, FailedWriteKeepsTheQueueWhileThePrinterIsThere) {
    device.takes = -1;
    printer.printText(1, "KEPT\r");
    EXPECT_EQ(printer.queued(), 6u);
    EXPECT_TRUE(timer.enabled);
    device.status = FakeDevice::Byte(255);  // then it is gone
    printer.drain();
    EXPECT_EQ(printer.queued(), 0u);
    EXPECT_EQ(printer.dropped(), 6u);
    EXPECT_FALSE(timer.enabled);
}

TEST_F(PrinterTest, ChoosingAnotherPortSwitchesPrintingOff) {
    printer.PrintPanelClick();
    ASSERT_TRUE(printer.Printing());
    printer.PrinterChosen(1);  // the same port: printing goes on
    EXPECT_TRUE(printer.Printing());
    printer.PrinterChosen(2);
    EXPECT_FALSE(printer.Printing());
    EXPECT_EQ(panel.text, "P OFF");
    EXPECT_EQ(printer.PrinterId(), 2);
}

}  // namespace
}  // namespace q7400
