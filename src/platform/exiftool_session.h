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

// Time limit of one command: ample for writing a video of several gigabytes in place on a
// slow disk, and still an end for one that hangs.
constexpr int kCommandTimeLimitMs = 30 * 60 * 1000;

class ExifToolSession {
public:
    explicit ExifToolSession(const QString &program);
    ~ExifToolSession();  // ends the running ExifTool
    ExifToolSession(const ExifToolSession &) = delete;
    ExifToolSession &operator=(const ExifToolSession &) = delete;

    // Runs one command, given as the arguments of a one-off run (options, "--", absolute
    // paths), and answers as runProgram() would: the exit code and the output with the
    // error text merged in. ExifTool starts on first use and again after it has died; a
    // death in the middle of a command fails that command. A command that outlasts the time
    // limit is stopped so that ExifTool can finish its file, and fails.
    ProcessResult run(const QStringList &arguments);

    // Called about every 30 ms while a command runs, so the window stays alive.
    void setWhileWaiting(std::function<void()> turn);
    // Each command's time limit (kCommandTimeLimitMs unless set).
    void setTimeLimit(int ms);

    // Ends the running ExifTool ("-stay_open False"); the next command starts a new one.
    void end();

    // Gives the session up: stops the running ExifTool, or the process of a command running
    // on its own, also one that is stopped or stuck (SIGCONT, SIGINT so that ExifTool
    // finishes a file it is copying, and SIGKILL after a grace period with the turns going
    // on; one that outlasts even that is let go). May be called at any time, also from the
    // while-waiting turn: the command in flight then fails and says its file was not
    // finished, and so does every later command, at once and without starting anything.
    void abandon();

    // The running ExifTool's process id, 0 when none runs.
    qint64 processId() const;

    // Ends every session's ExifTool (connected to the application's quit).
    static void endAll();
    // The process ids of the ExifTools that sessions have started and not yet seen end,
    // oldest first.
    static QList<qint64> startedProcessIds();
    // How many ExifTools sessions have started in this program run.
    static quint64 startedCount();

private:
    bool ensureStarted(ProcessResult &failure);
    ProcessResult runInSession(const QStringList &lines, const QStringList &arguments);
    bool programGivesStatus();
    ProcessResult runOnItsOwn(const QStringList &arguments, ProcessOptions options);
    ProcessResult failedCommand(const QByteArray &partialOutput, const QStringList &arguments, bool timedOut);
    void dropProcess();

    QString m_program;
    std::unique_ptr<QProcess> m_process;
    qint64 m_processId = 0;
    QByteArray m_unread;     // what the kept-open ExifTool wrote before abandon() stopped it
    QByteArray m_token;      // makes the end-of-command marker one no file's text can forge
    quint64 m_commands = 0;
    bool m_busy = false;
    bool m_endAfterCommand = false;
    bool m_inSession = false;   // the command in flight went to the kept-open ExifTool
    bool m_abandoned = false;   // abandon() was called: no command runs any more
    bool m_stopping = false;    // a process is being stopped (its turns must not stop it again)
    bool m_versionUnanswered = false;
    int m_timeLimitMs = kCommandTimeLimitMs;
    std::function<void()> m_whileWaiting;
};
