#include "mainwindow/map_engine_start.h"

#include <QList>
#include <QtGlobal>
#include <unistd.h>

ProcessUsers processUsers()
{
    ProcessUsers users;
    if (::getresuid(&users.real, &users.effective, &users.saved) != 0)
        users = {0, 0, 0}; // not known: taken as root, the case in which the engine would end the program
    return users;
}

bool webSandboxSwitchedOff(const std::optional<QByteArray> &disableSandbox, const QByteArray &chromiumFlags)
{
    // The engine takes the variable's presence, whatever its value ("0" and "" too).
    if (disableSandbox)
        return true;
    const QList<QByteArray> flags = chromiumFlags.simplified().split(' ');
    return flags.contains(QByteArrayLiteral("--no-sandbox"));
}

bool mapEngineCanStart(const ProcessUsers &users, bool sandboxSwitchedOff)
{
    if (sandboxSwitchedOff)
        return true;
    return users.real != 0 && users.real == users.effective && users.real == users.saved;
}

bool mapEngineCanStartHere()
{
    std::optional<QByteArray> disable;
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        disable = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    return mapEngineCanStart(processUsers(), webSandboxSwitchedOff(disable, qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
}
