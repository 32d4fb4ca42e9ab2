#pragma once
// The longest the window's thread went without a turn of its event loop, as the program held
// it: a timer ticks every 10 ms, and each gap between ticks counts without the time the thread
// stood ready but waited for a processor, which a busy machine takes from it, not the program
// (the kernel's count of it, /proc/thread-self/schedstat). Pausing leaves out what the test
// itself does between the program's steps.

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>

class WindowTurnGaps {
public:
    WindowTurnGaps()
    {
        QObject::connect(&m_ticks, &QTimer::timeout, [this] { tick(); });
    }

    void start()
    {
        m_sinceTick.start();
        m_waitedAtTick = waitedForProcessorMs();
        m_ticks.start(10);
    }
    // The gap up to now counts; what comes until start() does not.
    void pause()
    {
        if (!m_ticks.isActive())
            return;
        tick();
        m_ticks.stop();
    }
    qint64 longestMs() const { return m_longest; }
    // The longest gap with the waits for a processor in it counted too.
    qint64 longestWallMs() const { return m_longestWall; }

private:
    // The time this thread has waited for a processor so far, in ms: the second number of
    // its schedstat (ns); 0 where the kernel keeps no such count.
    static qint64 waitedForProcessorMs()
    {
        QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QList<QByteArray> numbers = stat.readAll().simplified().split(' ');
        return numbers.size() >= 2 ? numbers.at(1).toLongLong() / 1000000 : 0;
    }

    void tick()
    {
        const qint64 gap = m_sinceTick.restart();
        const qint64 waited = waitedForProcessorMs();
        m_longestWall = std::max(m_longestWall, gap);
        m_longest = std::max(m_longest, gap - (waited - m_waitedAtTick));
        m_waitedAtTick = waited;
    }

    QTimer m_ticks;
    QElapsedTimer m_sinceTick;
    qint64 m_waitedAtTick = 0;
    qint64 m_longest = 0;
    qint64 m_longestWall = 0;
};
