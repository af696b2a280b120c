#include "Simulator.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>

namespace q7400::sim {

namespace {

// After a setting changes in automatic mode, the decoder reports once the command sequence has been quiet
// this long (a memory recall sends its characters 60 ms apart).
constexpr double kChangeReportDelay = 0.5;

std::tm UtcNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    return tm;
}

std::string Printable(unsigned char c) {
    if (c > 32 && c < 127) {
        return std::string(1, static_cast<char>(c));
    }
    return "<" + std::to_string(c) + ">";
}

}  // namespace

Simulator::Simulator(const Options& options, SimPort& port, std::unique_ptr<TrafficSource> traffic, std::FILE* rxLog)
    : options_(options),
      port_(port),
      traffic_(std::move(traffic)),
      rxLog_(rxLog),
      decoder_(options.prom, ResolveMode(options.mode, options.prom)),
      faults_(options.faults, options.seed * 7919 + 17),
      charTime_(10.0 / static_cast<double>(options.baud)),
      present_(!port.isPty()) {
    start_ = Now();
}

double Simulator::Now() const {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9 - start_;
}

void Simulator::Say(const std::string& text) const {
    if (options_.verbose) {
        std::fprintf(stderr, "q7400-sim %.3f: %s\n", Now(), text.c_str());
    }
}

void Simulator::CheckPresence(double now) {
    // A pty master reports a hang-up while no terminal holds the slave; a device reports one when its far
    // end has gone (the other end of a pty pair closed, a USB adapter pulled).
    pollfd p{port_.fd(), POLLIN, 0};
    ::poll(&p, 1, 0);
    const bool hungUp = (p.revents & (POLLHUP | POLLERR)) != 0;
    if (hungUp && present_) {
        present_ = false;
        Say("the terminal closed the line");
        queue_.clear();
        writeBlocked_ = false;
        decoder_.ResetParser();
        if (port_.isPty()) {
            ::tcflush(port_.fd(), TCIOFLUSH);
            port_.MakeRaw();
        }
    } else if (!hungUp && !present_) {
        present_ = true;
        connected_ = true;
        Say("the terminal opened the line");
        nextByte_ = now;
        pauseUntil_ = now;
        nextAuto_ = now + options_.autoStatus;
    }
}

void Simulator::ReadInput() {
    unsigned char buf[512];
    for (;;) {
        ssize_t n = ::read(port_.fd(), buf, sizeof buf);
        if (n <= 0) {
            return;  // EAGAIN, or EIO after a hang-up (seen by CheckPresence)
        }
        const double now = Now();  // the time of reading, not of the loop's last wake-up
        for (ssize_t i = 0; i < n; ++i) {
            if (rxLog_ != nullptr) {
                std::fprintf(rxLog_, "%.3f %s\n", now, Printable(buf[i]).c_str());
            }
            OnByte(buf[i], now);
        }
        if (rxLog_ != nullptr) {
            std::fflush(rxLog_);
        }
    }
}

void Simulator::OnByte(unsigned char c, double now) {
    switch (decoder_.Feed(c)) {
        case DecoderModel::Event::StatusRequest:
            Say("status request");
            EnqueueFrame(AnswerForm(options_.prom), true);
            break;
        case DecoderModel::Event::Changed:
            Say("settings now: mode " + decoder_.modeName() + ", " + decoder_.Field("MKF") + " " +
                decoder_.Field("SPF") + ", speed" + decoder_.Field("SPD") + ", shift" + decoder_.Field("SHT"));
            if (options_.autoStatus > 0) {
                changeFrameAt_ = now + kChangeReportDelay;
            }
            break;
        case DecoderModel::Event::Open:
            Say("connection start (e)");
            connected_ = true;
            break;
        case DecoderModel::Event::Close:
            Say("connection end (f): traffic stops until the next opening");
            connected_ = false;
            break;
        case DecoderModel::Event::Unknown:
            Say("ignored " + Printable(c));
            break;
        case DecoderModel::Event::None:
            break;
    }
}

void Simulator::EnqueueFrame(FrameForm form, bool isAnswer) {
    const std::tm clock = UtcNow();
    decoder_.setLevel(TrafficAllowed() && !queue_.empty() ? 78 : 3);
    std::string frame = decoder_.Frame(form, clock);
    FaultInjector::AnswerFate fate = faults_.DecideAnswer(frame.size(), isAnswer);
    if (fate.lost) {
        Say("status answer lost (fault)");
        return;
    }
    if (fate.wrongVersion) {
        frame = decoder_.Frame(WrongAnswerForm(options_.prom), clock);
        Say("status answer in the other version's envelope (fault)");
    }
    if (fate.keep < frame.size()) {
        frame.resize(fate.keep);
        Say("status frame cut to " + std::to_string(fate.keep) + " bytes (fault)");
    }
    // The frame goes out at once: before any traffic still waiting, after frames already queued.
    auto firstTraffic = std::find_if(queue_.begin(), queue_.end(), [](const Segment& s) { return !s.frame; });
    Segment seg;
    seg.bytes = std::move(frame);
    seg.frame = true;
    queue_.insert(firstTraffic, std::move(seg));
}

