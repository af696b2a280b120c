/*
 * Turns the command-line words into an Options record and checks them as a whole. ParseOptions
 * walks the arguments once, taking each option's value from the following word through small
 * helpers that also set the error text. Checks that depend on more than one option run only after
 * the loop, so options may come in any order: one traffic kind, a mode valid for the chosen PROM,
 * and the fault rates. ResolveMode maps a mode name or index through the parameter tables of a
 * PROM version, and UsageText holds the help text.
 */
#include "Options.h"

#include <cstdlib>

namespace q7400::sim {

namespace {

// True only if the whole text was read as a number, so an empty string or trailing characters such
// as "2s" fail. Even then, value still holds what strtod made of the start.
bool ParseNumber(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end != nullptr && *end == '\0';
}

// The same test for a base-10 whole number, so "12x" and "1.5" are refused.
bool ParseInteger(const std::string& text, long long& value) {
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && end != nullptr && *end == '\0';
}

}  // namespace

// The tables are built for this PROM version, so the same name can be valid under one version and
// not another.
int ResolveMode(const std::string& mode, Prom prom) {
    ParameterTables tables;
    BuildParameterTables(tables, static_cast<int>(prom));
    long long index = 0;
    // Text that reads as a number is taken as an index and never falls through to the name search:
    // "99" beyond ModeMax gives -1.
    if (ParseInteger(mode, index)) {
        return index >= 0 && index <= tables.ModeMax ? static_cast<int>(index) : -1;
    }
    for (int k = 0; k <= tables.ModeMax; ++k) {
        std::string name = tables.ModeNames[static_cast<std::size_t>(k)];
        // Table names may be padded with trailing spaces, so they are stripped and "BAUDOT"
        // matches a stored "BAUDOT  ". The comparison itself is exact and case-sensitive.
        while (!name.empty() && name.back() == ' ') {
            name.pop_back();
        }
        if (name == mode) {
            return k;
        }
    }
    return -1;
}

std::string UsageText() {
    return "Usage: q7400-sim [options]\n"
           "Simulates a Q7400 decoder on a pseudo-terminal published as a COM port (or on a given device).\n"
           "\n"
           "Line:\n"
           "  --port-name COMn        publish the pseudo-terminal as this port (default COM1)\n"
           "  --device PATH           serve this device instead of a pseudo-terminal\n"
           "  --print-device          print the device path on stdout first thing\n"
           "  --ready-file FILE       write the device path to FILE once serving\n"
           "  --baud N                line speed 50..115200, 10 bits per character (default 1200)\n"
           "  --flood                 send as fast as the line takes\n"
           "Decoder:\n"
           "  --prom 5|7|7.5          PROM version (default 5)\n"
           "  --mode NAME|INDEX       starting mode (default BAUDOT)\n"
           "  --auto-status SECONDS   send automatic status frames (SOH) this often\n"
           "Traffic:\n"
           "  --text FILE             send the lines of a text file\n"
           "  --replay FILE           replay a raw capture byte for byte\n"
           "  --navtex                NAVTEX broadcasts: stations, repeats, 00 messages, SAR, WMO bulletins\n"
           "                          with corrections, characters garbled into error marks at --fault-rate\n"
           "  --no-traffic            send nothing but status frames\n"
           "  --loop                  repeat the file\n"
           "  --count N               stop the traffic after N messages / lines / bytes\n"
           "  --gap SECONDS           silence after each message (default 2)\n"
           "  --duration SECONDS      exit after this long\n"
           "  --exit-at-end           exit once the traffic is finished\n"
           "  --seed N                random seed (default 1)\n"
           "Faults:\n"
           "  --faults LIST           nul,ctrl,high,lose-answer,truncate-answer,wrong-version,stray-prn,noise\n"
           "                          each optionally NAME=RATE\n"
           "  --fault-rate P          rate of the faults listed without one (default 0.01)\n"
           "  --fault-limit N         each fault happens at most N times\n"
           "Diagnostics:\n"
           "  --rx-log FILE           log every received byte with its time in seconds (ms precision)\n"
           "  --verbose               describe what happens on stderr\n"
           "  --help                  show this text\n";
}

// Later options overwrite earlier ones of the same kind. On failure, o keeps whatever was set
// before the bad option, so it is meant to be used only when true is returned.
bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
    std::string faultList;
    double faultRate = 0.01;
    bool sawText = false;
    bool sawReplay = false;
    bool sawNone = false;
    bool sawNavtex = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the word after the option and advances i past it, so the loop never reads that
        // word as an option. At the end of the list it fails with "<option> needs a value".
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        auto number = [&](double& out, double lo, double hi) {
            std::string text;
            if (!value(text)) {
                return false;
            }
            // The range test is written negated so that a NaN, which fails every comparison, is
            // refused as out of range.
            if (!ParseNumber(text, out) || !(out >= lo && out <= hi)) {
                error =
                    a + ": \"" + text + "\" is not a number from " + std::to_string(lo) + " to " + std::to_string(hi);
                return false;
            }
            return true;
        };
        // Like number, but for whole numbers with inclusive bounds.
        auto integer = [&](long long& out, long long lo, long long hi) {
            std::string text;
            if (!value(text)) {
                return false;
            }
            if (!ParseInteger(text, out) || out < lo || out > hi) {
                error = a + ": \"" + text + "\" is not a whole number from " + std::to_string(lo) + " to " +
                        std::to_string(hi);
                return false;
            }
            return true;
        };
        long long n = 0;
        double d = 0;
        std::string s;
        // Help only sets a flag and parsing goes on, so a later bad option still returns false.
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--prom") {
            if (!value(s)) {
                return false;
            }
            if (s == "5") {
                o.prom = Prom::V5;
            } else if (s == "7") {
                o.prom = Prom::V7;
            } else if (s == "7.5") {
                o.prom = Prom::V75;
            } else {
                error = "--prom takes 5, 7 or 7.5";
                return false;
            }
        } else if (a == "--mode") {
            if (!value(o.mode)) {
                return false;
            }
        } else if (a == "--port-name") {
            if (!value(o.portName)) {
                return false;
            }
            long long number = 0;
            // The name must be "COM" followed by a whole number of at least 1: "COM3" passes,
            // while "COM", "COM0" and "com3" fail.
            if (o.portName.rfind("COM", 0) != 0 || !ParseInteger(o.portName.substr(3), number) || number < 1) {
                error = "--port-name takes COM followed by a number from 1, e.g. COM3";
                return false;
            }
        } else if (a == "--device") {
            if (!value(o.device)) {
                return false;
            }
        } else if (a == "--print-device") {
            o.printDevice = true;
        } else if (a == "--ready-file") {
            if (!value(o.readyFile)) {
                return false;
            }
        } else if (a == "--auto-status") {
            if (!number(d, 0.1, 3600)) {
                return false;
            }
            o.autoStatus = d;
        } else if (a == "--text") {
            if (!value(o.trafficFile)) {
                return false;
            }
            o.traffic = TrafficKind::Text;
            sawText = true;
        } else if (a == "--replay") {
            if (!value(o.trafficFile)) {
                return false;
            }
            o.traffic = TrafficKind::Replay;
            sawReplay = true;
        } else if (a == "--navtex") {
            o.traffic = TrafficKind::Navtex;
            sawNavtex = true;
        } else if (a == "--no-traffic") {
            o.traffic = TrafficKind::None;
            sawNone = true;
        } else if (a == "--baud") {
            if (!integer(n, 50, 115200)) {
                return false;
            }
            o.baud = static_cast<long>(n);
        } else if (a == "--flood") {
            o.flood = true;
        } else if (a == "--loop") {
            o.loop = true;
        } else if (a == "--count") {
            if (!integer(n, 1, 1000000000)) {
                return false;
            }
            o.count = static_cast<long>(n);
        } else if (a == "--duration") {
            if (!number(d, 0.001, 1e7)) {
                return false;
            }
            o.duration = d;
        } else if (a == "--gap") {
            if (!number(d, 0, 3600)) {
                return false;
            }
            o.gap = d;
        } else if (a == "--exit-at-end") {
            o.exitAtEnd = true;
        } else if (a == "--seed") {
            // The upper bound is the largest signed 64-bit value, so the cast to unsigned keeps
            // the value unchanged.
            if (!integer(n, 0, 0x7fffffffffffffffLL)) {
                return false;
            }
            o.seed = static_cast<std::uint64_t>(n);
        } else if (a == "--faults") {
            if (!value(faultList)) {
                return false;
            }
        } else if (a == "--fault-limit") {
            if (!integer(n, 1, 1000000000)) {
                return false;
            }
            o.faults.limit = static_cast<long>(n);
        } else if (a == "--fault-rate") {
            if (!number(d, 0, 1)) {
                return false;
            }
            faultRate = d;
        } else if (a == "--rx-log") {
            if (!value(o.rxLog)) {
                return false;
            }
        } else if (a == "--verbose" || a == "-v") {
            o.verbose = true;
        } else {
            error = "unknown option \"" + a + "\" (see --help)";
            return false;
        }
    }
    // This counts distinct traffic options, not occurrences. "--text a --text b" is allowed and
    // keeps b, while "--text a --navtex" is refused. With none given, o.traffic keeps its default
    // Builtin.
    if (static_cast<int>(sawText) + static_cast<int>(sawReplay) + static_cast<int>(sawNone) +
            static_cast<int>(sawNavtex) >
        1) {
        error = "choose one of --text, --replay, --navtex and --no-traffic";
        return false;
    }
    // Checked after the loop because --prom may follow --mode; the default "BAUDOT" is checked
    // too.
    if (ResolveMode(o.mode, o.prom) < 0) {
        error = "--mode: \"" + o.mode + "\" is no mode of PROM version " + std::string(PromText(o.prom));
        return false;
    }
    // --fault-rate serves twice: as the NAVTEX garble rate and as the rate for faults listed
    // without "=RATE". The list is parsed last, so the rate applies whatever order --faults and
    // --fault-rate came in.
    o.garbleRate = faultRate;
    return ParseFaults(faultList, faultRate, o.faults, error);
}

}  // namespace q7400::sim
