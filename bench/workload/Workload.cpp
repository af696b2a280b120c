#include "Workload.h"

#include <array>
#include <ctime>
#include <stdexcept>
#include <string_view>

#include "DecoderModel.h"

namespace q7400::bench {

namespace {

// splitmix64: small, with a fixed output for a seed on every platform and compiler.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 .. n-1 (n > 0)
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    int between(int lo, int hi) { return lo + static_cast<int>(below(static_cast<std::size_t>(hi - lo + 1))); }
    bool perMille(int p) { return static_cast<int>(below(1000)) < p; }
    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& from) {
        return from[below(N)];
    }

private:
    std::uint64_t state_;
};

// Text built with <<, whose operands are evaluated left to right. The generator is drawn from in the order the
// text is written: with +, or with two draws as arguments of one call, the order of the draws would be left to
// the compiler, and the same seed would give other bytes from another build.
class Text {
public:
    explicit Text(std::string& out) : out_(out) {}
    Text& operator<<(std::string_view s) {
        out_.append(s);
        return *this;
    }
    Text& operator<<(char c) {
        out_.push_back(c);
        return *this;
    }

private:
    std::string& out_;
};

using Words = std::array<std::string_view, 48>;

// Forecast prose; the first ten are the keywords the pipeline benchmark highlights.
constexpr Words kForecast = {"WIND",   "GALE",     "STORM",    "FOG",       "RAIN",      "SNOW",        "NAVTEX",
                             "MAYDAY", "SECURITE", "ICE",      "NORTHERLY", "SOUTHWEST", "VEERING",     "BACKING",
                             "SEA",    "STATE",    "MODERATE", "ROUGH",     "SLIGHT",    "VISIBILITY",  "GOOD",
                             "POOR",   "SHOWERS",  "SQUALLS",  "FORECAST",  "PRESSURE",  "FALLING",     "RISING",
                             "STEADY", "FRONT",    "COLD",     "WARM",      "TROUGH",    "RIDGE",       "LOW",
                             "HIGH",   "MOVING",   "EXPECTED", "LATER",     "TONIGHT",   "AREA",        "VALID",
                             "UNTIL",  "UTC",      "ISSUED",   "WARNING",   "SEVERE",    "OCCASIONALLY"};

constexpr std::array<std::string_view, 12> kWarning = {"VESSEL", "ADRIFT",   "BUOY",  "UNLIT",    "WRECK", "LIGHT",
                                                       "FIRING", "EXERCISE", "AVOID", "REPORTED", "IN",    "NEAR"};

constexpr std::array<std::string_view, 8> kAreas = {"VIKING", "FORTIES", "DOGGER",   "FISHER",
                                                    "BISCAY", "SHANNON", "HEBRIDES", "BALTIC"};

std::string figures(Random& rng, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        s += static_cast<char>('0' + rng.below(10));
    }
    return s;
}

