#pragma once
// How long a benchmark's work keeps the event loop from its turns, which is how long a window
// would not answer.

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <functional>

// The longest gap between the ticks of a 10 ms timer while `work` runs and until `done`.
inline qint64 longestStall(const std::function<void()> &work, const std::function<bool()> &done)
{
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
    ticker.start(10);
    sinceTick.start();
    work();
    while (!done())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // One more tick, so that a stall at the very end is counted.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 50)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return std::max(longest, sinceTick.elapsed());
}
