#include "gui/devices/QtSerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/link/PortDevices.h"
#include "support/AsNobody.h"
#include "support/PtyFixture.h"

namespace q7400 {
namespace {

using test::runFor;
using test::runUntil;

// Records what the port reports, as the link takes it.
class RecordingSink final : public SerialEvents {
public:
    void bytesReceived(std::string_view bytes) override {
        chunks.emplace_back(bytes);
        received += bytes;
    }
    void lineError(int code) override { errors.push_back(code); }
    void portLost(std::string_view reason) override { losses.emplace_back(reason); }
    int count(int code) const { return static_cast<int>(std::count(errors.begin(), errors.end(), code)); }

    std::string received;
    std::vector<std::string> chunks;  // what each delivery handed on
    std::vector<int> errors;
    std::vector<std::string> losses;
};

// Bytes waiting in the terminal's input queue, not yet read by anyone (asked through a descriptor of our own).
int WaitingInDriver(const std::string& device) {
    const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    int waiting = -1;
    if (fd >= 0) {
        ::ioctl(fd, FIONREAD, &waiting);
        ::close(fd);
    }
    return waiting;
}

// Runs the event loop until every call queued so far has run: what the port queued before is handled by then.
void RunQueuedCalls() {
    bool ran = false;
    QMetaObject::invokeMethod(
        test::qtApp().instance(), [&ran] { ran = true; }, Qt::QueuedConnection);
    runUntil([&] { return ran; }, 5000);
}

class SerialAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::qtApp();
        ASSERT_TRUE(pty.ok());
        config.link("COM1", pty.slavePath());
        lockDir = config.dir() + "/lock";
        std::filesystem::create_directories(lockDir);
        SetLockFolders(lockDir, lockDir);
        port.setEvents(&sink);
    }
    void TearDown() override { SetLockFolders("/run/lock", "/var/lock"); }

    bool openPort(const char* settings = "4800,n,8,1", int flow = 0) {
        std::string error;
        EXPECT_TRUE(port.setSettings(settings, error)) << error;
        EXPECT_TRUE(port.setHandshaking(flow, error)) << error;
        const bool ok = port.open(error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }

    termios lineTermios() const {
        termios tio{};
        EXPECT_EQ(::tcgetattr(pty.master(), &tio), 0);  // the master reports the terminal's settings
        return tio;
    }

    test::TempConfig config;
    test::Pty pty;
    std::string lockDir;
    QtSerialPort port;
    RecordingSink sink;
};

TEST(SerialSettingsTest, SettingsStringsAcceptedAndRefused) {
    struct Case {
        const char* text;
        const char* reported;  // nullptr: refused
    };
    for (const Case& c :
         {Case{"4800,n,8,1", "4800,n,8,1"}, Case{"1200,O,7,2", "1200,o,7,2"}, Case{"110,E,7,1", "110,e,7,1"},
          Case{"300,m,8,2", "300,m,8,2"}, Case{"9600,S,5,1", "9600,s,5,1"}, Case{"4800, N, 8, 1", "4800,n,8,1"},
          Case{"4800,x,8,1", nullptr}, Case{"4800,n,9,1", nullptr}, Case{"4800,n,8,3", nullptr},
          Case{"4800,n,8,1.5", nullptr}, Case{"48OO,n,8,1", nullptr}, Case{"4800,n,8", nullptr},
          Case{"4800,n,8,1,1", nullptr}, Case{"", nullptr}, Case{",,,", nullptr}, Case{"0,n,8,1", nullptr},
          Case{"4800,no,8,1", nullptr}}) {
        QtSerialPort port;
        std::string error;
        ASSERT_TRUE(port.setSettings("2400,e,7,1", error));
        const bool ok = port.setSettings(c.text, error);
        if (c.reported != nullptr) {
            EXPECT_TRUE(ok) << c.text << ": " << error;
            EXPECT_EQ(port.settings(), c.reported);
        } else {
            EXPECT_FALSE(ok) << c.text;
            EXPECT_NE(error.find(c.text), std::string::npos) << error;
            EXPECT_EQ(port.settings(), "2400,e,7,1") << "a refused string changes nothing";
        }
    }
}

TEST(SerialSettingsTest, PortNumberAndHandshakingRefusals) {
    QtSerialPort port;
    std::string error;
    EXPECT_FALSE(port.setPortNumber(0, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(port.portNumber(), 1);
    EXPECT_TRUE(port.setPortNumber(8, error));
    EXPECT_EQ(port.portNumber(), 8);
    EXPECT_FALSE(port.setHandshaking(4, error));
    EXPECT_FALSE(port.setHandshaking(-1, error));
    EXPECT_EQ(port.handshaking(), 0);
}

TEST_F(SerialAdapterTest, OpenAppliesLineSettingsAndEachFlowControl) {
    // Some kernels refuse parity and 7-bit characters on a pseudo-terminal, so the line here is 8 bits.
    ASSERT_TRUE(openPort("4800,N,8,2", 3));
    termios tio = lineTermios();
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B4800));
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(tio.c_cflag & PARENB);
    EXPECT_TRUE(tio.c_cflag & CSTOPB);
    struct Flow {
        int mode;
        bool rtscts;
        bool xonxoff;
    };
    for (const Flow& f : {Flow{3, true, true}, Flow{0, false, false}, Flow{1, false, true}, Flow{2, true, false},
                          Flow{3, true, true}}) {
        std::string error;
        ASSERT_TRUE(port.setHandshaking(f.mode, error)) << error;
        tio = lineTermios();
        EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, f.rtscts) << f.mode;
        EXPECT_EQ((tio.c_iflag & IXON) != 0, f.xonxoff) << f.mode;
        EXPECT_EQ((tio.c_iflag & IXOFF) != 0, f.xonxoff) << f.mode;
    }
    // New line settings on the open port keep both flow controls.
    std::string error;
    ASSERT_TRUE(port.setSettings("1200,n,8,1", error)) << error;
    tio = lineTermios();
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B1200));
    EXPECT_TRUE(tio.c_cflag & CRTSCTS);
    EXPECT_TRUE(tio.c_iflag & IXON);
    EXPECT_EQ(port.openDevice(), std::filesystem::canonical(pty.slavePath()).string());
    EXPECT_FALSE(port.setPortNumber(2, error)) << "no port change while open";
}

