// q7400-sim as a program: started on a pseudo-terminal published in a private ports folder, driven from the
// slave side with plain POSIX calls, the way the terminal and the end-to-end tests use it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/Files.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using q7400::test::ReadFile;

constexpr std::size_t kBody = 159;

// Runs the simulator in its own temporary configuration folder and talks to it through the published port.
class SimProcess {
public:
    explicit SimProcess(const fs::path& dir) : dir_(dir) {}
    ~SimProcess() {
        CloseLine();
        Stop(SIGTERM);
    }

    fs::path portsFolder() const { return dir_ / "config" / "Tolvane Software" / "ports"; }
    fs::path rxLog() const { return dir_ / "rx.log"; }

    // Starts q7400-sim with the arguments and waits until it has written its ready file.
    void Start(std::vector<std::string> args) {
        const fs::path ready = dir_ / "ready";
        fs::remove(ready);
        args.insert(args.begin(), {Q7400_SIM_EXE, "--ready-file", ready.string()});
        const std::string config = (dir_ / "config").string();
        pid_ = ::fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            std::vector<char*> argv;
            for (std::string& a : args) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ASSERT_TRUE(WaitFor([&] { return fs::exists(ready); }, 10)) << "the simulator did not get ready";
        device_ = ReadFile(ready);
        while (!device_.empty() && device_.back() == '\n') {
            device_.pop_back();
        }
    }

    // Opens the published port as a terminal would: raw, no controlling terminal.
    void OpenLine(const std::string& port = "COM1") {
        fd_ = ::open((portsFolder() / port).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd_, 0) << "cannot open the published " << port;
        termios t{};
        ASSERT_EQ(::tcgetattr(fd_, &t), 0);
        ::cfmakeraw(&t);
        ASSERT_EQ(::tcsetattr(fd_, TCSANOW, &t), 0);
    }
    // Talks through a descriptor of the test's own (the far end of a device given with --device).
    void AdoptLine(int fd) { fd_ = fd; }
    void CloseLine() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    void Send(const std::string& bytes) {
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Reads into received() until done() holds or the time runs out.
    bool ReadUntil(const std::function<bool(const std::string&)>& done, double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done(received_)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) {
                return false;
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) > 0) {
                char buf[4096];
                ssize_t n = ::read(fd_, buf, sizeof buf);
                if (n > 0) {
                    received_.append(buf, static_cast<std::size_t>(n));
                }
            }
        }
        return true;
    }
    // Reads until the received text holds an answer frame after offset from: the prefix, "PRN=" and the
    // whole body and trailer; returns the position of "PRN=" or npos.
    std::size_t ReadFrame(std::size_t from, std::size_t trailer, double seconds = 5) {
        std::size_t prn = std::string::npos;
        ReadUntil(
            [&](const std::string& r) {
                prn = r.find("PRN=", from);
                return prn != std::string::npos && r.size() >= prn - 116 + 1 + kBody + trailer;
            },
            seconds);
        return prn;
    }
    std::string& received() { return received_; }

    const std::string& device() const { return device_; }

    // Sends a signal and waits for the exit; returns the exit status (-1 when it did not exit).
    int Stop(int sig) {
        if (pid_ <= 0) {
            return -1;
        }
        ::kill(pid_, sig);
        int status = 0;
        for (int i = 0; i < 500; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            ::usleep(10000);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return -1;
    }
    // Waits for the program to end by itself; returns its exit status or -1.
    int WaitExit(double seconds) {
        int status = 0;
        bool exited = WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, seconds);
        if (!exited) {
            return -1;
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    static bool WaitFor(const std::function<bool()>& cond, double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (!cond()) {
            if (Clock::now() > end) {
                return false;
            }
            ::usleep(5000);
        }
        return true;
    }

private:
    fs::path dir_;
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string device_;
    std::string received_;
};

class SimProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/q7400-simtest-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        sim_ = std::make_unique<SimProcess>(dir_);
    }
    void TearDown() override {
        sim_.reset();
        fs::remove_all(dir_);
    }
    fs::path dir_;
    std::unique_ptr<SimProcess> sim_;
};

// The mode name in a received body (trimmed), given the position of its "PRN=".
std::string ModeAt(const std::string& r, std::size_t prn) {
    std::string mod = r.substr(prn - 116 + 81, 10);
    while (!mod.empty() && mod.back() == ' ') {
        mod.pop_back();
    }
    return mod;
}

