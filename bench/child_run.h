#pragma once
// A benchmark measures in a fresh child process of its own program, so that nothing the
// parent did before counts.

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

// Runs this program again with the arguments "--child" and `argument`, on the offscreen
// platform unless QT_QPA_PLATFORM names one (a display, say), and prints what it printed.
// Returns its exit code. With `turning`, this program's event loop turns meanwhile (for what
// the parent runs beside the child).
inline int runChildOfThisProgram(const QString &argument, bool turning = false)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), argument});
    if (turning)
        while (!child.waitForFinished(50))
            QCoreApplication::processEvents();
    else
        child.waitForFinished(-1);
    std::fputs(child.readAllStandardOutput().constData(), stdout);
    std::fflush(stdout);
    return child.exitCode();
}

// Ends a child once it has printed its measurement: what it printed is flushed, and nothing is
// torn down, since tearing down is not measured.
[[noreturn]] inline void endChild(int code = 0)
{
    std::fflush(stdout);
    std::_Exit(code);
}

// The main() of a benchmark that measures in children: with "--child <argument>" this program
// is such a child and runs `child`; otherwise it runs `parent` under a core application, which
// prepares what is measured and starts the children with runChildOfThisProgram().
inline int benchmarkMain(int argc, char **argv, const std::function<int(int, char **, const QString &)> &child,
                         const std::function<int()> &parent)
{
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return child(1, argv, QString::fromLocal8Bit(argv[2]));
    QCoreApplication application(argc, argv);
    return parent();
}
