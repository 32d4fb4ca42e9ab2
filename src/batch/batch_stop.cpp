#include "batch/batch_stop.h"

#include "platform/exiftool_session.h"
#include "platform/termination_signal.h"

#include <QObject>
#include <QTimer>

struct StoppableBatch::State {
    explicit State(ExifToolSession &session) : exiftool(session) {}
    ExifToolSession &exiftool;
    bool stopRequested = false;
    bool toolGivenUp = false;
    QObject timerContext; // the wait's timer ends with the batch
    // A SIGTERM meanwhile asks for the stop as Quit does.
    DeferredTermination termination;
};

namespace {
StoppableBatch::State *s_running = nullptr;
int s_waitMs = 0;
} // namespace

void requestBatchStop()
{
    if (!s_running || s_running->stopRequested)
        return;
    s_running->stopRequested = true;
    // Once the wait is over the batch's ExifTool is given up: the command in flight is
    // stopped, and every later one fails at once without starting anything.
    QTimer::singleShot(s_waitMs > 0 ? s_waitMs : kBatchStopWaitMs, &s_running->timerContext, [] {
        if (s_running) {
            s_running->toolGivenUp = true;
            s_running->exiftool.abandon();
        }
    });
}

bool batchStopRequested() { return s_running && s_running->stopRequested; }

bool batchToolGivenUp() { return s_running && s_running->toolGivenUp; }

StoppableBatch::StoppableBatch(ExifToolSession &exiftool, std::function<void()> turn)
    : m_state(std::make_unique<State>(exiftool))
{
    s_running = m_state.get();
    exiftool.setWhileWaiting(std::move(turn));
}

StoppableBatch::~StoppableBatch()
{
    m_state->exiftool.setWhileWaiting({});
    if (s_running == m_state.get())
        s_running = nullptr;
}

void setBatchStopWaitForTesting(int ms) { s_waitMs = ms; }
