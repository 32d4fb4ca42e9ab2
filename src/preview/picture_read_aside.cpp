#include "preview/picture_read_aside.h"

#include <QElapsedTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

PreviewPicture readPreviewPictureAside(const QString &path, int timeLimitMs, int turnMs,
                                       const std::function<bool()> &whileWaiting)
{
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    PreviewPicture picture;
    std::thread worker([&] {
        PreviewPicture read;
        try {
            read = readPreviewPicture(path, stop);
        } catch (...) {
            // No picture (a decoder ran out of memory): nothing may leave the thread.
        }
        const std::lock_guard<std::mutex> lock(mutex);
        picture = std::move(read);
        done = true;
        ended.notify_one();
    });
    QElapsedTimer clock;
    clock.start();
    std::unique_lock<std::mutex> lock(mutex);
    while (!ended.wait_for(lock, std::chrono::milliseconds(turnMs), [&] { return done; })) {
        lock.unlock();
        if (clock.hasExpired(timeLimitMs) || (whileWaiting && !whileWaiting()))
            stop = true; // the worker ends at its next read
        lock.lock();
    }
    lock.unlock();
    worker.join();
    return picture;
}
