// The serial settings dialog's port list over the real serial port adapter and real pseudo-terminals: COM1
// open here, COM2 free, COM3 held by another process with a lock file, the rest pointing nowhere.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/dialogs/SerialDialogLogic.h"
#include "core/link/PortDevices.h"
#include "gui/devices/QtSerialPort.h"
#include "support/PtyFixture.h"

namespace q7400 {
namespace {

// Passes each SerialControl call straight to the referenced QtSerialPort; the port must outlive
// this object, which the declaration order in the test ensures.
class PortControl final : public SerialControl {
public:
    explicit PortControl(QtSerialPort& port) : port_(port) {}
    int portNumber() const override { return port_.portNumber(); }
    bool setPortNumber(int n, std::string& e) override { return port_.setPortNumber(n, e); }
    std::string settings() const override { return port_.settings(); }
    bool setSettings(std::string_view s, std::string& e) override { return port_.setSettings(s, e); }
    int handshaking() const override { return port_.handshaking(); }
    bool setHandshaking(int m, std::string& e) override { return port_.setHandshaking(m, e); }
    bool isOpen() const override { return port_.isOpen(); }
    bool open(std::string& e) override { return port_.open(e); }
    void close() override { port_.close(); }
    int ProbePort(std::string_view name, std::string* reason) override { return port_.ProbePort(name, reason); }

private:
    QtSerialPort& port_;
};

TEST(SerialPortList, OpenHereFreeAndHeldElsewhere) {
    test::qtApp();
    test::TempConfig config;
    test::Pty com1;
    test::Pty com2;
    test::Pty com3;
    ASSERT_TRUE(com1.ok() && com2.ok() && com3.ok());
    config.link("COM1", com1.slavePath());
    config.link("COM2", com2.slavePath());
    config.link("COM3", com3.slavePath());
    // COM4 up to kListedPorts point at paths that do not exist, and they are listed as "(no
    // device)".
    for (int n = 4; n <= kListedPorts; ++n) {
        config.link("COM" + std::to_string(n), config.dir() + "/gone" + std::to_string(n));
    }
    const std::string lockDir = config.dir() + "/lock";
    std::filesystem::create_directories(lockDir);
    // Lock files are looked for in the temporary folder; the system folders are set back at the
    // end of the test.
    SetLockFolders(lockDir, lockDir);

    // Another process holds COM3 with the lock file serial programs write.
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::pause();
        ::_exit(0);
    }
    const std::string real3 = std::filesystem::canonical(com3.slavePath()).string();
    // The canonical path is /dev/pts/N, so substr(9) leaves N and the lock file is named
    // LCK..pts_N; its content is the pid padded with spaces, then a program name and a host.
    std::ofstream(lockDir + "/LCK..pts_" + real3.substr(9)) << "      " << holder << "\nminicom\nhost\n";

    QtSerialPort port;
    PortControl control(port);
    std::string error;
    ASSERT_TRUE(port.open(error)) << error;  // COM1 with the settings a first run starts from
    SerialForm form = LoadPropertySettings(control, "COM");
    ASSERT_EQ(form.ports.size(), static_cast<std::size_t>(kListedPorts));
    // "=" marks the port open here, "*" one held by another process, and a plain name a free port.
    EXPECT_EQ(std::vector<std::string>(form.ports.begin(), form.ports.begin() + 4),
              (std::vector<std::string>{"COM1=", "COM2", "COM3*", "COM4 (no device)"}));
    EXPECT_EQ(form.targets[1], std::filesystem::canonical(com2.slavePath()).string());
    EXPECT_EQ(form.port, 0);
    EXPECT_EQ(form.line, (LineChoice{5, 1, 2, 0}));

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    SetLockFolders("/run/lock", "/var/lock");
}

}  // namespace
}  // namespace q7400