TEST_F(SerialAdapterTest, BytesPassBothWaysOneByteACharacter) {
    ASSERT_TRUE(openPort());
    const std::string sent("AB\0\x80\xff\r\n", 7);
    pty.send(sent);
    ASSERT_TRUE(runUntil([&] { return sink.received.size() >= sent.size(); }, 2000));
    EXPECT_EQ(sink.received, sent);
    ASSERT_TRUE(port.write("^F"));
    char buf[8] = {};
    ASSERT_EQ(::read(pty.master(), buf, sizeof buf), 2);
    EXPECT_EQ(std::string(buf, 2), "^F");
}

TEST_F(SerialAdapterTest, PortNamesMapToLinksOrDefaults) {
    struct Case {
        int n;
        const char* device;
    };
    for (const Case& c :
         {Case{1, "/dev/ttyS0"}, Case{4, "/dev/ttyS3"}, Case{5, "/dev/ttyUSB0"}, Case{6, "/dev/ttyUSB1"},
          Case{7, "/dev/ttyACM0"}, Case{8, "/dev/ttyACM1"}, Case{9, ""}, Case{0, ""}}) {
        EXPECT_EQ(DefaultPortDevice(c.n), c.device) << c.n;
    }
    EXPECT_EQ(PortNumberOf("COM12", "COM"), 12);
    EXPECT_EQ(PortNumberOf("COM", "COM"), 0);
    EXPECT_EQ(PortNumberOf("COMx", "COM"), 0);
    EXPECT_EQ(PortNumberOf("TTY1", "COM"), 0);

    // A link wins and is resolved to the real device, so lock files carry its standard name.
    const std::string real = std::filesystem::canonical(pty.slavePath()).string();
    config.link("COM7", PortsFolder() + "/COM1");  // a link to a link
    EXPECT_EQ(ResolvePortDevice("COM7", "COM").path, real);
    EXPECT_EQ(ResolvePortDevice("COM7", "COM").shown, "COM7 -> " + real);
    config.link("COM3", config.dir() + "/nowhere/ttyUSB9");
    EXPECT_EQ(ResolvePortDevice("COM3", "COM").path, config.dir() + "/nowhere/ttyUSB9");
    EXPECT_TRUE(ResolvePortDevice("COM9", "COM").path.empty());
    EXPECT_TRUE(ResolvePortDevice("../COM1", "COM").path.empty());

    std::string error;
    ASSERT_TRUE(port.setPortNumber(3, error));
    EXPECT_EQ(port.deviceDescription(), "COM3 -> " + config.dir() + "/nowhere/ttyUSB9");
    EXPECT_FALSE(port.open(error));
    EXPECT_NE(error.find("COM3 (" + config.dir() + "/nowhere/ttyUSB9)"), std::string::npos) << error;
    ASSERT_TRUE(port.setPortNumber(9, error));
    EXPECT_FALSE(port.open(error));
    EXPECT_NE(error.find("COM9"), std::string::npos) << error;
    ASSERT_TRUE(port.setPortNumber(1, error));
    EXPECT_EQ(port.deviceDescription(), "COM1 -> " + real);
}

