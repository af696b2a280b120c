// The Linux printer adapter on real files and devices: LPTn links in the ports folder (a file, a FIFO, a
// pseudo-terminal that is no printer, a missing device, a device that may not be opened) and the defaults.
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/link/PortDevices.h"
#include "core/window/WindowTitle.h"
#include "gui/devices/LinuxPrinter.h"
#include "support/AsNobody.h"
#include "support/Doubles.h"
#include "support/Files.h"
#include "support/TempStore.h"

namespace q7400 {
namespace {

namespace fs = std::filesystem;

// The constructor makes the ports folder, so that link() can place LPTn symlinks in it before a
// test asks for any port.
class LinuxPrinterTest : public ::testing::Test {
protected:
    LinuxPrinterTest() { fs::create_directories(PortsFolder()); }
    // Any old entry is removed first because create_symlink fails on an existing name, so a test
    // may point a port somewhere new.
    void link(const std::string& name, const fs::path& target) {
        fs::remove(PortsFolder() + "/" + name);
        fs::create_symlink(target, PortsFolder() + "/" + name);
    }
    // The id is passed by reference: after the call, 0 means the adapter fell back to no printer,
    // and the port number left in place means it kept the port.
    std::string statusText(int port, int& id) { return PrinterStatusText(port, printer, id); }

    test::TempStore store;
    LinuxPrinter printer;
};

// With no link in the ports folder, port n maps to /dev/lp(n-1), so 1 gives /dev/lp0 and 2 gives
// /dev/lp1.
TEST_F(LinuxPrinterTest, WithoutALinkThePortsAreTheLpDevices) {
    EXPECT_EQ(ResolvePrinterDevice(1).path, "/dev/lp0");
    EXPECT_EQ(ResolvePrinterDevice(2).path, "/dev/lp1");
    EXPECT_EQ(ResolvePrinterDevice(1).shown, "LPT1 (/dev/lp0)");
}

TEST_F(LinuxPrinterTest, MissingDeviceFallsBackToNoPrinter) {
    link("LPT1", "/dev/q7400-no-such-printer");
    int id = 1;
    EXPECT_EQ(statusText(1, id),
              "LPT1 (/dev/q7400-no-such-printer): No such file or directory\r\nCannot get printer status");
    EXPECT_EQ(id, 0);
}

TEST_F(LinuxPrinterTest, APseudoTerminalIsNoPrinter) {
    int master = -1;
    int slave = -1;
    char name[256];
    // A pseudo-terminal opens without trouble but refuses the printer status ioctl, which gives
    // the "is not a printer" text.
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    link("LPT2", name);
    int id = 2;
    const std::string text = statusText(2, id);
    EXPECT_EQ(text, "LPT2 (" + std::string(name) +
                        ") is not a printer: Inappropriate ioctl for device\r\nCannot get printer status");
    EXPECT_EQ(id, 0);
    ::close(slave);
    ::close(master);
}

TEST_F(LinuxPrinterTest, PermissionDeniedNamesTheGroup) {
    int master = -1;
    int slave = -1;
    char name[256];
    // With only the master left open and mode 0600, an unprivileged user is refused the slave.
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    ASSERT_EQ(::chmod(name, 0600), 0);
    link("LPT1", name);
    // As root the permission would not apply: ask from a child without root's rights.
    for (fs::path p = PortsFolder(); p != store.dir().parent_path(); p = p.parent_path()) {
        ::chmod(p.c_str(), 0755);
    }
    // value_or("not run") makes the check below fail visibly when no answer comes back from the
    // unprivileged child.
    const std::optional<std::string> got = test::RunAsNobody([&] {
        if (::geteuid() != 0) {
            ::chmod(name, 0);  // not root from the start: take the right away from ourselves
        }
        LinuxPrinter p;
        int id = 1;
        const std::string text = PrinterStatusText(1, p, id);
        // The marker joins the text and the fallback result in one string, so the child can report
        // both.
        return text + (id == 0 ? "|fell back" : "|kept");
    });
    ::close(master);
    EXPECT_EQ(got.value_or("not run"),
              "LPT1 (" + std::string(name) +
                  "): Permission denied (printer devices belong to the group lp: add your user to it, e.g. "
                  "\"sudo adduser $USER lp\", and log in again)\r\nCannot get printer status|fell back");
}

// A regular file as the port reports an empty status and keeps the id, unlike the devices above.
TEST_F(LinuxPrinterTest, FileMappedPortIsAlwaysReadyAndAppends) {
    const fs::path file = store.dir() / "printout.txt";
    std::ofstream(file) << "EARLIER\r\n";
    link("LPT1", file);
    int id = 1;
    EXPECT_EQ(statusText(1, id), "");
    EXPECT_EQ(id, 1);

    // The panel ignores its text; the test checks only what reaches the file.
    struct : PrintPanel {
        void setPrintText(const std::string&) override {}
        void setPrintToolTip(const std::string&) override {}
    } panel;
    test::FakeShell shell;
    WindowTitle title(shell);
    test::FakeClock clock;
    test::FakeTimer timer;
    Printer p(Printer::Parts{printer, panel, shell, title, clock, timer});
    // A printer must be chosen before the panel click starts printing.
    p.PrinterChosen(1);
    p.PrintPanelClick();
    EXPECT_TRUE(p.Printing());
    EXPECT_TRUE(p.printText(1, "ZCZC EA41\r"));
    // The earlier content stays, a blank line and a dated heading with the application title
    // follow, and the line's lone CR is written as CR LF.
    EXPECT_EQ(test::ReadFile(file),
              "EARLIER\r\n\r\nSat 12 Dec 2026 14:05:32 - " + title.applicationTitle() + "\r\nZCZC EA41\r\n");
    // A print to a file leaves no timer running.
    EXPECT_FALSE(timer.enabled);

    // A link to a file not yet made outside /dev prints to a new file.
    const fs::path fresh = store.dir() / "new-printout.txt";
    link("LPT2", fresh);
    EXPECT_TRUE(p.printText(2, "NEW\r"));
    EXPECT_EQ(test::ReadFile(fresh), "NEW\r\n");
}

TEST_F(LinuxPrinterTest, FifoMappedPortFeedsItsReader) {
    const fs::path fifo = store.dir() / "printer.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    link("LPT2", fifo);
    // Opening the read end first without blocking gives the FIFO a reader, so the printer's open
    // for writing does not wait.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    int id = 2;
    EXPECT_EQ(statusText(2, id), "");
    std::string error;
    // The write returns the byte count, 6, and the bytes reach the reader unchanged.
    EXPECT_EQ(printer.write(2, "LINE\r\n", error), 6);
    char buf[16] = {};
    EXPECT_EQ(::read(reader, buf, sizeof buf), 6);
    EXPECT_EQ(std::string(buf, 6), "LINE\r\n");
    ::close(reader);
}

}  // namespace
}  // namespace q7400
