// Waiting while the window stays alive, without keeping the processor busy.
#include "app/pump_wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <ctime>

namespace {

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1.0e6;
}

}  // namespace

TEST(PumpWaitTest, ZeroReturnsWithoutProcessingAnything) {
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    WaitProcessingEvents(0);
    EXPECT_FALSE(ran);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

TEST(PumpWaitTest, WaitsAtLeastTheTimeAskedWhileEventsAreProcessed) {
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });

    QElapsedTimer clock;
    clock.start();
    WaitProcessingEvents(50);
    EXPECT_GE(clock.elapsed(), 50);
    EXPECT_TRUE(ran);
    EXPECT_GT(ticks, 0);
}

TEST(PumpWaitTest, NestedWaitsEachLastTheirTime) {
    QElapsedTimer inner;
    qint64 innerElapsed = -1;
    QTimer::singleShot(10, [&] {
        inner.start();
        WaitProcessingEvents(60);
        innerElapsed = inner.elapsed();
    });
    QElapsedTimer clock;
    clock.start();
    WaitProcessingEvents(20);
    // The outer wait ends only after the handler that ran inside it.
    EXPECT_GE(innerElapsed, 60);
    EXPECT_GE(clock.elapsed(), 70);
}

TEST(PumpWaitTest, SleepsInsteadOfSpinning) {
    const double before = ThreadCpuMs();
    WaitProcessingEvents(300);
    // A busy loop would use the whole 300 ms.
    EXPECT_LT(ThreadCpuMs() - before, 100.0);
}