// Probes path as an unprivileged user: root is never refused a device (nor an exclusive one), so a root test
// probes from a child that has dropped to "nobody".
int probeUnprivileged(const std::string& path, std::string* reason) {
    if (::geteuid() != 0) {
        return ProbeDevice(path, reason);
    }
    const std::optional<std::string> msg = test::RunAsNobody([&] {
        std::string why;
        const int answer = ProbeDevice(path, &why);
        return std::to_string(answer) + "\n" + why;
    });
    const std::size_t nl = msg ? msg->find('\n') : std::string::npos;
    if (nl == std::string::npos) {
        return -1;
    }
    if (reason != nullptr) {
        *reason = msg->substr(nl + 1);
    }
    return std::stoi(msg->substr(0, nl));
}

TEST_F(SerialAdapterTest, ProbeTellsMissingFreeAndBusy) {
    const std::string real = std::filesystem::canonical(pty.slavePath()).string();
    std::string reason = "stale";
    EXPECT_EQ(port.ProbePort("COM1", &reason), kPortFree);
    EXPECT_TRUE(reason.empty());
    config.link("COM2", "/dev/does-not-exist");
    EXPECT_EQ(port.ProbePort("COM2", nullptr), kPortMissing);
    config.link("COM3", config.dir());  // not a character device
    EXPECT_EQ(port.ProbePort("COM3", nullptr), kPortMissing);
    EXPECT_EQ(port.ProbePort("COM42", nullptr), kPortMissing);

    // A lock file of a live process (ours) makes it busy; one of a process that has ended does not.
    ASSERT_EQ(real.rfind("/dev/pts/", 0), 0U);
    const std::string lock = lockDir + "/LCK..pts_" + real.substr(9);
    { std::ofstream(lock) << "      " << ::getpid() << "\n"; }
    EXPECT_EQ(port.ProbePort("COM1", nullptr), kPortBusy);
    const pid_t ended = ::fork();
    if (ended == 0) {
        ::_exit(0);
    }
    ::waitpid(ended, nullptr, 0);
    { std::ofstream(lock) << ended << "\nq7400\nhost\n"; }
    EXPECT_EQ(port.ProbePort("COM1", nullptr), kPortFree);
    std::filesystem::remove(lock);

    // Another program's flock.
    int held = ::open(real.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_EQ(port.ProbePort("COM1", nullptr), kPortBusy);
    ::flock(held, LOCK_UN);
    EXPECT_EQ(port.ProbePort("COM1", nullptr), kPortFree);

    ::close(held);

    // Our own open port.
    ASSERT_TRUE(openPort());
    EXPECT_EQ(port.ProbePort("COM1", nullptr), kPortBusy);
}

TEST_F(SerialAdapterTest, ProbeSeesAnotherProcessHoldingThePortAndKeepsThePermissionReason) {
    const std::string real = std::filesystem::canonical(pty.slavePath()).string();
    // Another program holds the device open (exclusively, without a lock file): seen in its descriptors.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int fd = ::open(real.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            ::ioctl(fd, TIOCEXCL);
        }
        ssize_t ignored = ::write(ready[1], "x", 1);
        (void)ignored;
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    // The processes' open devices are read once for a round of probes; the next round reads them again.
    const auto nextRound = std::chrono::milliseconds(kOpenDevicesMaxAgeMs + 50);
    std::this_thread::sleep_for(nextRound);
    EXPECT_EQ(port.ProbePort("COM1", nullptr), kPortBusy);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    std::this_thread::sleep_for(nextRound);
    EXPECT_EQ(port.ProbePort("COM1", nullptr), kPortFree);

    // No permission: it exists and counts as free; the reason says why and how to get access.
    int held = ::open(real.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::fchmod(held, ::geteuid() == 0 ? 0600 : 0000), 0);
    std::string reason;
    const int answer = probeUnprivileged(real, &reason);
    ::fchmod(held, 0620);
    ::close(held);
    if (answer < 0) {
        GTEST_SKIP() << "cannot drop privileges here";
    }
    EXPECT_EQ(answer, kPortFree);
    EXPECT_NE(reason.find("Permission denied"), std::string::npos) << reason;
    EXPECT_NE(reason.find("dialout"), std::string::npos) << reason;
}

