#pragma once
// SIGTERM (a `kill`, the session's end) ends the program at once, as the system's own action
// does, except while work runs that must not be cut off between two of its steps (a batch,
// which would leave a file half written): then it reaches the event loop, which ends that work
// as Quit ends it. The signal handler itself only writes a byte into a pipe.

#include <functional>

// Installs the handler; `onTermination` runs in the event loop for a SIGTERM that comes while
// termination is deferred. Once, after the application object exists.
void catchTermination(std::function<void()> onTermination);

// Held while work runs that a SIGTERM must let finish (see above).
class DeferredTermination {
public:
    DeferredTermination();
    ~DeferredTermination();
    DeferredTermination(const DeferredTermination &) = delete;
    DeferredTermination &operator=(const DeferredTermination &) = delete;
};
