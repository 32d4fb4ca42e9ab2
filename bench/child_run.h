#pragma once
// A benchmark measures in a fresh child process of its own program, so that nothing the
// parent did before counts.

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <cstdio>

// Runs this program again with the arguments "--child" and `argument`, on the offscreen
// platform unless QT_QPA_PLATFORM names one (a display, say), and prints what it printed.
// Returns its exit code.
inline int runChildOfThisProgram(const QString &argument)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), argument});
    child.waitForFinished(-1);
    std::fputs(child.readAllStandardOutput().constData(), stdout);
    std::fflush(stdout);
    return child.exitCode();
}
