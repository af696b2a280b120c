// A timer of the main window (Status, Infos) on QTimer: a fixed interval, enabled and disabled by the link,
// calling its tick on the window's thread.
#pragma once

#include <QTimer>
#include <functional>

#include "core/ports/Timing.h"

namespace q7400 {

class QtTimer final : public Timer {
public:
    QtTimer(int intervalMs, std::function<void()> tick) : tick_(std::move(tick)) {
        timer_.setInterval(intervalMs);
        timer_.setTimerType(Qt::CoarseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick_(); });
    }
    void setEnabled(bool enabled) override {
        if (enabled) {
            // Enabling a running timer leaves it running on its beat: the link enables the Infos timer after
            // every serial event, and the tick must still come every interval.
            if (!timer_.isActive()) {
                timer_.start();
            }
        } else {
            timer_.stop();
        }
    }
    bool isEnabled() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> tick_;
};

}  // namespace q7400
