// The simulator's event loop: reads the terminal's command characters and writes traffic and status frames
// on the same line, paced at the line speed, with poll() serving both directions.
#pragma once

#include <csignal>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>

#include "DecoderModel.h"
#include "Faults.h"
#include "Options.h"
#include "SimPort.h"
#include "Traffic.h"

namespace q7400::sim {

class Simulator {
public:
    // traffic may be null (no traffic). rxLog may be null.
    Simulator(const Options& options, SimPort& port, std::unique_ptr<TrafficSource> traffic, std::FILE* rxLog);

    // Runs until stop becomes non-zero, the duration has passed, or (with exitAtEnd) the traffic is done.
    // Signals are expected to be blocked outside the wait; waitMask is the mask to wait with.
    int Run(volatile std::sig_atomic_t& stop, const sigset_t* waitMask);

    const DecoderModel& decoder() const { return decoder_; }
    // Replaces the traffic source (the built-in generator needs the decoder's mode, so it comes after).
    void setTraffic(std::unique_ptr<TrafficSource> traffic) { traffic_ = std::move(traffic); }

private:
    struct Segment {
        std::string bytes;
        std::size_t pos = 0;
        bool frame = false;
        double pauseAfter = 0;
    };

    double Now() const;
    void Say(const std::string& text) const;
    void CheckPresence(double now);
    void ReadInput();
    void OnByte(unsigned char c, double now);
    void EnqueueFrame(FrameForm form, bool isAnswer);
    void Refill(double now);
    void Pump(double now);
    bool TrafficAllowed() const { return present_ && connected_ && traffic_ && !trafficDone_; }

    const Options& options_;
    SimPort& port_;
    std::unique_ptr<TrafficSource> traffic_;
    std::FILE* rxLog_;
    DecoderModel decoder_;
    FaultInjector faults_;
    double charTime_;
    double start_ = 0;

    bool present_;           // a terminal holds the line open
    bool connected_ = true;  // cleared by "f", set again by "e" or a new opening
    bool trafficDone_ = false;
    bool writeBlocked_ = false;
    std::deque<Segment> queue_;
    double nextByte_ = 0;
    double pauseUntil_ = 0;
    double nextAuto_ = 0;
    double changeFrameAt_ = -1;  // automatic frame due after a change (automatic mode only)
};

}  // namespace q7400::sim
