#include "app/pump_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdint>

void WaitProcessingEvents(uint32_t milliseconds) {
    if (milliseconds == 0) {
        return;
    }
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The timer may end the loop a little early, and a loop also ends when
    // the application quits: go round until the whole time has passed.
    for (qint64 elapsed = clock.elapsed(); elapsed < milliseconds; elapsed = clock.elapsed()) {
        const qint64 remaining = milliseconds - elapsed;
        timer.start(static_cast<int>(std::min<qint64>(remaining, INT32_MAX)));
        if (loop.exec() != 0) {
            // The application is quitting and no loop runs any more: process
            // what is pending and sleep in short steps.
            QCoreApplication::processEvents();
            QThread::msleep(static_cast<unsigned long>(std::min<qint64>(remaining, 10)));
        }
    }
}
