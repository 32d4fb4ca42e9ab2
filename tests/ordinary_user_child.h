#pragma once
// A test of this test program run again in a child process as an ordinary user: for what
// only such a user meets (a file it may not read), which root never does.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <optional>
#include <unistd.h>

// Runs the test `test` in a child process as an ordinary user, with the environment
// variable `variable` set to `value`: as this program runs when it runs as one; as root,
// as the user nobody (through setpriv), whose temporary folder is then `tempFolder`, made
// its own. Returns all it printed; nothing when no ordinary user can be had.
inline std::optional<QString> runChildTestAsOrdinaryUser(const QString &test, const char *variable,
                                                         const QString &value, const QString &tempFolder)
{
    QString program = QCoreApplication::applicationFilePath();
    QStringList arguments{QStringLiteral("--gtest_filter=") + test};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variable), value);
    if (::geteuid() == 0) {
        constexpr uid_t kNobody = 65534;
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty() || ::chown(QFile::encodeName(tempFolder).constData(), kNobody, kNobody) != 0)
            return std::nullopt;
        arguments.prepend(program);
        arguments = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups"), QStringLiteral("--")}
                    + arguments;
        program = setpriv;
        env.insert(QStringLiteral("TMPDIR"), tempFolder);
        env.insert(QStringLiteral("HOME"), tempFolder);
    }
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(program, arguments);
    child.waitForFinished(240000);
    return QString::fromUtf8(child.readAllStandardOutput() + child.readAllStandardError());
}
