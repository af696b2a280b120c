// Fault injection: damage to the traffic (NULs, control bytes, bytes of 128 and more, a stray "PRN=", line
// noise) and to status answers (lost, truncated, or in the other version's envelope), each with a rate.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "Traffic.h"

namespace q7400::sim {

enum class Fault { Nul, Ctrl, High, LoseAnswer, TruncateAnswer, WrongVersion, StrayPrn, Noise };
inline constexpr std::size_t kFaultCount = 8;

// The rate of each fault (0 = off): per traffic byte for nul, ctrl, high and noise; per traffic piece for
// stray-prn; per status frame for lose-answer, truncate-answer and wrong-version.
struct FaultRates {
    std::array<double, kFaultCount> rate{};
    long limit = 0;  // each fault happens at most this often (0: no limit)
    double& operator[](Fault f) { return rate[static_cast<std::size_t>(f)]; }
    double operator[](Fault f) const { return rate[static_cast<std::size_t>(f)]; }
    bool any() const;
};

// Parses "nul,ctrl=0.1,lose-answer" (a name without "=rate" takes defaultRate). Returns false and sets error
// for an unknown name or a rate outside 0..1.
bool ParseFaults(std::string_view list, double defaultRate, FaultRates& rates, std::string& error);

class FaultInjector {
public:
    FaultInjector(const FaultRates& rates, std::uint64_t seed) : rates_(rates), rng_(seed) {}

    // The traffic piece with the byte and stray-prn faults applied.
    std::string DamageTraffic(const std::string& piece);

    // What happens to one status frame.
    struct AnswerFate {
        bool lost = false;
        bool wrongVersion = false;
        std::size_t keep = std::string::npos;  // bytes of the frame that are sent (npos: all)
    };
    // lose and wrong-version apply to answers to "h" only; truncation to any frame of frameLength bytes.
    AnswerFate DecideAnswer(std::size_t frameLength, bool isAnswer);

private:
    // Whether fault f happens now (its rate, within its limit).
    bool Fire(Fault f);

    FaultRates rates_;
    Rng rng_;
    std::array<long, kFaultCount> fired_{};
};

}  // namespace q7400::sim
