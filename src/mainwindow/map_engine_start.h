#pragma once
// Whether the map's web engine can start in this process. The engine protects itself from the
// pages it shows with a sandbox, which it cannot set up for a process that runs as root (or
// with a user id it was given, such as a setuid program): there it ends the whole process the
// moment it starts, taking the file list and the form with it. The map window is therefore
// not opened there; the user is told why instead.

#include <QByteArray>
#include <optional>
#include <sys/types.h>

// The user ids of a process: real, effective and saved.
struct ProcessUsers {
    uid_t real = 0;
    uid_t effective = 0;
    uid_t saved = 0;
};

// The user ids of this process.
ProcessUsers processUsers();

// Whether the engine's sandbox was switched off for this run, by the variables that switch it
// off: QTWEBENGINE_DISABLE_SANDBOX set (to any value), or "--no-sandbox" among
// QTWEBENGINE_CHROMIUM_FLAGS. `disableSandbox` is nothing when the variable is not set.
bool webSandboxSwitchedOff(const std::optional<QByteArray> &disableSandbox, const QByteArray &chromiumFlags);

// Whether the engine starts for a process with `users`: with its sandbox, only for an
// ordinary user whose three ids agree; with the sandbox switched off, always.
bool mapEngineCanStart(const ProcessUsers &users, bool sandboxSwitchedOff);

// The same for this process and its environment.
bool mapEngineCanStartHere();
