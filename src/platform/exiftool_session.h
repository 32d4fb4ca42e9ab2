#pragma once
// One ExifTool that stays running and takes command after command ("-stay_open True -@ -"),
// so a batch pays ExifTool's start-up once instead of once per file. A command whose
// arguments cannot pass ExifTool's argument-file reading unchanged runs in a process of its
// own, exactly as a one-off run would; so does every command of an ExifTool older than
// 12.10, whose answers do not tell the command's exit status.

#include "platform/process_runner.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QProcess;

class ExifToolSession {
public:
    explicit ExifToolSession(const QString &program);
    ~ExifToolSession();  // ends the running ExifTool
    ExifToolSession(const ExifToolSession &) = delete;
    ExifToolSession &operator=(const ExifToolSession &) = delete;

    // Runs one command, given as the arguments of a one-off run (options, "--", absolute
    // paths), and answers as runProgram() would: the exit code and the output with the
    // error text merged in. ExifTool starts on first use and again after it has died; a
    // death in the middle of a command fails that command.
    ProcessResult run(const QStringList &arguments);

    // Called about every 30 ms while a command runs, so the window stays alive.
    void setWhileWaiting(std::function<void()> turn);

    // Ends the running ExifTool ("-stay_open False"); the next command starts a new one.
    void end();

    // Kills the running ExifTool, or the process of a command running on its own, at once
    // (also one that is stopped or stuck). May be called at any time, also from the
    // while-waiting turn: the command in flight then fails and says its file was not
    // finished. The next command starts a new ExifTool.
    void abandon();

    // The running ExifTool's process id, 0 when none runs.
    qint64 processId() const;

    // Ends every session's ExifTool (connected to the application's quit).
    static void endAll();
    // The process ids of every ExifTool a session has started, oldest first.
    static QList<qint64> startedProcessIds();

private:
    bool ensureStarted(ProcessResult &failure);
    ProcessResult runInSession(const QStringList &lines, const QStringList &arguments);
    bool programGivesStatus();
    ProcessResult runOnItsOwn(const QStringList &arguments, ProcessOptions options = {});
    ProcessResult failedCommand(const QByteArray &partialOutput, const QStringList &arguments);

    QString m_program;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_token;      // makes the end-of-command marker one no file's text can forge
    quint64 m_commands = 0;
    bool m_busy = false;
    bool m_endAfterCommand = false;
    bool m_abandoned = false;  // abandon() was called during the command in flight
    std::function<void()> m_whileWaiting;
};
