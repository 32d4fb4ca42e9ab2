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
    // error text merged in. One that died at its memory bound (outOfMemory) answers only
    // what became of a file it was copying in place, for the caller to word the rest.
    // ExifTool starts on first use and again after it has died; a death in the middle of a
    // command fails that command. A command that outlasts the time limit, or writes more than
    // the output limit, is stopped so that ExifTool can finish its file, and fails.
    ProcessResult run(const QStringList &arguments);

    // Called about every kToolTurnMs while a command runs, so the window stays alive.
    void setWhileWaiting(std::function<void()> turn);
    // Each command's time limit (kCommandTimeLimitMs unless set).
    void setTimeLimit(int ms);

    // Ends the running ExifTool ("-stay_open False"), and what it started; the next command
    // starts a new one.
    void end();

    // Gives the session up: stops the running ExifTool, or the process of a command running
    // on its own, with everything it started, also one that is stopped or stuck (SIGCONT,
    // SIGINT so that ExifTool finishes a file it is copying, and SIGKILL after a grace period
    // with the turns going on; one that outlasts even that is let go). May be called at any time, also from the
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
    // Where the session stands. Only these moves happen: Idle to OnItsOwn when a command
    // starts, OnItsOwn to InSession when it goes to the kept-open ExifTool, back to Idle when
    // it is answered; any of them to Stopping while a process is stopped, and back; any state
    // to Abandoned, for good.
    enum class State {
        Idle,       // no command runs (a kept-open ExifTool may wait for the next)
        OnItsOwn,   // a command runs in a process of its own, or ExifTool's version is asked
        InSession,  // a command runs in the kept-open ExifTool
        Stopping,   // a process is being stopped: its turns neither stop nor end it again
        Abandoned,  // abandon() was called: no command runs any more, nothing starts
    };
    // Why a command in the kept-open ExifTool got no answer.
    enum class Unanswered { Ended, TimedOut, OutputOverLimit };

    bool ensureStarted(ProcessResult &failure);
    bool keptOpenWaits();
    ProcessResult runInSession(const QStringList &lines, const QStringList &arguments);
    bool programGivesStatus();
    ProcessResult runOnItsOwn(const QStringList &arguments, ProcessOptions options);
    ProcessResult failedCommand(const QByteArray &partialOutput, const QStringList &arguments, Unanswered why);
    bool stopKeptOpen(int graceMs, const std::function<void()> &turn, ToolOutput *output = nullptr);
    void dropProcess();

    QString m_program;
    std::unique_ptr<QProcess> m_process;
    qint64 m_processId = 0;  // also its process group, which outlives it while anything it started runs
    QByteArray m_token;      // makes the end-of-command marker one no file's text can forge
    quint64 m_commands = 0;
    State m_state = State::Idle;
    // end() was asked from a turn while a command ran: ExifTool ends once it is answered.
    bool m_endAfterCommand = false;
    // The version question went unanswered in its time: not asked again in this session.
    bool m_versionUnanswered = false;
    ToolOutput *m_reading = nullptr;  // what the command in the kept-open ExifTool has written
    int m_timeLimitMs = kCommandTimeLimitMs;
    std::function<void()> m_whileWaiting;
};
