// The simulator's command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DecoderModel.h"
#include "Faults.h"

namespace q7400::sim {

enum class TrafficKind { Builtin, Text, Replay, Navtex, None };

struct Options {
    Prom prom = Prom::V5;
    std::string mode = "BAUDOT";  // a mode name or index
    std::string portName = "COM1";
    std::string device;  // serve this device instead of a pseudo-terminal
    bool printDevice = false;
    std::string readyFile;
    double autoStatus = 0;  // seconds between automatic status frames; 0 = answer "h" only
    TrafficKind traffic = TrafficKind::Builtin;
    std::string trafficFile;
    long baud = 1200;
    bool flood = false;
    bool loop = false;
    long count = 0;       // 0 = no limit
    double duration = 0;  // 0 = until stopped
    double gap = 2.0;     // seconds of silence after each message
    bool exitAtEnd = false;
    std::uint64_t seed = 1;
    FaultRates faults;
    double garbleRate = 0.01;  // --navtex: characters garbled into error marks (the --fault-rate)
    std::string rxLog;
    bool verbose = false;
    bool help = false;
};

// Parses argv; returns false with error set for a bad command line.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error);

// The usage text printed by --help.
std::string UsageText();

// The mode index for a name or number under the PROM version, or -1.
int ResolveMode(const std::string& mode, Prom prom);

}  // namespace q7400::sim