void Simulator::Refill(double now) {
    while (queue_.empty() && TrafficAllowed() && now >= pauseUntil_) {
        TrafficPiece piece;
        if (!traffic_->Next(piece)) {
            trafficDone_ = true;
            Say("traffic finished");
            return;
        }
        Segment seg;
        seg.bytes = faults_.DamageTraffic(piece.bytes);
        seg.pauseAfter = piece.pauseAfter;
        if (!seg.bytes.empty()) {
            queue_.push_back(std::move(seg));
        } else {
            pauseUntil_ = now + piece.pauseAfter;
        }
    }
}

void Simulator::Pump(double now) {
    Refill(now);
    if (queue_.empty() || writeBlocked_) {
        return;
    }
    std::size_t due = 0;
    if (options_.flood) {
        due = 4096;
    } else {
        // Wake-ups come late by a fraction of a millisecond, which the next write makes up; after an idle
        // spell (more than 50 ms behind) the line starts afresh instead of sending a burst.
        if (nextByte_ < now - std::max(charTime_, 0.05)) {
            nextByte_ = now;
        }
        if (now < nextByte_) {
            return;
        }
        due = std::min<std::size_t>(4096, static_cast<std::size_t>((now - nextByte_) / charTime_) + 1);
    }
    std::string out;
    for (const Segment& s : queue_) {
        if (out.size() >= due) {
            break;
        }
        out.append(s.bytes, s.pos, std::min(due - out.size(), s.bytes.size() - s.pos));
    }
    ssize_t w = ::write(port_.fd(), out.data(), out.size());
    if (w < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            writeBlocked_ = true;
        }
        return;  // EIO: the far end hung up; CheckPresence sees it
    }
    if (static_cast<std::size_t>(w) < out.size()) {
        writeBlocked_ = true;
    }
    nextByte_ = options_.flood ? now : nextByte_ + static_cast<double>(w) * charTime_;
    std::size_t left = static_cast<std::size_t>(w);
    while (left > 0 && !queue_.empty()) {
        Segment& s = queue_.front();
        std::size_t take = std::min(left, s.bytes.size() - s.pos);
        s.pos += take;
        left -= take;
        if (s.pos == s.bytes.size()) {
            if (!s.frame && s.pauseAfter > 0) {
                pauseUntil_ = nextByte_ + s.pauseAfter;
            }
            queue_.pop_front();
        }
    }
}

int Simulator::Run(volatile std::sig_atomic_t& stop, const sigset_t* waitMask) {
    nextAuto_ = Now() + options_.autoStatus;
    while (stop == 0) {
        double now = Now();
        if (options_.duration > 0 && now >= options_.duration) {
            Say("duration reached");
            break;
        }
        if (options_.exitAtEnd && (trafficDone_ || !traffic_) && queue_.empty()) {
            Say("traffic done, exiting");
            break;
        }
        if (present_) {
            ReadInput();
        } else {
            port_.DrainOpenEvents();  // before looking, so that an opening after the look still wakes the wait
        }
        CheckPresence(now);
        if (present_ && options_.autoStatus > 0) {
            if (now >= nextAuto_ || (changeFrameAt_ >= 0 && now >= changeFrameAt_)) {
                EnqueueFrame(FrameForm::Automatic, false);
                nextAuto_ = now + options_.autoStatus;
                changeFrameAt_ = -1;
            }
        }
        if (present_) {
            Pump(now);
        }

        // Wait for input, room to write, or the next thing due.
        double wait = 1.0;
        if (options_.duration > 0) {
            wait = std::min(wait, options_.duration - now);
        }
        if (present_) {
            if (!queue_.empty() && !writeBlocked_) {
                wait = std::min(wait, options_.flood ? 0.0 : std::max(nextByte_ - now, std::min(charTime_, 0.004)));
            } else if (queue_.empty() && TrafficAllowed()) {
                wait = std::min(wait, pauseUntil_ - now);
            }
            if (options_.autoStatus > 0) {
                wait = std::min(wait, nextAuto_ - now);
                if (changeFrameAt_ >= 0) {
                    wait = std::min(wait, changeFrameAt_ - now);
                }
            }
        } else {
            // A hung-up pty reports the hang-up at once, so wait for an opening of its slave side instead
            // (or look again shortly where that cannot be watched).
            wait = std::min(wait, port_.openWatchFd() >= 0 ? 1.0 : (port_.isPty() ? 0.01 : 0.2));
        }
        wait = std::max(wait, 0.0);
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(wait);
        ts.tv_nsec = static_cast<long>((wait - std::floor(wait)) * 1e9);
        pollfd p{port_.fd(), static_cast<short>(POLLIN | (writeBlocked_ ? POLLOUT : 0)), 0};
        if (!present_) {
            p = pollfd{port_.openWatchFd(), POLLIN, 0};
        }
        int r = ::ppoll(&p, p.fd >= 0 ? 1 : 0, &ts, waitMask);
        if (r > 0 && (p.revents & POLLOUT) != 0) {
            writeBlocked_ = false;
        }
        // ppoll delivers a pending signal only when it has nothing else to report; a line that is always
        // ready would keep a stop signal pending for ever, so look for one explicitly.
        if (waitMask != nullptr) {
            sigset_t pending;
            sigemptyset(&pending);
            if (::sigpending(&pending) == 0 &&
                (sigismember(&pending, SIGTERM) == 1 || sigismember(&pending, SIGINT) == 1 ||
                 sigismember(&pending, SIGHUP) == 1)) {
                Say("stop signal");
                break;
            }
        }
    }
    return 0;
}

}  // namespace q7400::sim
