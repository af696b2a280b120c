#include "gui/devices/QtPacer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include "support/PtyFixture.h"

namespace q7400 {
namespace {

// The pause lasts at least as asked, and the window's timers and repaints go on meanwhile.
TEST(QtPacerTest, PausesAtLeastTheTimeWhileTheEventLoopRuns) {
    test::qtApp();
    QtPacer pacer;
    int ticks = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    for (int ms : {60, 1, 350}) {
        ticks = 0;
        QElapsedTimer elapsed;
        elapsed.start();
        pacer.pause(ms);
        EXPECT_GE(elapsed.elapsed(), ms);
        if (ms >= 60) {
            // The ticking timer was started first and falls due first: however late a loaded machine wakes the
            // pause, the event loop has run it before the pause ends. A pause that blocked would see none.
            EXPECT_GE(ticks, 1) << "events were handled during the pause";
        }
    }
}

}  // namespace
}  // namespace q7400