struct VersionCase {
    const char* prom;
    std::string prefix;
    std::size_t trailer;
    int modes;
};

void PrintTo(const VersionCase& v, std::ostream* os) {
    *os << "PROM V" << v.prom;
}

class SimVersionTest : public SimProcessTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(SimVersionTest, AnswersStatusRequestInItsEnvelopeAndStepsModesWithWrap) {
    const VersionCase& v = GetParam();
    sim_->Start({"--prom", v.prom, "--no-traffic", "--mode", "MORSE", "--baud", "115200"});
    sim_->OpenLine();
    sim_->Send("e");
    sim_->Send("h");
    std::size_t prn = sim_->ReadFrame(0, v.trailer);
    ASSERT_NE(prn, std::string::npos) << "no status frame; received: " << sim_->received();
    const std::string& r = sim_->received();
    // Nothing but the frame: the prefix starts the answer, the trailer ends it.
    ASSERT_EQ(prn, v.prefix.size() + 115);
    EXPECT_EQ(r.substr(0, v.prefix.size()), v.prefix);
    EXPECT_EQ(r.size(), v.prefix.size() + kBody + v.trailer);
    const std::string body = r.substr(v.prefix.size(), kBody);
    EXPECT_TRUE(body[5] == ' ' || body[5] == 'I');
    EXPECT_EQ(body.find('/', 115), 149u);
    EXPECT_EQ(body.find(':', 149), 155u);
    EXPECT_EQ(body.substr(58, 7), "MK=2125");
    EXPECT_EQ(body.substr(138, 7), "SP=1955");
    EXPECT_EQ(ModeAt(r, prn), "MORSE");

    // One "A": the next frame shows the next mode. Then all the way round: back to the first mode.
    sim_->Send("Ah");
    std::size_t from = r.size();
    prn = sim_->ReadFrame(from, v.trailer);
    ASSERT_NE(prn, std::string::npos);
    EXPECT_EQ(ModeAt(r, prn), "BAUDOT");
    sim_->Send(std::string(static_cast<std::size_t>(v.modes - 1), 'A') + "h");
    from = r.size();
    prn = sim_->ReadFrame(from, v.trailer);
    ASSERT_NE(prn, std::string::npos);
    EXPECT_EQ(ModeAt(r, prn), "MORSE") << "after " << v.modes << " steps the mode cycle is back at its start";
}

INSTANTIATE_TEST_SUITE_P(Proms, SimVersionTest,
                         ::testing::Values(VersionCase{"5", "\r\n\r\n\r\n", 10, 24},
                                           VersionCase{"7", "\r\n\r\n", 5, 26}, VersionCase{"7.5", "\r\n\r\n", 5, 26}),
                         [](const auto& info) {
                             return std::string("V") + (info.index == 2 ? "75" : info.param.prom);
                         });

TEST_F(SimProcessTest, ValueCommandsSetMarkShiftSpeedAndTheRxLogRecordsEachByteWithItsTime) {
    sim_->Start({"--prom", "7", "--no-traffic", "--baud", "115200", "--rx-log", sim_->rxLog().string()});
    sim_->OpenLine();
    sim_->Send("a1750");
    // The pause counts from the moment the first five bytes are in the log, so that the simulator stamped them
    // before it began, however late it read them: their stamps and that of "c" are then 100 ms apart at least.
    ASSERT_TRUE(SimProcess::WaitFor(
        [&] {
            const std::string log = ReadFile(sim_->rxLog());
            return std::count(log.begin(), log.end(), '\n') >= 5;
        },
        5));
    ::usleep(100000);
    sim_->Send("c0850d0075h");
    std::size_t prn = sim_->ReadFrame(0, 5);
    ASSERT_NE(prn, std::string::npos);
    const std::string body = sim_->received().substr(prn - 115, kBody);
    EXPECT_EQ(body.substr(58, 7), "MK=1750");
    EXPECT_EQ(body.substr(96, 5), "  850");
    EXPECT_EQ(body.substr(90, 4), "  75");
    EXPECT_EQ(body.substr(138, 7), "SP= 900");
    sim_->Send("a2125h");
    prn = sim_->ReadFrame(prn + 1, 5);
    ASSERT_NE(prn, std::string::npos);
    EXPECT_EQ(sim_->received().substr(prn - 115 + 58, 7), "MK=2125");

    // One line per byte: "seconds.milliseconds byte", in order, times never going back, and the pause
    // between the two writes showing between "0" and "c".
    std::vector<std::pair<double, std::string>> lines;
    ASSERT_TRUE(SimProcess::WaitFor(
        [&] {
            lines.clear();
            std::istringstream in(ReadFile(sim_->rxLog()));
            double t = 0;
            std::string b;
            while (in >> t >> b) {
                lines.emplace_back(t, b);
            }
            return lines.size() >= 22;
        },
        5));
    const std::string expected = "a1750c0850d0075ha2125h";
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].second, std::string(1, expected[i])) << i;
        if (i > 0) {
            EXPECT_GE(lines[i].first, lines[i - 1].first);
        }
    }
    EXPECT_GE(lines[5].first - lines[4].first, 0.0985) << "the 100 ms pause between the writes (stamps in ms)";
}

