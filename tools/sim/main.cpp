// q7400-sim: a Q7400 decoder simulator on a pseudo-terminal, for demos, practice, replays and tests.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "NavtexTraffic.h"
#include "Options.h"
#include "SimPort.h"
#include "Simulator.h"
#include "Traffic.h"

namespace {

// Set only by OnStopSignal. Run takes it by reference and ends once it is non-zero.
volatile std::sig_atomic_t gStop = 0;

extern "C" void OnStopSignal(int) {
    gStop = 1;
}

// Reads the whole file as binary, so a capture keeps its CR and control bytes unchanged. Returns
// false when the file can't be opened or the read goes bad.
bool ReadFile(const std::string& path, std::string& contents) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    contents = s.str();
    return !in.bad();
}

// Writes to a temporary name and then renames it over path, so a watcher sees the file only once
// it holds the device path and newline.
bool WriteReadyFile(const std::string& path, const std::string& device) {
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << device << '\n';
        if (!out) {
            return false;
        }
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace q7400::sim;
    Options options;
    std::string error;
    // Bad options exit with 2. Unreadable or unwritable files and port failures exit with 1.
    if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "q7400-sim: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }

    std::unique_ptr<TrafficSource> traffic;
    // Traffic files are read before any port is opened.
    if (options.traffic == TrafficKind::Text || options.traffic == TrafficKind::Replay) {
        std::string contents;
        if (!ReadFile(options.trafficFile, contents)) {
            std::fprintf(stderr, "q7400-sim: cannot read %s\n", options.trafficFile.c_str());
            return 1;
        }
        if (options.traffic == TrafficKind::Text) {
            traffic = std::make_unique<TextTraffic>(std::move(contents), options.loop, options.gap, options.count);
        } else {
            traffic = std::make_unique<ReplayTraffic>(std::move(contents), options.loop, options.gap, options.count);
        }
    }

    // The stop signals are blocked except while the loop waits, so that they end it cleanly.
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    // SIGPIPE is ignored, so a write to a closed line returns an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t blocked;
    sigset_t waitMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGHUP);
    // The old mask is saved into waitMask. Run waits with it, so the three stop signals, blocked
    // from here on, arrive only during the wait.
    sigprocmask(SIG_BLOCK, &blocked, &waitMask);

    std::unique_ptr<SimPort> port =
        options.device.empty() ? SimPort::OpenPty(error) : SimPort::OpenDevice(options.device, options.baud, error);
    if (!port) {
        std::fprintf(stderr, "q7400-sim: %s\n", error.c_str());
        return 1;
    }
    // The output is flushed at once, so a parent reading stdout gets the path before the loop
    // starts.
    if (options.printDevice) {
        std::printf("%s\n", port->devicePath().c_str());
        std::fflush(stdout);
    }
    if (port->isPty() && !port->Publish(options.portName, error)) {
        std::fprintf(stderr, "q7400-sim: %s\n", error.c_str());
        return 1;
    }

    std::FILE* rxLog = nullptr;
    if (!options.rxLog.empty()) {
        rxLog = std::fopen(options.rxLog.c_str(), "w");
        if (rxLog == nullptr) {
            std::fprintf(stderr, "q7400-sim: cannot write %s\n", options.rxLog.c_str());
            return 1;
        }
    }

    // sim is built without traffic for the builtin and NAVTEX kinds. The builtin generator's
    // callback refers to sim, so the generator can only be made once sim exists; sim then owns it.
    Simulator sim(options, *port, std::move(traffic), rxLog);
    if (options.traffic == TrafficKind::Builtin) {
        // The generator's flavour follows the decoder's current mode.
        sim.setTraffic(std::make_unique<BuiltinTraffic>(
            options.seed, [&sim]() { return sim.decoder().modeName(); }, options.gap, options.count));
    } else if (options.traffic == TrafficKind::Navtex) {
        sim.setTraffic(std::make_unique<NavtexTraffic>(options.seed, options.gap, options.count, options.garbleRate));
    }

    // The ready file is written last, after port, log and traffic are set up, so its appearance
    // means the port is ready for use.
    if (!options.readyFile.empty() && !WriteReadyFile(options.readyFile, port->devicePath())) {
        std::fprintf(stderr, "q7400-sim: cannot write %s\n", options.readyFile.c_str());
        return 1;
    }
    std::fprintf(stderr, "q7400-sim: PROM V%s decoder on %s%s%s\n", std::string(PromText(options.prom)).c_str(),
                 port->devicePath().c_str(), port->isPty() ? ", published as " : "",
                 port->isPty() ? port->linkPath().c_str() : "");

    int rc = sim.Run(gStop, &waitMask);
    // Closing the log flushes what it holds before the port is unpublished.
    if (rxLog != nullptr) {
        std::fclose(rxLog);
    }
    port->Unpublish();
    return rc;
}
