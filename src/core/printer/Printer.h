// The line printer: its status text, the Print panel's switch, and the printing of received text. The
// printer is reached through a small device interface (status byte and non-blocking writes); the Linux
// device adapter is LinuxPrinter, tests use fakes. A piece the printer cannot take at once waits in a
// bounded queue that a timer drains, so a slow or busy printer never holds the window.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/ports/Clock.h"
#include "core/ports/Shell.h"
#include "core/ports/TextConsumers.h"
#include "core/ports/Timing.h"

namespace q7400 {

// Status register bits of a parallel printer port.
inline constexpr unsigned kStatusNoError = 8;    // bit 3 set: no error
inline constexpr unsigned kStatusSelected = 16;  // bit 4 set: selected (on line)
inline constexpr unsigned kStatusPaperOut = 32;  // bit 5 set: paper out
inline constexpr unsigned kStatusNotBusy = 128;  // bit 7 set: not busy

inline constexpr const char* kPrinterBusy = "Printer is BUSY";
inline constexpr const char* kCannotGetStatus = "Cannot get printer status";

// What a printer's status request gave.
struct PrinterStatusRead {
    enum class Kind {
        Status,      // status holds the port's status byte
        File,        // the port prints to a file or FIFO: always ready
        Unreadable,  // the status cannot be read at all; reason says why (device and system error text)
    };
    Kind kind = Kind::Unreadable;
    unsigned status = 0;
    std::string reason;
};

// The printer device behind LPT1 and LPT2.
class PrinterDevice {
public:
    virtual ~PrinterDevice() = default;
    virtual PrinterStatusRead readStatus(int port) = 0;
    // Opens the port's device, writes as much of data as it takes without waiting, closes it. Returns the
    // number of bytes taken (0 when the printer takes nothing now), or -1 on an error, with error set.
    virtual long write(int port, std::string_view data, std::string& error) = 0;
};

// The message for a status byte (empty: ready): "Not connected", "No printer found", "No more paper",
// "Printer is OFFLINE", "Printer is BUSY".
std::string StatusByteText(unsigned status);

// PrinterStatusText for port (1 or 2): empty when the printer is ready. When the status cannot be read,
// printerId falls back to 0 and the text is the reason, CR LF, "Cannot get printer status".
std::string PrinterStatusText(int port, PrinterDevice& device, int& printerId);

// The Print panel of the bottom status bar.
class PrintPanel {
public:
    virtual ~PrintPanel() = default;
    virtual void setPrintText(const std::string& text) = 0;
    virtual void setPrintToolTip(const std::string& text) = 0;
};

class Printer final : public PrinterOut {
public:
    // Text waiting for the printer is kept up to this many bytes; past it the oldest is dropped.
    static constexpr std::size_t kQueueLimit = 64 * 1024;

    // A run of received text this long without a line end is printed as a line of its own.
    static constexpr std::size_t kLineLength = 79;

    struct Parts {
        PrinterDevice& device;
        PrintPanel& panel;
        WindowShell& shell;
        Caption& caption;
        const Clock& clock;
        Timer& drainTimer;  // calls drain() while enabled
    };
    explicit Printer(Parts parts);

    // PrinterStatusText for port, with the fall-back of the printer port in use to 0 (none).
    std::string StatusText(int port);
    // PrintText: queues text for port (each bare CR written as CR LF) and sends what the printer takes now.
    // False, and nothing queued, when the printer is missing, out of paper or off line; a busy printer queues.
    bool printText(int port, std::string_view text);
    // Received display text: while printing is on, every line it completes is printed (a run of kLineLength
    // characters or more without a line end goes out with a CR). The line in progress is followed whether
    // printing is on or not, so that the first line printed after "P ON" is a whole line.
    void printReceived(std::string_view display) override;
    // A click on the Print panel: switches printing off, or checks the printer, prints the header and
    // switches printing on.
    void PrintPanelClick();
    // The printer port in use (PrinterId: 0 none, 1 LPT1, 2 LPT2), which the options set and a printer whose
    // status cannot be read turns to none.
    int PrinterId() const { return printerId_; }
    // Whether printing is on ("P ON").
    bool Printing() const { return printing_; }
    // The options dialog chose the printer port: PrinterId becomes id at once; a change switches printing off
    // and forgets text not yet printed.
    void PrinterChosen(int id);
    // Sends waiting text to the printer; run by the drain timer.
    void drain();

    std::size_t queued() const { return queue_.size(); }
    std::size_t dropped() const { return dropped_; }

private:
    void switchOff();
    void dropOldest(std::size_t n);

    Parts p_;
    int printerId_ = 0;
    bool printing_ = false;
    std::string line_;  // the received line in progress
    std::string queue_;
    int queuePort_ = 0;
    std::size_t dropped_ = 0;
};

}  // namespace q7400