TEST_F(SimProcessTest, AutomaticStatusFramesStartWithSohAndFollowAChange) {
    sim_->Start({"--prom", "7.5", "--no-traffic", "--auto-status", "0.3", "--baud", "115200"});
    sim_->OpenLine();
    auto frames = [](const std::string& r) {
        std::vector<std::size_t> at;
        for (std::size_t p = r.find('\x01'); p != std::string::npos; p = r.find('\x01', p + 1)) {
            at.push_back(p);
        }
        return at;
    };
    ASSERT_TRUE(sim_->ReadUntil(
        [&](const std::string& r) { return frames(r).size() >= 2 && r.size() >= frames(r)[1] + 1 + kBody + 2; }, 5));
    const std::string& r = sim_->received();
    const auto at = frames(r);
    EXPECT_EQ(at[0], 0u);
    EXPECT_EQ(at[1], 1 + kBody + 2) << "each frame is SOH, the body and two characters";
    EXPECT_EQ(r.substr(at[0] + 116, 4), "PRN=");
    EXPECT_EQ(r.substr(at[1] + 116, 4), "PRN=");
}

TEST_F(SimProcessTest, LostAnswerSendsNothingWhileAutomaticFramesStillCome) {
    sim_->Start(
        {"--prom", "7", "--no-traffic", "--auto-status", "0.5", "--faults", "lose-answer=1", "--baud", "115200"});
    sim_->OpenLine();
    sim_->Send("h");
    ASSERT_TRUE(sim_->ReadUntil([](const std::string& r) { return r.size() >= 1 + kBody + 2; }, 5));
    EXPECT_EQ(sim_->received()[0], '\x01') << "the first thing on the line is the automatic frame, not an answer";
}

TEST_F(SimProcessTest, FaultLimitLosesOnlyTheFirstAnswer) {
    sim_->Start({"--prom", "7", "--no-traffic", "--faults", "lose-answer=1", "--fault-limit", "1", "--mode", "BAUDOT",
                 "--baud", "115200"});
    sim_->OpenLine();
    sim_->Send("h");  // lost
    sim_->Send("A");
    sim_->Send("h");  // answered
    const std::size_t prn = sim_->ReadFrame(0, 5);
    ASSERT_NE(prn, std::string::npos);
    EXPECT_EQ(prn, 4 + 115u) << "the answer to the second request is the first thing on the line";
    EXPECT_EQ(ModeAt(sim_->received(), prn), "ASCII");
}

TEST_F(SimProcessTest, WrongVersionAndTruncatedAnswers) {
    sim_->Start({"--prom", "5", "--no-traffic", "--faults", "wrong-version=1", "--baud", "115200"});
    sim_->OpenLine();
    sim_->Send("h");
    std::size_t prn = sim_->ReadFrame(0, 5);
    ASSERT_NE(prn, std::string::npos);
    EXPECT_EQ(sim_->received(), sim_->received().substr(0, 4 + kBody + 5));
    EXPECT_EQ(prn, 4 + 115u) << "a V5 decoder answering in the V7 envelope";
    sim_->Stop(SIGTERM);
    sim_->CloseLine();

    SimProcess cut(dir_ / "cut");
    fs::create_directories(dir_ / "cut");
    cut.Start(
        {"--prom", "7", "--no-traffic", "--faults", "truncate-answer=1", "--auto-status", "1", "--baud", "115200"});
    cut.OpenLine();
    cut.Send("h");
    // The cut answer comes first; the next automatic frame (its SOH) shows where the answer ended.
    ASSERT_TRUE(cut.ReadUntil([](const std::string& r) { return r.find('\x01') != std::string::npos; }, 5));
    const std::size_t soh = cut.received().find('\x01');
    EXPECT_GT(soh, 0u);
    EXPECT_LT(soh, 4 + kBody + 5) << "the answer was cut short";
    EXPECT_EQ(cut.received().substr(0, std::min<std::size_t>(soh, 4)),
              std::string("\r\n\r\n").substr(0, std::min<std::size_t>(soh, 4)));
}

