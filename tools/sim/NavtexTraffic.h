// NAVTEX broadcast traffic for the message centre: a few stations sending messages by identity (station,
// subject, number), each repeated now and then as a real station repeats its warnings, some copies cleaner than
// the first; "no message on hand" (number 00) messages; a search-and-rescue (subject D) message now and then;
// and WMO-headed bulletins, some followed by a correction (CCA) or a delayed copy (RRA). Characters are
// garbled into the decoder's error marks ("*", "_") at the garble rate, as a receiver prints what it could not
// read; the "ZCZC" and "NNNN" themselves are spared, so every message stays one message.
#pragma once

#include <string>
#include <vector>

#include "Traffic.h"

namespace q7400::sim {

class NavtexTraffic : public TrafficSource {
public:
    // maxMessages 0 means no limit; garbleRate is per character of a copy of average quality.
    NavtexTraffic(std::uint64_t seed, double gapSeconds, long maxMessages, double garbleRate);
    bool Next(TrafficPiece& piece) override;

    // The next message as lines with CR LF line ends; exposed for tests.
    std::vector<std::string> Message();

private:
    struct Broadcast {
        std::vector<std::string> lines;  // without line ends, clean
        int sent = 0;
    };
    std::vector<std::string> NewNavtex(char subject);
    std::vector<std::string> Bulletin();
    // A copy of the lines with characters garbled at rate.
    std::vector<std::string> Copy(const std::vector<std::string>& lines, double rate);

    Rng rng_;
    double gap_;
    long maxMessages_;
    double garbleRate_;
    long messages_ = 0;
    int numbers_[26][26] = {};                    // the last number used per station and subject
    std::vector<Broadcast> live_;                 // messages that are repeated
    std::vector<std::string> pendingCorrection_;  // a bulletin's correction, sent a little later
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

}  // namespace q7400::sim
