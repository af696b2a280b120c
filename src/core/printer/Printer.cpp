#include "core/printer/Printer.h"

namespace q7400 {

std::string StatusByteText(unsigned status) {
    const unsigned s = status & 0xFFu;
    if (s == 255) {
        return "Not connected";
    }
    const bool paperOut = (s & kStatusPaperOut) != 0;
    const bool busy = (s & kStatusNotBusy) == 0;
    const bool noError = (s & kStatusNoError) != 0;
    if (paperOut && busy && noError) {
        return "No printer found";
    }
    if (paperOut) {
        return "No more paper";
    }
    if ((s & kStatusSelected) == 0) {
        return "Printer is OFFLINE";
    }
    if (!busy) {
        return {};
    }
    return kPrinterBusy;
}

std::string PrinterStatusText(int port, PrinterDevice& device, int& printerId) {
    if (port != 1 && port != 2) {
        return "Unknown printer port";
    }
    const PrinterStatusRead read = device.readStatus(port);
    switch (read.kind) {
        case PrinterStatusRead::Kind::File:
            return {};
        case PrinterStatusRead::Kind::Status:
            return StatusByteText(read.status);
        case PrinterStatusRead::Kind::Unreadable:
            break;
    }
    printerId = 0;
    return read.reason + "\r\n" + kCannotGetStatus;
}

namespace {

// Each CR not followed by LF becomes CR LF: a raw printer device would print the next line over this one.
std::string WithLineFeeds(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 4);
    for (std::size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) {
            out.push_back('\n');
        }
    }
    return out;
}

}  // namespace

Printer::Printer(Parts parts) : p_(parts) {}

std::string Printer::StatusText(int port) {
    const int before = printerId_;
    std::string text = PrinterStatusText(port, p_.device, printerId_);
    if (before != 0 && printerId_ == 0 && printing_) {
        // No printer any more: printing cannot go on.
        switchOff();
    }
    return text;
}

bool Printer::printText(int port, std::string_view text) {
    const std::string status = StatusText(port);
    if (!status.empty() && status != kPrinterBusy) {
        return false;
    }
    if (port != queuePort_) {
        // Text waiting for another port is not sent to this one.
        queue_.clear();
        queuePort_ = port;
    }
    queue_ += WithLineFeeds(text);
    if (queue_.size() > kQueueLimit) {
        dropOldest(queue_.size() - kQueueLimit);
    }
    drain();
    return true;
}

void Printer::printReceived(std::string_view display) {
    line_.append(display);
    // Every complete line is printed now; a run of kLineLength or more without a line end goes out with a CR.
    // The printed lines leave the buffer in one piece at the end, not one by one.
    std::size_t done = 0;
    for (std::size_t cr; (cr = line_.find('\r', done)) != std::string::npos; done = cr + 1) {
        if (printing_) {
            printText(printerId_, std::string_view(line_).substr(done, cr + 1 - done));
        }
    }
    line_.erase(0, done);
    if (line_.size() >= kLineLength) {
        line_.push_back('\r');
        if (printing_) {
            printText(printerId_, line_);
        }
        line_.clear();
    }
}

void Printer::dropOldest(std::size_t n) {
    queue_.erase(0, n);
    dropped_ += n;
    p_.panel.setPrintToolTip("Raw printer status - " + std::to_string(dropped_) +
                             " characters not printed: the printer was too slow");
}

void Printer::drain() {
    if (!queue_.empty()) {
        std::string error;
        const long taken = p_.device.write(queuePort_, queue_, error);
        if (taken > 0) {
            queue_.erase(0, static_cast<std::size_t>(taken));
        } else if (taken < 0) {
            // The device failed: the waiting text goes only when the printer is gone, out of paper or off
            // line; otherwise it is tried again on the next tick.
            const PrinterStatusRead read = p_.device.readStatus(queuePort_);
            const bool gone = read.kind == PrinterStatusRead::Kind::Unreadable ||
                              (read.kind == PrinterStatusRead::Kind::Status && !StatusByteText(read.status).empty() &&
                               StatusByteText(read.status) != kPrinterBusy);
            if (gone) {
                dropOldest(queue_.size());
            }
        }
    }
    p_.drainTimer.setEnabled(!queue_.empty());
}

void Printer::switchOff() {
    printing_ = false;
    p_.panel.setPrintText("P OFF");
}

void Printer::PrintPanelClick() {
    if (printing_) {
        switchOff();
        return;
    }
    printing_ = true;
    const std::string msg = StatusText(printerId_);
    if (!msg.empty()) {
        printing_ = false;
        p_.shell.messageBox(msg, "LPT" + std::to_string(printerId_) + " Printer Error", MsgIcon::Exclamation,
                            MsgButtons::Ok);
        return;
    }
    std::string header = "\r";
    header += p_.clock.dateTimeText();
    header += " - ";
    header += p_.caption.applicationTitle();
    header += '\r';
    if (!printText(printerId_, header)) {
        printing_ = false;
        return;
    }
    p_.panel.setPrintText("P ON");
}

void Printer::PrinterChosen(int id) {
    if (id != printerId_) {
        if (printing_) {
            switchOff();
        }
        queue_.clear();
    }
    printerId_ = id;
}

}  // namespace q7400