TEST_F(SimProcessTest, TrafficFaultsAndReplayByteForByte) {
    const fs::path text = dir_ / "line.txt";
    std::ofstream(text) << "CQ DE TEST\n";
    struct Case {
        const char* faults;
        std::function<void(const std::string&)> check;
    };
    const Case cases[] = {
        {"nul=1",
         [](const std::string& r) { EXPECT_EQ(r, std::string("\0C\0Q\0 \0D\0E\0 \0T\0E\0S\0T\0\r\0\n", 24)); }},
        {"high=1",
         [](const std::string& r) {
             ASSERT_EQ(r.size(), 24u);
             for (std::size_t i = 0; i < r.size(); i += 2) {
                 EXPECT_GE(static_cast<unsigned char>(r[i]), 128);
             }
         }},
        {"ctrl=1",
         [](const std::string& r) {
             ASSERT_EQ(r.size(), 24u);
             for (std::size_t i = 0; i < r.size(); i += 2) {
                 EXPECT_LT(static_cast<unsigned char>(r[i]), 32);
                 EXPECT_NE(r[i], '\x01');
             }
         }},
        {"stray-prn=1", [](const std::string& r) { EXPECT_NE(r.find("PRN="), std::string::npos) << r; }},
        {"noise=1",
         [](const std::string& r) {
             ASSERT_EQ(r.size(), 12u);
             EXPECT_NE(r.substr(0, 10), "CQ DE TEST");
             EXPECT_EQ(r.substr(10), "\r\n");
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        const fs::path sub = dir_ / std::to_string(n++);
        fs::create_directories(sub);
        SimProcess sim(sub);
        sim.Start({"--text", text.string(), "--faults", c.faults, "--flood", "--gap", "0", "--count", "1"});
        sim.OpenLine();
        sim.ReadUntil([](const std::string& r) { return r.find('\n') != std::string::npos; }, 5);
        c.check(sim.received());
    }

    // A capture holding every byte value, NUL and SOH included, comes back unchanged.
    std::string raw;
    for (int i = 0; i < 256; ++i) {
        raw += static_cast<char>(i);
    }
    const fs::path capture = dir_ / "capture.bin";
    std::ofstream(capture, std::ios::binary) << raw;
    SimProcess replay(dir_ / "replay");
    fs::create_directories(dir_ / "replay");
    replay.Start({"--replay", capture.string(), "--baud", "115200", "--exit-at-end"});
    replay.OpenLine();
    replay.ReadUntil([&](const std::string& r) { return r.size() >= raw.size(); }, 5);
    EXPECT_EQ(replay.received(), raw);
    EXPECT_EQ(replay.WaitExit(5), 0) << "--exit-at-end ends the program once the capture is sent";
}

TEST_F(SimProcessTest, BuiltinTrafficFollowsTheModeStepsFromTheTerminal) {
    sim_->Start({"--baud", "115200", "--gap", "0", "--seed", "5"});
    sim_->OpenLine();
    ASSERT_TRUE(sim_->ReadUntil([](const std::string& r) { return r.find("NNNN") != std::string::npos; }, 5));
    EXPECT_NE(sim_->received().find("ZCZC"), std::string::npos);
    EXPECT_EQ(sim_->received().find("VVV"), std::string::npos);
    // 23 steps from BAUDOT (1) round the V5 cycle of 24 reach MORSE (0); the next messages are Morse-like.
    sim_->Send(std::string(23, 'A'));
    const std::size_t from = sim_->received().size();
    EXPECT_TRUE(sim_->ReadUntil(
        [from](const std::string& r) {
            return r.find("VVV", from) != std::string::npos || r.find("CQ CQ CQ", from) != std::string::npos ||
                   r.find(" QTC ", from) != std::string::npos;
        },
        5));
}

TEST_F(SimProcessTest, TrafficIsPacedAtTheLineSpeed) {
    const fs::path text = dir_ / "lines.txt";
    std::ofstream(text) << std::string(48, 'R') << "\n";  // 50 characters with CR LF
    sim_->Start({"--text", text.string(), "--baud", "1000", "--count", "1"});
    sim_->OpenLine();
    const auto start = Clock::now();
    ASSERT_TRUE(sim_->ReadUntil([](const std::string& r) { return r.size() >= 50; }, 5));
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    // 50 characters of 10 bits at 1000 bit/s take 0.5 s at the least (a lower bound cannot flake).
    EXPECT_GE(took, 0.45);
}

TEST_F(SimProcessTest, PublishedLinkAppearsAndGoesOnSignalsAndAClosedLineIsServedAgain) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        sim_->Start({"--no-traffic", "--port-name", "COM3", "--baud", "115200"});
        const fs::path link = sim_->portsFolder() / "COM3";
        ASSERT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link).string(), sim_->device());
        EXPECT_EQ(sim_->device().rfind("/dev/pts/", 0), 0u);

        // The terminal side closes and opens again: the simulator keeps answering.
        for (int round = 0; round < 2; ++round) {
            sim_->received().clear();
            sim_->OpenLine("COM3");
            sim_->Send("h");
            EXPECT_NE(sim_->ReadFrame(0, 10), std::string::npos) << "round " << round;
            sim_->CloseLine();
            ::usleep(150000);  // lets the simulator see the hang-up before the next opening
        }
        EXPECT_EQ(sim_->Stop(sig), 0);
        EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "the link is removed on exit";
    }
}

