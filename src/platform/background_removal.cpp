/*
 * Runs the handed-over jobs on one worker thread, in the order they were given. Callers and the
 * worker share a mutex and a condition variable, which let callers block until the queue is
 * drained.
 */
#include "platform/background_removal.h"

#include "platform/file_write_watch.h"
#include "platform/private_temp.h"

#include <QFile>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

// One thread, started with the first job; it ends with the program, after the last job.
class RemovalThread {
public:
    ~RemovalThread()
    {
        {
            std::lock_guard lock(m_mutex);
            // Ending only wakes the worker. It still runs every job queued before it returns, so
            // the join waits for them.
            m_ending = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void add(std::function<void()> job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
            // The thread starts with the first job, under the lock, so a second thread is never
            // made.
            if (!m_thread.joinable())
                m_thread = std::thread([this] { work(); });
        }
        m_changed.notify_all();
    }

    void finish()
    {
        std::unique_lock lock(m_mutex);
        // Waits for the queue to empty and for the job last taken to finish. The worker notifies
        // after each job.
        m_changed.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
    }

    bool undone()
    {
        std::lock_guard lock(m_mutex);
        return !m_jobs.empty() || m_busy;
    }

private:
    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return !m_jobs.empty() || m_ending; });
            if (m_jobs.empty())
                return;
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_busy = true;
            // The lock is released while the job runs, so add, undone and finish need not wait for
            // a slow removal.
            lock.unlock();
            job();
            lock.lock();
            m_busy = false;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    bool m_busy = false;
    bool m_ending = false;
    std::thread m_thread;
};

RemovalThread &removalThread()
{
    // This function-local static is made on first use. At the program's end its destructor drains
    // the queue and joins the thread.
    static RemovalThread thread;
    return thread;
}

} // namespace

void removeInBackground(const QString &path)
{
    // The name is encoded here: the job touches nothing of the program's but its own copy.
    const QByteArray name = QFile::encodeName(path);
    removalThread().add([name] { ::unlink(name.constData()); });
}

void removePrivateFilesInBackground(const QString &folder, const QString &prefix)
{
    removalThread().add([folder, prefix] { removePrivateFiles(folder, prefix); });
}

void closeInBackground(int fd)
{
    if (fd >= 0)
        removalThread().add([fd] { ::close(fd); });
}

void runInBackground(std::function<void()> steps) { removalThread().add(std::move(steps)); }

void awaitRemovalsForRoom(const QString &folder, qint64 bytes)
{
    if (!removalThread().undone())
        return;
    // When the free room is unknown, this does not wait. Only a known room smaller than bytes
    // does, e.g. 10 bytes free when 50 are to be written.
    const std::optional<qint64> room = freeRoomFor(folder);
    if (room && *room < bytes)
        removalThread().finish();
}

void finishBackgroundRemovals() { removalThread().finish(); }