std::string twoDigits(int v) {
    return std::string{static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
}

// A position as navigational warnings give it: "5812N 00312W".
std::string position(Random& rng) {
    std::string p;
    Text(p) << twoDigits(rng.between(30, 69)) << twoDigits(rng.between(0, 59)) << (rng.perMille(800) ? "N " : "S ")
            << "0" << twoDigits(rng.between(0, 99)) << twoDigits(rng.between(0, 59)) << (rng.perMille(600) ? "W" : "E");
    return p;
}

// Fills lines of 40 to 69 characters from a word source.
template <typename NextWord>
void wordLines(std::string& out, int lines, Random& rng, NextWord word) {
    for (int l = 0; l < lines; ++l) {
        const std::size_t width = 40 + rng.below(30);
        std::string line;
        while (line.size() < width) {
            std::string w = word();
            if (!line.empty() && line.size() + 1 + w.size() > width + 4) {
                break;
            }
            line += (line.empty() ? "" : " ") + w;
        }
        // Now and then a bell or another control byte inside the line, as a decoder passes them on.
        if (rng.perMille(25)) {
            line.insert(rng.below(line.size() + 1), 1, '\x07');
        }
        if (rng.perMille(6)) {
            constexpr std::array<char, 4> kControls = {'\x00', '\x05', '\x0e', '\x0f'};
            const std::size_t at = rng.below(line.size() + 1);
            line.insert(at, 1, rng.pick(kControls));
        }
        out += line + "\r\n";
    }
}

void forecast(std::string& out, Random& rng) {
    Text(out) << "GALE WARNING " << rng.pick(kAreas) << " ISSUED " << twoDigits(rng.between(0, 23))
              << twoDigits(rng.between(0, 59)) << " UTC\r\n";
    wordLines(out, rng.between(8, 20), rng, [&] {
        const std::size_t r = rng.below(100);
        if (r < 8) {
            std::string force;
            Text(force) << std::to_string(rng.between(3, 10)) << (rng.perMille(500) ? " OR " : " TO ")
                        << std::to_string(rng.between(5, 12));
            return force;
        }
        if (r < 10) {
            return std::string("=");
        }
        return std::string(rng.pick(kForecast));
    });
}

void synopBulletin(std::string& out, Random& rng) {
    const int day = rng.between(1, 28);
    const int hour = rng.between(0, 7) * 3;
    out += "SMDL" + twoDigits(rng.between(1, 99)) + " EDZW " + twoDigits(day) + twoDigits(hour) + "00\r\n";
    out += "AAXX " + twoDigits(day) + twoDigits(hour) + "1\r\n";
    const int reports = rng.between(4, 12);
    for (int r = 0; r < reports; ++r) {
        // Station, iRixhVV, Nddff, then temperature, dew point, pressures, tendency and weather groups.
        std::string report;
        Text(report) << "10" << figures(rng, 3) << " " << figures(rng, 5) << " " << figures(rng, 5) << " 1"
                     << (rng.perMille(300) ? "1" : "0") << figures(rng, 3) << " 2" << figures(rng, 4) << " 3"
                     << figures(rng, 4) << " 4" << figures(rng, 4) << " 5" << figures(rng, 4);
        if (rng.perMille(600)) {
            Text(report) << " 7" << figures(rng, 4) << " 8" << figures(rng, 4);
        }
        if (rng.perMille(400)) {
            Text(report) << " 333 1" << figures(rng, 4) << " 2" << figures(rng, 4);
        }
        // Long reports run over two lines, as bulletins print them.
        if (report.size() > 60) {
            const std::size_t cut = report.rfind(' ', 60);
            report.replace(cut, 1, "\r\n     ");
        }
        out += report + "=\r\n";
    }
}

void navWarning(std::string& out, Random& rng) {
    out += "NAVAREA WARNING " + std::to_string(rng.between(1, 999)) + "/26\r\n";
    wordLines(out, rng.between(3, 8), rng, [&] {
        if (rng.perMille(150)) {
            return position(rng);
        }
        return std::string(rng.perMille(700) ? rng.pick(kWarning) : rng.pick(kForecast));
    });
    Text(out) << "CANCEL THIS MSG " << twoDigits(rng.between(1, 28)) << twoDigits(rng.between(0, 23)) << "00 UTC=\r\n";
}

// Between messages: a blank line, sometimes a calling or test line with the markers, sometimes a bell.
void gap(std::string& out, Random& rng) {
    const std::size_t r = rng.below(10);
    if (r == 0) {
        out += "CQ CQ CQ DE DDK2 DDK2 DDK2 PSE K\r\n";
    } else if (r == 1) {
        out += "VVV VVV VVV DE DDH47 RYRYRYRYRYRYRYRYRYRYRYRYRYRY\r\n";
    } else if (r == 2) {
        out += "ZZZZ\r\n";
    }
    if (rng.perMille(150)) {
        out += std::string(rng.below(3) + 1, '\x07') + "\r\n";
    }
    out += "\r\n";
}

}  // namespace

std::string GenerateWorkload(std::size_t size, std::uint64_t seed, WorkloadCounts* counts) {
    const std::string end = "QQQQ WORKLOAD-END " + std::to_string(size) + " QQQQ\r\n";
    if (size < end.size() + 16) {
        throw std::invalid_argument("workload size too small");
    }
    Random rng(seed);
    WorkloadCounts made;
    std::string out;
    out.reserve(size);
    std::tm clock{};
    clock.tm_year = 126;
    clock.tm_mon = 11;
    clock.tm_mday = 12;
    clock.tm_hour = 6;

    // BAUDOT (mostly), MORSE and SITOR-B, indices of the decoder's mode cycle; a frame reports each change of
    // mode, and the decoder also sends one now and then without a change.
    constexpr std::array<int, 4> kModes = {1, 1, 0, 6};
    int mode = 1;
    const std::size_t budget = size - end.size();
    for (long serial = 1;; ++serial) {
        std::string block;
        if (serial == 1 || rng.perMille(120)) {
            if (serial != 1 && rng.perMille(600)) {
                mode = rng.pick(kModes);
            }
            clock.tm_min = static_cast<int>(serial % 60);
            block += sim::DecoderModel(sim::Prom::V7, mode).Frame(sim::FrameForm::Automatic, clock);
        }
        if (rng.perMille(200)) {
            block += "\x07\x07\r\n";
        }
        block +=
            "ZCZC " + std::string(1, static_cast<char>('A' + rng.below(26))) + "A" + twoDigits(serial % 100) + "\r\n";
        const std::size_t kind = rng.below(10);
        bool synop = false;
        if (kind < 5) {
            forecast(block, rng);
        } else if (kind < 8) {
            synopBulletin(block, rng);
            synop = true;
        } else {
            navWarning(block, rng);
        }
        block += "NNNN\r\n";
        gap(block, rng);
        if (out.size() + block.size() > budget) {
            break;
        }
        out += block;
        made.frames += block.find('\x01') != std::string::npos;
        ++made.messages;
        made.synop += synop;
    }
    // The rest: lines of up to 64 "=" ending CR LF (the last one cut to fit), then the end line.
    while (out.size() < budget) {
        const std::size_t room = budget - out.size();
        out += room >= 66  ? std::string(64, '=') + "\r\n"
               : room >= 2 ? std::string(room - 2, '=') + "\r\n"
                           : std::string(room, '=');
    }
    out += end;
    if (counts != nullptr) {
        *counts = made;
    }
    return out;
}

}  // namespace q7400::bench
