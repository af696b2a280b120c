// The serial line on a pseudo-terminal. After the far end hangs up: how long the port adapter takes to report the
// loss (it takes the first read error rather than waiting for its once-a-second check, also when its reading
// rests), how much CPU the process uses in the second after the report, and how much the decoder simulator uses
// while it waits for the next opening; a loop that spins on a hung-up line would use most of a processor. While
// the line runs: how soon a character is handed on after a quiet spell (a typed key's echo) and while input
// trickles (at most the reading's rest). Figures only, to be read on a quiet machine: the unit tests check that
// the loss is reported once, that nothing is lost and when reading rests.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "core/link/PortDevices.h"
#include "gui/devices/QtSerialPort.h"

namespace {

using namespace q7400;
using Clock = std::chrono::steady_clock;

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "bench_link";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
    App();
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && Clock::now() < end) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

double CpuSecondsOfThisProcess() {
    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
}

double CpuSecondsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) {
            ticks += std::stol(field);
        }
    }
    return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Notes what the port hands on, as the link takes it.
class Sink final : public SerialEvents {
public:
    int losses = 0;
    std::size_t received = 0;
    void bytesReceived(std::string_view bytes) override { received += bytes.size(); }
    void lineError(int) override {}
    void portLost(std::string_view) override { ++losses; }
};

// A pseudo-terminal whose far end the benchmark holds, and the port adapter on it.
struct Line {
    int master = -1;
    QtSerialPort port;
    Sink sink;
    std::string error;

    explicit Line(int readPauseMs = QtSerialPort::kDefaultReadPauseMs) {
        int slave = -1;
        char name[256];
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
            error = "no pseudo-terminal";
            return;
        }
        ::close(slave);
        port.setEvents(&sink);
        port.setDeviceOverride(name);
        port.setReadPauseMs(readPauseMs);
        port.setSettings("4800,n,8,1", error);
        if (!port.open(error) && error.empty()) {
            error = "the port did not open";
        }
    }
    ~Line() {
        if (master >= 0) {
            ::close(master);
        }
    }
    bool ok() const { return master >= 0 && port.isOpen(); }
    void send(const char* bytes) const {
        if (::write(master, bytes, std::strlen(bytes)) < 0) {
            std::perror("write");
        }
    }
    // Milliseconds from sending bytes until the port has handed them on.
    double deliveryMs(const char* bytes) {
        const std::size_t expected = sink.received + std::strlen(bytes);
        const auto sent = Clock::now();
        send(bytes);
        RunUntil([&] { return sink.received >= expected; }, 3000);
        return std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
    }
    void hangUp() {
        ::close(master);
        master = -1;
    }
};

std::string TempFolder() {
    char dir[] = "/tmp/bench_link.XXXXXX";
    return ::mkdtemp(dir) != nullptr ? std::string(dir) : std::string();
}

// Argument 0: the line idle when it hangs up; 1: reading rests (half a second) after a trickle of input.
void BM_AdapterHangUp(benchmark::State& state) {
    App();
    const std::string locks = TempFolder();
    SetLockFolders(locks, locks);
    const bool resting = state.range(0) == 1;
    double reportMs = 0;
    double cpuMs = 0;
    for (auto _ : state) {
        Line line(resting ? 500 : QtSerialPort::kDefaultReadPauseMs);
        if (!line.ok()) {
            state.SkipWithError(line.error.c_str());
            break;
        }
        RunUntil([] { return false; }, 100);
        if (resting) {
            line.deliveryMs("A");
            RunUntil([] { return false; }, 50);
            line.deliveryMs("B");
            if (!line.port.resting()) {
                state.SkipWithError("reading does not rest");
                break;
            }
        }
        const double cpuBefore = CpuSecondsOfThisProcess();
        const auto hungUp = Clock::now();
        line.hangUp();
        if (!RunUntil([&] { return line.sink.losses > 0; }, 3000)) {
            state.SkipWithError("the hang-up was not reported");
            break;
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - hungUp).count();
        state.SetIterationTime(ms / 1000);
        reportMs += ms;
        RunUntil([] { return false; }, 1000);
        cpuMs += (CpuSecondsOfThisProcess() - cpuBefore) * 1000;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["report_ms"] = n > 0 ? reportMs / n : 0;
    state.counters["cpu_ms_in_the_second_after"] = n > 0 ? cpuMs / n : 0;
    SetLockFolders("/run/lock", "/var/lock");
    std::filesystem::remove_all(locks);
}
BENCHMARK(BM_AdapterHangUp)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// With the reading's usual rest: a character after a quiet spell, and the second of two characters 50 ms apart
// (input trickles: the port rests after it, so the one after that waits up to the rest).
void BM_AdapterDelivery(benchmark::State& state) {
    App();
    const std::string locks = TempFolder();
    SetLockFolders(locks, locks);
    double afterQuietMs = 0;
    double trickleMs = 0;
    for (auto _ : state) {
        Line line;
        if (!line.ok()) {
            state.SkipWithError(line.error.c_str());
            break;
        }
        RunUntil([] { return false; }, 200);
        const double quiet = line.deliveryMs("K");
        RunUntil([] { return false; }, 50);
        line.deliveryMs("L");
        const double trickle = line.deliveryMs("M");
        state.SetIterationTime((quiet + trickle) / 1000);
        afterQuietMs += quiet;
        trickleMs += trickle;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["after_quiet_ms"] = n > 0 ? afterQuietMs / n : 0;
    state.counters["while_trickling_ms"] = n > 0 ? trickleMs / n : 0;
    SetLockFolders("/run/lock", "/var/lock");
    std::filesystem::remove_all(locks);
}
BENCHMARK(BM_AdapterDelivery)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The simulator serving a pseudo-terminal of the benchmark's own, after the benchmark closes its end.
void BM_SimulatorIdleAfterHangUp(benchmark::State& state) {
    double cpuMs = 0;
    for (auto _ : state) {
        int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
            state.SkipWithError("no pseudo-terminal");
            break;
        }
        const std::string slave = ::ptsname(master);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl(Q7400_SIM_EXE, Q7400_SIM_EXE, "--device", slave.c_str(), "--no-traffic", "--baud", "115200",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::usleep(300000);  // serving
        ::close(master);
        ::usleep(200000);  // the hang-up seen
        const double before = CpuSecondsOf(pid);
        const auto start = Clock::now();
        ::usleep(500000);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        cpuMs += (CpuSecondsOf(pid) - before) * 1000;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cpu_ms_per_half_second"] = n > 0 ? cpuMs / n : 0;
}
BENCHMARK(BM_SimulatorIdleAfterHangUp)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
