#include "gui/devices/QtPacer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace q7400 {

void QtPacer::pause(int milliseconds) {
    QElapsedTimer elapsed;
    elapsed.start();
    // A timer may fire a little early; loop until the whole pause has passed.
    for (qint64 left = milliseconds; left > 0; left = milliseconds - elapsed.elapsed()) {
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(left), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

}  // namespace q7400
