#pragma once
// Quitting during a batch. The user can always end the program, also while ExifTool is
// stuck (stopped, or waiting on a hung disk): a stop request ends the running batch after
// its current file, and once kBatchStopWaitMs have passed without the batch ending, the
// batch's ExifTool is given up: the command in flight is stopped so that ExifTool can finish
// a file it is copying (its file is reported as not finished), and every later command of the
// batch fails at once without starting anything. A SIGTERM during a batch is such a request
// too (see platform/termination_signal.h).

#include <functional>
#include <memory>

class ExifToolSession;

constexpr int kBatchStopWaitMs = 10000;

// Asks the running batch, if any, to end after its current file; the wait starts with the
// first request. Without a running batch nothing happens.
void requestBatchStop();
// Whether the running batch has been asked to end.
bool batchStopRequested();
// Whether the running batch's ExifTool has been given up: no later command of the batch runs.
bool batchToolGivenUp();

// Held by a batch while it runs: makes it reachable for a stop request, and gives the
// waits of its ExifTool `turn` (the event loop's turns, in which Quit arrives and the wait
// ends).
class StoppableBatch {
public:
    StoppableBatch(ExifToolSession &exiftool, std::function<void()> turn);
    ~StoppableBatch();
    StoppableBatch(const StoppableBatch &) = delete;
    StoppableBatch &operator=(const StoppableBatch &) = delete;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

// Tests shorten the wait (0: back to kBatchStopWaitMs).
void setBatchStopWaitForTesting(int ms);