TEST_F(SerialAdapterTest, ProbingLeavesTheDeviceUnopened) {
    // An opening raises DTR (and wakes the simulator waiting on its pty): the probe must answer without one.
    const std::string real = std::filesystem::canonical(pty.slavePath()).string();
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, real.c_str(), IN_OPEN), 0);
    EXPECT_EQ(port.ProbePort("COM1", nullptr), kPortFree);
    char buf[256];
    EXPECT_LT(::read(watch, buf, sizeof buf), 0) << "the probe opened the device";
    // The watch itself works: an opening is seen.
    ::close(::open(real.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
    EXPECT_GT(::read(watch, buf, sizeof buf), 0);
    ::close(watch);
}

TEST_F(SerialAdapterTest, SevenBitSettingsOpenOnAPseudoTerminal) {
    // A pty keeps 8 data bits whatever is asked; it has no line to format, so the setting is taken as it is, and
    // the refusal the serial library reports on the way is no loss of the device: the port stays open and reads.
    for (const char* settings : {"4800,n,7,1", "1200,o,7,2", "4800,n,7,2", "1200,e,7,1"}) {
        SCOPED_TRACE(settings);
        sink.received.clear();
        ASSERT_TRUE(openPort(settings));
        EXPECT_EQ(port.settings(), settings);
        std::string error;
        ASSERT_TRUE(port.setSettings("300,e,7,1", error)) << error;
        EXPECT_EQ(port.settings(), "300,e,7,1");
        pty.send("AFTER");
        ASSERT_TRUE(runUntil([&] { return sink.received == "AFTER"; }, 5000)) << sink.received;
        EXPECT_TRUE(sink.losses.empty()) << sink.losses.front();
        EXPECT_TRUE(port.isOpen());
        port.close();
    }
}

TEST(SerialSettingsTest, LineSettingsBeforeAnyAreStored) {
    EXPECT_EQ(QtSerialPort().settings(), "4800,n,8,1");
}

// The serial library calls a lock file held by another program a permission error: the port is reported in
// use, by the process its lock file names, and the dialout hint is kept for a real refusal of access.
TEST_F(SerialAdapterTest, APortHeldByAnotherProgramIsReportedInUseNotAsAPermissionProblem) {
    SetLockFolders("/run/lock", "/var/lock");  // where the serial library writes its lock files
    const std::string real = std::filesystem::canonical(pty.slavePath()).string();
    ASSERT_TRUE(openPort());
    QtSerialPort second;
    std::string error;
    ASSERT_TRUE(second.setSettings("4800,n,8,1", error)) << error;
    EXPECT_FALSE(second.open(error));
    EXPECT_EQ(error.rfind("COM1 (" + real + "): the port is in use by process " + std::to_string(::getpid()) + " (", 0),
              0u)
        << error;
    EXPECT_EQ(error.find("ermission"), std::string::npos) << error;
    EXPECT_EQ(error.find("dialout"), std::string::npos) << error;
    port.close();
    EXPECT_TRUE(second.open(error)) << error;
    second.close();

    // No lock and no right to open it: the library's text with the dialout hint.
    ASSERT_EQ(::chmod(real.c_str(), ::geteuid() == 0 ? 0600 : 0000), 0);
    const std::optional<std::string> denied =
        test::RunAsNobody([&] { return RefusedOpenText(real, "Permission denied"); });
    ::chmod(real.c_str(), 0620);
    if (!denied) {
        GTEST_SKIP() << "cannot drop privileges here";
    }
    EXPECT_EQ(*denied,
              "Permission denied - serial devices belong to the group dialout; add your user to it and log in "
              "again");
    // Free and open to us: the library's text alone.
    EXPECT_EQ(RefusedOpenText(real, "Permission error while locking the device"),
              "Permission error while locking the device");
}

// How soon the loss is reported and how much CPU the process uses afterwards are figures of bench_link.
TEST_F(SerialAdapterTest, HangUpIsReportedOnceAndNothingIsLost) {
    const std::string real = std::filesystem::canonical(pty.slavePath()).string();
    ASSERT_TRUE(openPort());
    // Held, as during a command sequence, when the device goes: the port has read the line, the link has not
    // taken it yet.
    port.holdInput(true);
    pty.send("LAST LINE\r\n");
    ASSERT_TRUE(runUntil([&] { return port.keptBytes() == 11; }, 2000));
    EXPECT_TRUE(sink.received.empty());
    pty.closeMaster();
    ASSERT_TRUE(runUntil([&] { return !sink.losses.empty(); }, 3000));
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(sink.received, "LAST LINE\r\n");
    RunQueuedCalls();  // a second report would have been queued by now
    EXPECT_EQ(sink.losses.size(), 1U);
    EXPECT_NE(sink.losses[0].find(real), std::string::npos) << sink.losses[0];
}

TEST_F(SerialAdapterTest, HeldInputIsKeptAndComesInOnePieceWhenReleased) {
    const std::string real = std::filesystem::canonical(pty.slavePath()).string();
    ASSERT_TRUE(openPort());
    port.holdInput(true);
    pty.send("ANSWER");
    ASSERT_TRUE(runUntil([&] { return port.keptBytes() == 6; }, 2000));
    pty.send(" AND TEXT");
    ASSERT_TRUE(runUntil([&] { return port.keptBytes() == 15; }, 2000));
    EXPECT_EQ(WaitingInDriver(real), 0) << "read from the driver, kept by the port";
    EXPECT_TRUE(sink.chunks.empty());
    port.holdInput(false);
    ASSERT_TRUE(runUntil([&] { return sink.received == "ANSWER AND TEXT"; }, 2000)) << sink.received;
    EXPECT_EQ(sink.chunks.size(), 1U);
}

long long msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
}

