#pragma once
// A later start's handover to a running instance listening in this process: the later start
// waits for the answer, which the instance gives from its event loop, so it runs on a thread
// of its own while this thread runs that loop.

#include "platform/instance_channel.h"

#include <QCoreApplication>
#include <chrono>
#include <future>

inline instancechannel::Forwarding handOverFromLaterStart(const QString &socket, const QStringList &paths,
                                                          int answerTimeoutMs = 20000)
{
    auto pending = std::async(std::launch::async, [=] {
        return instancechannel::forwardToRunningInstance(socket, paths, 1000, answerTimeoutMs);
    });
    while (pending.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return pending.get();
}
