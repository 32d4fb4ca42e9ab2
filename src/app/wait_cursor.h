#pragma once

// The wait cursor for as long as it lives: a large folder takes a moment to read, and the
// window shows that it is at work meanwhile, also when the reading ends in a failure.
class WaitCursorWhileReading {
public:
    WaitCursorWhileReading();
    ~WaitCursorWhileReading();
    WaitCursorWhileReading(const WaitCursorWhileReading &) = delete;
    WaitCursorWhileReading &operator=(const WaitCursorWhileReading &) = delete;
};
