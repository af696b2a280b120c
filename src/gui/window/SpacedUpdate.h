// An update of the window that comes at most once every spacing: asked for when the last one is at least that long
// ago, it runs at the end of the present turn of the event loop (after the rest of the received chunk has been
// handled), else when the spacing is over. The reading of the port rests a little longer than the spacing while
// text trickles in, so at line rate each read is followed at once by its update: one wake-up and one repaint for
// both, the text on screen as soon as it has been read.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <utility>

namespace q7400 {

class SpacedUpdate {
public:
    SpacedUpdate(int spacingMs, std::function<void()> update) : spacingMs_(spacingMs), update_(std::move(update)) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { run(); });
    }

    // Asks for the update; nothing more while one is due.
    void request() {
        if (!timer_.isActive()) {
            const qint64 since = last_.isValid() ? last_.elapsed() : spacingMs_;
            timer_.start(static_cast<int>(std::max<qint64>(0, spacingMs_ - since)));
        }
    }
    // Marks the update as done now without running it (it was done another way).
    void done() {
        timer_.stop();
        last_.start();
    }

private:
    void run() {
        done();
        update_();
    }

    int spacingMs_;
    std::function<void()> update_;
    QTimer timer_;
    QElapsedTimer last_;
};

}  // namespace q7400
