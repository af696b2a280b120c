/*
 * Turns a text list of fault names and rates into FaultRates and applies those rates through
 * FaultInjector. Every decision goes through Fire, which draws against the fault's rate from the
 * injector's own Rng and counts how often each fault has fired, so that FaultRates::limit can cap
 * it. DamageTraffic works byte by byte on one traffic piece, and DecideAnswer settles the fate of
 * one status frame. Both share the same counters and random source, so each call affects the draws
 * of later calls.
 */
#include "Faults.h"

#include <cstdlib>

namespace q7400::sim {

namespace {

// The order must match the Fault enum: ParseFaults stores the rate for the name at index i in
// rate[i], and Fire indexes rate by the enum value.
constexpr std::string_view kFaultNames[kFaultCount] = {
    "nul", "ctrl", "high", "lose-answer", "truncate-answer", "wrong-version", "stray-prn", "noise"};

// Control bytes for the ctrl fault: every one from 2 to 31 except LF and CR. SOH (1) is left out because it
// opens an automatic status frame, which is a different fault altogether.
constexpr std::string_view kCtrlBytes =
    "\x02\x03\x04\x05\x06\x07\x08\x09\x0b\x0c\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d"
    "\x1e\x1f";

// What a garbled teleprinter line looks like: letters and figures shifted wrongly.
constexpr std::string_view kNoise = "QWERTYUIOPASDFGHJKLZXCVBNM0123456789-?:()'.,/+=";

}  // namespace

// True as soon as any rate is above zero; a limit on its own does not count.
bool FaultRates::any() const {
    for (double r : rate) {
        if (r > 0) {
            return true;
        }
    }
    return false;
}

bool ParseFaults(std::string_view list, double defaultRate, FaultRates& rates, std::string& error) {
    // Empty items from ",," or a trailing comma are skipped. A later item with the same name
    // overwrites the earlier rate, and faults that are not named keep whatever rate they already
    // held. Items parsed before an error stay written.
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        if (item.empty()) {
            continue;
        }
        double rate = defaultRate;
        std::size_t eq = item.find('=');
        std::string_view name = item.substr(0, eq);
        if (eq != std::string_view::npos) {
            std::string text(item.substr(eq + 1));
            char* end = nullptr;
            rate = std::strtod(text.c_str(), &end);
            // "ctrl=" and "ctrl=0.1x" are both refused, because everything after "=" must be a
            // number.
            if (text.empty() || end == nullptr || *end != '\0') {
                error = "bad fault rate in \"" + std::string(item) + "\"";
                return false;
            }
        }
        // Written as a negation so that NaN, which fails both comparisons, is refused too.
        if (!(rate >= 0 && rate <= 1)) {
            error = "fault rate must lie between 0 and 1: \"" + std::string(item) + "\"";
            return false;
        }
        bool known = false;
        for (std::size_t i = 0; i < kFaultCount; ++i) {
            if (kFaultNames[i] == name) {
                rates.rate[i] = rate;
                known = true;
            }
        }
        if (!known) {
            error = "unknown fault \"" + std::string(name) +
                    "\" (known: nul, ctrl, high, lose-answer, truncate-answer, wrong-version, stray-prn, noise)";
            return false;
        }
    }
    return true;
}

bool FaultInjector::Fire(Fault f) {
    const std::size_t i = static_cast<std::size_t>(f);
    // At the limit no random draw is made; only faults that actually fire count toward the limit.
    if (rates_.limit > 0 && fired_[i] >= rates_.limit) {
        return false;
    }
    if (!rng_.Chance(rates_.rate[i])) {
        return false;
    }
    ++fired_[i];
    return true;
}

std::string FaultInjector::DamageTraffic(const std::string& piece) {
    std::string out;
    out.reserve(piece.size() + 8);
    std::size_t prnAt = std::string::npos;
    if (Fire(Fault::StrayPrn)) {
        // The insertion point runs from 0 to size, so "PRN=" can land before the first byte or
        // after the last. The loop runs up to size inclusive to cover that last case.
        prnAt = rng_.Below(static_cast<std::uint32_t>(piece.size() + 1));
    }
    for (std::size_t i = 0; i <= piece.size(); ++i) {
        if (i == prnAt) {
            out += "PRN=";
        }
        if (i == piece.size()) {
            break;
        }
        // Injected bytes go before the piece's own byte, in the order NUL, control byte, high byte
        // (128 to 255).
        if (Fire(Fault::Nul)) {
            out += '\0';
        }
        if (Fire(Fault::Ctrl)) {
            out += kCtrlBytes[rng_.Below(static_cast<std::uint32_t>(kCtrlBytes.size()))];
        }
        if (Fire(Fault::High)) {
            out += static_cast<char>(128 + rng_.Below(128));
        }
        char c = piece[i];
        // CR and LF are never replaced, so the piece keeps its line breaks.
        if (c != '\r' && c != '\n' && Fire(Fault::Noise)) {
            c = kNoise[rng_.Below(static_cast<std::uint32_t>(kNoise.size()))];
        }
        out += c;
    }
    return out;
}

FaultInjector::AnswerFate FaultInjector::DecideAnswer(std::size_t frameLength, bool isAnswer) {
    AnswerFate fate;
    // A lost answer returns at once, so no wrong-version or truncation draw is made for it.
    if (isAnswer && Fire(Fault::LoseAnswer)) {
        fate.lost = true;
        return fate;
    }
    if (isAnswer && Fire(Fault::WrongVersion)) {
        fate.wrongVersion = true;
    }
    if (frameLength > 1 && Fire(Fault::TruncateAnswer)) {
        // keep runs from 1 to frameLength-1, so a 168-byte frame keeps 1 to 167 bytes: never all
        // of it and never none. Frames of 0 or 1 bytes are never truncated.
        fate.keep = 1 + rng_.Below(static_cast<std::uint32_t>(frameLength - 1));
    }
    return fate;
}

}  // namespace q7400::sim