// A long rest, so the test does not depend on how fast this machine turns the event loop.
constexpr int kTestReadPauseMs = 500;

TEST_F(SerialAdapterTest, ReadingRestsWhileInputTricklesAndTakesWhatCameMeanwhileInOnePiece) {
    port.setReadPauseMs(kTestReadPauseMs);
    ASSERT_TRUE(openPort());
    std::string expected;
    for (const std::string first : {"A", "G"}) {
        // After a quiet spell the first characters are read at once (a typed key's echo is not held back), and
        // so are the next ones: the rests begin once input has come slowly twice.
        runFor(2 * kTestReadPauseMs + 100);
        for (int i = 0; i < 2; ++i) {
            if (i == 1) {
                runFor(50);  // slowly: a byte in 50 ms
            }
            EXPECT_FALSE(port.resting()) << first << " " << i;
            pty.send(first);
            expected += first;
            ASSERT_TRUE(runUntil([&] { return sink.received == expected; }, 2000)) << sink.received;
        }
        EXPECT_TRUE(port.resting()) << "input came slowly twice";
        // Pieces sent during the rest wait in the driver and are delivered together, in order, once it ends.
        const std::size_t deliveries = sink.chunks.size();
        const auto delivered = std::chrono::steady_clock::now();
        for (const std::string& piece : std::vector<std::string>{"BC", "D\xff", std::string("\0\r\n", 3), "EF"}) {
            pty.send(piece);
            expected += piece;
        }
        ASSERT_TRUE(runUntil([&] { return sink.received == expected; }, 3000)) << sink.received;
        EXPECT_EQ(sink.chunks.size(), deliveries + 1) << first;
        EXPECT_GE(msSince(delivered), kTestReadPauseMs * 9 / 10) << first;
    }
    // No rest: every piece is read as it comes.
    port.setReadPauseMs(0);
    runFor(100);
    for (const std::string piece : {"H", "IJ"}) {
        const std::size_t deliveries = sink.chunks.size();
        pty.send(piece);
        expected += piece;
        ASSERT_TRUE(runUntil([&] { return sink.received == expected; }, 2000)) << piece;
        EXPECT_EQ(sink.chunks.size(), deliveries + 1);
        EXPECT_FALSE(port.resting());
    }
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(SerialAdapterTest, AFloodIsReadWithoutRestsAndArrivesWhole) {
    // The pseudo-terminal holds a few kilobytes: resting after every read would hold the writer back to a few
    // kilobytes per rest (a megabyte in more than a minute).
    port.setReadPauseMs(kTestReadPauseMs);
    ASSERT_TRUE(openPort());
    std::string sent;
    for (int i = 0; sent.size() < 1024 * 1024; ++i) {
        sent += "LINE " + std::to_string(i) + " THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG\r\n";
    }
    // Written from a thread of its own as fast as the pseudo-terminal takes it, stopping when the test gives up.
    ASSERT_EQ(::fcntl(pty.master(), F_SETFL, ::fcntl(pty.master(), F_GETFL) | O_NONBLOCK), 0);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (std::size_t at = 0; at < sent.size() && !stop;) {
            const ssize_t n = ::write(pty.master(), sent.data() + at, std::min<std::size_t>(4096, sent.size() - at));
            if (n > 0) {
                at += static_cast<std::size_t>(n);
            } else {
                pollfd p{pty.master(), POLLOUT, 0};
                ::poll(&p, 1, 10);
            }
        }
    });
    const bool whole = runUntil([&] { return sink.received.size() >= sent.size(); }, 20 * kTestReadPauseMs);
    stop = true;
    writer.join();
    ASSERT_TRUE(whole) << sink.received.size() << " of " << sent.size();
    EXPECT_TRUE(sink.received == sent) << "in order, nothing lost";
}