TEST_F(SimProcessTest, LiveLinkIsKeptAndStaleLinkIsReplaced) {
    const fs::path ports = sim_->portsFolder();
    fs::create_directories(ports);
    fs::create_symlink("/dev/null", ports / "COM2");    // leads to a device: in use
    fs::create_symlink(dir_ / "gone", ports / "COM5");  // leads nowhere: stale
    const std::string cmd =
        std::string(Q7400_SIM_EXE) + " --no-traffic --port-name COM2 --duration 2 2>" + (dir_ / "err").string();
    const std::string env = "XDG_CONFIG_HOME=" + (dir_ / "config").string() + " ";
    const int rc = std::system((env + cmd).c_str());
    EXPECT_EQ(WEXITSTATUS(rc), 1);
    EXPECT_NE(ReadFile(dir_ / "err").find("COM2 is already published"), std::string::npos);
    EXPECT_EQ(fs::read_symlink(ports / "COM2"), "/dev/null");

    sim_->Start({"--no-traffic", "--port-name", "COM5"});
    EXPECT_EQ(fs::read_symlink(ports / "COM5").string(), sim_->device());

    // --print-device puts the device path on the first line of stdout.
    const std::string print = env + Q7400_SIM_EXE + " --no-traffic --port-name COM6 --duration 0.2 --print-device >" +
                              (dir_ / "out").string() + " 2>/dev/null";
    ASSERT_EQ(std::system(print.c_str()), 0);
    const std::string out = ReadFile(dir_ / "out");
    EXPECT_EQ(out.rfind("/dev/pts/", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
}

TEST_F(SimProcessTest, ServesAGivenDevice) {
    // The test holds the master of a pty of its own; the simulator serves the slave as a device.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);  // not inherited by the simulator
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    sim_->Start({"--device", slave, "--prom", "7", "--no-traffic", "--baud", "115200"});
    EXPECT_EQ(sim_->device(), slave);
    EXPECT_FALSE(fs::exists(sim_->portsFolder())) << "nothing is published for a given device";
    sim_->AdoptLine(master);
    sim_->Send("Ah");
    const std::size_t prn = sim_->ReadFrame(0, 5);
    ASSERT_NE(prn, std::string::npos);
    EXPECT_EQ(prn, 4 + 115u);
    EXPECT_EQ(ModeAt(sim_->received(), prn), "ASCII");

    // The far end goes away: the simulator stays and still ends cleanly on a signal. (The CPU it uses while
    // it waits is a figure of bench_link.)
    sim_->CloseLine();
    ::usleep(200000);
    EXPECT_EQ(sim_->Stop(SIGTERM), 0);
}

}  // namespace
