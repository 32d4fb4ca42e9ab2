#include "preview/picture_read_aside.h"

#include "preview/decoding_bound.h"

#include <QElapsedTimer>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// How long a stopped read may take to notice it was stopped. One that takes longer is stuck
// in the kernel (a hung disk): its thread is let go, never waited for.
constexpr int kStoppedReadWaitMs = 1000;

PictureReadHook &readHook()
{
    static PictureReadHook hook;
    return hook;
}

// What the worker and the window's thread share. The worker holds it too, so a worker that
// is let go can still finish with it after the caller has returned.
struct Read {
    Read(const QString &p, PictureReadHook h) : path(p), hook(std::move(h)) {}
    const QString path;
    const PictureReadHook hook;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    PreviewPicture picture;
    std::function<void()> endedAfterLetGo; // set once the worker is let go
};

} // namespace

void setPictureReadHookForTesting(PictureReadHook hook) { readHook() = std::move(hook); }

PreviewPicture readPreviewPictureAside(const QString &path, int timeLimitMs, int turnMs,
                                       const std::function<bool()> &whileWaiting)
{
    PictureDecodingBound bound;
    const auto read = std::make_shared<Read>(path, readHook());
    std::thread worker([read] {
        PreviewPicture picture;
        try {
            if (read->hook)
                read->hook(read->path, read->stop);
            picture = readPreviewPicture(read->path, read->stop);
        } catch (...) {
            // No picture (a decoder ran out of memory): nothing may leave the thread.
        }
        std::function<void()> endedAfterLetGo;
        {
            const std::lock_guard<std::mutex> lock(read->mutex);
            read->picture = std::move(picture);
            read->done = true;
            read->ended.notify_one();
            endedAfterLetGo = read->endedAfterLetGo;
        }
        if (endedAfterLetGo)
            endedAfterLetGo();
    });
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer stopping;
    std::unique_lock<std::mutex> lock(read->mutex);
    while (!read->ended.wait_for(lock, std::chrono::milliseconds(turnMs), [&] { return read->done; })) {
        if (read->stop && stopping.hasExpired(kStoppedReadWaitMs)) {
            read->endedAfterLetGo = bound.letGo();
            lock.unlock();
            worker.detach();
            PreviewPicture stopped;
            stopped.stopped = true;
            return stopped;
        }
        lock.unlock();
        if (!read->stop && (clock.hasExpired(timeLimitMs) || (whileWaiting && !whileWaiting()))) {
            read->stop = true; // the worker ends at its next read
            stopping.start();
        }
        lock.lock();
    }
    lock.unlock();
    worker.join();
    return std::move(read->picture);
}
