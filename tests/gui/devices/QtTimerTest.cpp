// The window's timers (Status, Infos) on QTimer.
#include "gui/devices/QtTimer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "support/PtyFixture.h"

namespace q7400 {
namespace {

// The link enables the Infos timer after every serial event while an error is stored; under steady traffic
// the tick must still come at its interval instead of starting over at each event.
TEST(QtTimerTest, EnablingARunningTimerKeepsItsBeat) {
    test::qtApp();
    int ticks = 0;
    QtTimer timer(100, [&] { ++ticks; });
    timer.setEnabled(true);
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < 450) {
        timer.setEnabled(true);  // a serial event every 10 ms
        test::runFor(10);
    }
    EXPECT_GE(ticks, 2);
    EXPECT_TRUE(timer.isEnabled());
    timer.setEnabled(false);
    EXPECT_FALSE(timer.isEnabled());
    const int before = ticks;
    test::runFor(250);
    EXPECT_EQ(ticks, before);
}

}  // namespace
}  // namespace q7400
