// LPT1 and LPT2 on Linux. "LPT"n is the symbolic link "<ports folder>/LPTn" when there is one (the folder
// where COMn links live), else /dev/lp0 or /dev/lp1. A link may name any printer device (/dev/usb/lp0) or a
// regular file or FIFO, which is "print to file": always ready, text appended. The status byte comes from the
// driver's status request (LPGETSTATUS of the lp and usblp drivers); devices are opened without waiting and
// closed after every request or write.
#pragma once

#include <string>

#include "core/printer/Printer.h"

namespace q7400 {

// /dev/lp0 for LPT1, /dev/lp1 for LPT2, "" for other numbers.
std::string DefaultPrinterDevice(int n);

struct PrinterTarget {
    std::string path;   // the device or file ("" when the port maps to nothing)
    std::string shown;  // "LPT1 (/dev/lp0)", for messages
    bool linked = false;
};
PrinterTarget ResolvePrinterDevice(int n);

class LinuxPrinter final : public PrinterDevice {
public:
    PrinterStatusRead readStatus(int port) override;
    long write(int port, std::string_view data, std::string& error) override;
};

}  // namespace q7400