TEST_F(SerialAdapterTest, HangUpDuringARestIsReportedOnceAndKeepsWhatWasRead) {
    port.setReadPauseMs(kTestReadPauseMs);
    ASSERT_TRUE(openPort());
    for (const std::string piece : {"FIRST ", "LINE\r\n"}) {
        const std::string expected = sink.received + piece;
        pty.send(piece);
        ASSERT_TRUE(runUntil([&] { return sink.received == expected; }, 2000));
        runFor(50);
    }
    // Input came slowly twice: the read notification now rests; the hang-up is found when it ends (the hang-up's
    // own reason), not left to the once-a-second check.
    ASSERT_TRUE(port.resting());
    pty.closeMaster();
    ASSERT_TRUE(runUntil([&] { return !sink.losses.empty(); }, 3000));
    EXPECT_EQ(sink.losses[0].rfind("the device hung up or was removed (", 0), 0U) << sink.losses[0];
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(sink.received, "FIRST LINE\r\n");
    RunQueuedCalls();
    EXPECT_EQ(sink.losses.size(), 1U);
}

TEST_F(SerialAdapterTest, DriverErrorCountsRaiseTheirEvents) {
    QtSerialPort::ErrorCounts counts;
    int asked = 0;
    port.setErrorCountSource([&](int) {
        ++asked;
        return std::optional<QtSerialPort::ErrorCounts>(counts);
    });
    ASSERT_TRUE(openPort());
    // After a read.
    counts.frame = 2;
    counts.parity = 1;
    pty.send("x");
    ASSERT_TRUE(runUntil([&] { return sink.count(kCommErRxParity) == 1; }, 2000));
    EXPECT_EQ(sink.count(kCommErFrame), 1);
    EXPECT_EQ(sink.count(kCommErOverrun), 0);
    // On the one-second tick, without data.
    counts.overrun = 7;
    counts.bufOverrun = 1;
    ASSERT_TRUE(runUntil([&] { return sink.count(kCommErRxOver) == 1; }, 2500));
    EXPECT_EQ(sink.count(kCommErOverrun), 1);
    EXPECT_EQ(sink.count(kCommErFrame), 1) << "unchanged counts raise nothing";
    // A device that cannot count is not asked again: neither on the next checks nor after a read.
    port.setErrorCountSource([&](int) {
        ++asked;
        return std::optional<QtSerialPort::ErrorCounts>();
    });
    int checks = 0;
    QObject::connect(&port, &QtSerialPort::deviceChecked, [&] { ++checks; });
    ASSERT_TRUE(runUntil([&] { return checks == 1; }, 2500));
    const int askedThen = asked;
    pty.send("y");
    ASSERT_TRUE(runUntil([&] { return checks == 2 && sink.received == "xy"; }, 2500));
    EXPECT_EQ(asked, askedThen);
}

TEST_F(SerialAdapterTest, PtyHasNoCountersAndRaisesNoErrors) {
    ASSERT_TRUE(openPort());
    int checks = 0;
    QObject::connect(&port, &QtSerialPort::deviceChecked, [&] { ++checks; });
    pty.send("abc");
    ASSERT_TRUE(runUntil([&] { return sink.received == "abc" && checks >= 1; }, 2500));
    EXPECT_TRUE(sink.errors.empty());
}

}  // namespace
}  // namespace q7400
