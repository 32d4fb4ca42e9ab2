#include "batch/batch_log.h"

#include "app/app_texts.h"
#include "batch/batch_stop.h"
#include "batch/file_outcomes.h"
#include "platform/background_removal.h"
#include "platform/name_text.h"
#include "platform/regular_file.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

BatchLog::BatchLog(const QString &path, std::function<void(const QStringList &)> notify)
    : m_path(path), m_notify(std::move(notify))
{
    QString whyNot;
    m_fd = openRegularFileForWriting(path, &whyNot);
    if (m_fd >= 0)
        m_writing = true;
    else
        fail(whyNot);
}

BatchLog::~BatchLog() { closeInBackground(m_fd); }

void BatchLog::writeHead(const QString &program, const QStringList &arguments)
{
    // Once the batch's ExifTool is given up no command starts any more: this one is logged
    // with its outcome, as not run.
    const Head head{QDateTime::currentDateTime(), program, arguments, !batchToolGivenUp()};
    if (head.started)
        write([&](QTextStream &lines) { writeLogBegins(lines, program, arguments); });
    if (m_held)
        *m_held << HeldEntry{head.at, program, arguments, head.started, {}};
    else
        m_head = head;
}

void BatchLog::writeTail(const TagRunOutcome &outcome)
{
    if (m_held && !m_held->isEmpty()) {
        m_held->last().outcome = outcome;
        return;
    }
    const std::optional<Head> head = std::exchange(m_head, std::nullopt);
    if (head && !head->started) {
        writeNotRun(head->program, head->arguments, outcome.output);
        return;
    }
    write([&](QTextStream &lines) {
        if (head)
            writeLogHead(lines, head->program, head->arguments, head->at);
        writeLogTail(lines, outcome);
    });
}

void BatchLog::writeNotRun(const QString &program, const QStringList &arguments, const QString &why)
{
    if (m_held) {
        *m_held << HeldEntry{QDateTime::currentDateTime(), program, arguments, false, {0, why}};
        return;
    }
    write([&](QTextStream &lines) { writeLogNotRun(lines, program, arguments, why); });
}

void BatchLog::holdRuns(const QString &path, const QString &keptCopy)
{
    if (!m_held)
        m_held.emplace();
    writeLines({AppTexts::ltLogKeptCopy().arg(shellQuoteWord(path), shellQuoteWord(keptCopy))});
}

void BatchLog::releaseRuns(const QString &undoneWhy)
{
    const QList<HeldEntry> held = std::exchange(m_held, std::nullopt).value_or(QList<HeldEntry>());
    write([&](QTextStream &lines) {
        for (const HeldEntry &entry : held) {
            if (!entry.ran) {
                writeLogNotRun(lines, entry.program, entry.arguments, entry.outcome.output, entry.at);
            } else if (!undoneWhy.isEmpty()) {
                writeLogUndone(lines, entry.at, entry.program, entry.arguments, entry.outcome, undoneWhy);
            } else {
                writeLogHead(lines, entry.program, entry.arguments, entry.at);
                writeLogTail(lines, entry.outcome);
            }
        }
    });
}

void BatchLog::writeLines(const QStringList &lines)
{
    // Each a shell comment, so the log fed to a shell runs nothing here either; a line that
    // holds a line break (a file's name may) is quoted as a command's words are, to stay one.
    write([&](QTextStream &stream) {
        for (const QString &line : lines) {
            stream << '#';
            if (!line.isEmpty())
                stream << ' ' << (holdsControlCharacter(line) ? shellQuoteWord(line) : line);
            stream << '\n';
        }
    });
}

void BatchLog::writeRenameBegins(const QString &from, const QString &to)
{
    write([&](QTextStream &lines) { lines << kRenamesMark << shellQuoteWord(from) << ' ' << shellQuoteWord(to) << '\n'; });
}

void BatchLog::writeRenameFailed(const QString &from, const QString &to, const QString &why)
{
    write([&](QTextStream &lines) {
        lines << kRenameFailedMark << shellQuoteWord(from) << ' ' << shellQuoteWord(to) << ": "
              << (holdsControlCharacter(why) ? shellQuoteWord(why) : why) << '\n';
    });
}

void BatchLog::writeFileDatesBegin(const QString &path, const QDateTime &when, bool creation, bool modification)
{
    // With its offset from UTC, so the line says the same moment wherever it is read.
    const QString date = when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODate);
    write([&](QTextStream &lines) {
        lines << kFileDatesMark << shellQuoteWord(path);
        if (creation)
            lines << " creation=" << date;
        if (modification)
            lines << " modification=" << date;
        lines << '\n';
    });
}

void BatchLog::write(const std::function<void(QTextStream &)> &lines)
{
    if (!m_writing)
        return;
    QString text;
    QTextStream stream(&text);
    lines(stream);
    stream.flush();
    // Written through at once, so a full disk or a file-size limit shows here. The file's
    // own write would count a write cut short at the limit as done without saying why.
    const QByteArray bytes = text.toUtf8();
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            fail(qt_error_string(written < 0 ? errno : EIO));
            return;
        }
        done += written;
    }
}

void BatchLog::fail(const QString &reason)
{
    m_writing = false;
    m_notify({errorHeadline(QFileInfo(m_path).fileName()),
              QDir::toNativeSeparators(m_path) + QStringLiteral(": ") + reason});
}
