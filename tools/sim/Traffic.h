// Where the simulated decoder's received text comes from: a built-in generator of teleprinter traffic, a text
// file, or a raw capture replayed byte for byte. Each source hands out one piece (normally one line) at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace q7400::sim {

// Deterministic random numbers (same seed, same traffic on every machine).
class Rng {
public:
    explicit Rng(std::uint64_t seed) : engine_(seed) {}
    // 0 .. n-1 (n > 0).
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(engine_() % n); }
    // lo .. hi inclusive.
    int Between(int lo, int hi) { return lo + static_cast<int>(Below(static_cast<std::uint32_t>(hi - lo + 1))); }
    // True with probability p.
    bool Chance(double p) { return p > 0 && static_cast<double>(engine_() >> 11) * 0x1.0p-53 < p; }

private:
    std::mt19937_64 engine_;
};

struct TrafficPiece {
    std::string bytes;
    double pauseAfter = 0;  // seconds of silence after this piece (end of a message)
};

class TrafficSource {
public:
    virtual ~TrafficSource() = default;
    // The next piece, or false when the source is exhausted.
    virtual bool Next(TrafficPiece& piece) = 0;
};

// Teleprinter traffic whose flavour follows the decoder's current mode: weather bulletins with SYNOP
// sections and ZCZC...NNNN messages in BAUDOT, Morse-like text with VVV, "==" and "= =" in MORSE, NAVTEX
// messages in SITOR-B, CQ calls and plain messages in the other modes. maxMessages 0 means no limit.
class BuiltinTraffic : public TrafficSource {
public:
    BuiltinTraffic(std::uint64_t seed, std::function<std::string()> currentMode, double gapSeconds, long maxMessages);
    bool Next(TrafficPiece& piece) override;

    // One whole message for a mode, as lines with their line ends; exposed for tests.
    std::vector<std::string> Message(const std::string& mode);

private:
    Rng rng_;
    std::function<std::string()> currentMode_;
    double gap_;
    long maxMessages_;
    long messages_ = 0;
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

// A text file sent line by line with CR LF line ends; loop repeats it. maxLines 0 means no limit.
class TextTraffic : public TrafficSource {
public:
    TextTraffic(std::string contents, bool loop, double gapSeconds, long maxLines);
    bool Next(TrafficPiece& piece) override;

private:
    std::vector<std::string> lines_;
    bool loop_;
    double gap_;
    long maxLines_;
    long sent_ = 0;
    std::size_t next_ = 0;
};

// A raw capture sent byte for byte, in pieces that end at a LF or after 64 bytes. maxBytes 0 means no limit.
class ReplayTraffic : public TrafficSource {
public:
    ReplayTraffic(std::string contents, bool loop, double gapSeconds, long maxBytes);
    bool Next(TrafficPiece& piece) override;

private:
    std::string data_;
    bool loop_;
    double gap_;
    long maxBytes_;
    long sent_ = 0;
    std::size_t pos_ = 0;
};

}  // namespace q7400::sim
