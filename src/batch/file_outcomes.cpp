/*
 * Keeps a list of per-file problems and turns it into the texts that report a batch's outcome.
 * Problems are added without repeats, and the counting helpers count files rather than problems,
 * so a file with several reasons counts once. The end status, the stopped-batch report and the
 * problem list are all built from that same list. A folder check uses access() to tell a refused
 * write apart from other system errors.
 */
#include "batch/file_outcomes.h"

#include "app/app_texts.h"
#include "app/reason_lines.h"
#include "platform/tool_memory.h"

#include "platform/name_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <unistd.h>

void addFileProblem(QList<FileProblem> &problems, const FileProblem &problem)
{
    // Only the index and reason are compared, so a repeat is dropped even if its work or path
    // differs. The scan is linear, once for each problem added.
    for (const FileProblem &known : problems)
        if (known.index == problem.index && known.reason == problem.reason)
            return;
    problems << problem;
}

qint64 filesWithProblems(const QList<FileProblem> &problems, BatchWork work)
{
    // A set of indexes counts each file once: problems at entries 3, 3 and 5 give 2.
    QSet<qint64> files;
    for (const FileProblem &p : problems)
        if (p.work == work)
            files.insert(p.index);
    return files.size();
}

QString errorHeadline(const QString &why) { return AppTexts::ltError() + QStringLiteral(": ") + why; }

// The bound is shifted right by 20, which divides it by 1048576.
QString exifToolMemoryText() { return AppTexts::ltErrorToolMemory().arg(kToolMemoryBound >> 20); }

QString unwritableFolderText(const QString &path, int folderError, const QString &exifToolOutput)
{
    // ExifTool's words when it cannot open the new version of a file (its "_exiftool_tmp").
    if (folderError == 0 || !exifToolOutput.contains(QLatin1String("Error creating file")))
        return {};
    return AppTexts::ltErrorFolderUnwritable().arg(displayedName(QFileInfo(path).absolutePath()),
                                                    qt_error_string(folderError), exifToolOutput.trimmed());
}

int folderWriteError(const QString &folder)
{
    // Creating ExifTool's new version of a file needs both write and search permission on the
    // folder.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0)
        return 0;
    const int error = errno;
    // Other errors, such as ENOENT for a folder that is gone, return 0, so they are never reported
    // as a refusal.
    return error == EACCES || error == EPERM || error == EROFS ? error : 0;
}

namespace {

// "N file(s) not written." and the like: the files left without `work`.
QString filesWithout(BatchWork work, qint64 files)
{
    QString words;
    switch (work) {
    case BatchWork::Tags:
        words = AppTexts::ltNotWrittenCount();
        break;
    case BatchWork::Rename:
        words = AppTexts::ltNotRenamedCount();
        break;
    case BatchWork::FileDates:
        words = AppTexts::ltFileDatesNotSetCount();
        break;
    }
    return QString::number(files) + QLatin1Char(' ') + words;
}

} // namespace

QString batchEndDetail(qint64 entries, bool changed, const QList<FileProblem> &problems)
{
    const qint64 notWritten = filesWithProblems(problems, BatchWork::Tags);
    // Only Tags problems lower the processed count: with 10 entries and 2 files not written, this
    // gives "8". Files with rename or file-date problems still count as processed.
    QString text = changed ? QString::number(entries - notWritten) + QLatin1Char(' ') + AppTexts::ltProcessedCount()
                           : AppTexts::ltProcessedNone();
    for (const BatchWork work : {BatchWork::Tags, BatchWork::Rename, BatchWork::FileDates})
        if (const qint64 files = filesWithProblems(problems, work); files > 0)
            text += QLatin1Char(' ') + filesWithout(work, files);
    return text;
}

QStringList stoppedBatchReport(const QStringList &files, qint64 lastFile, const QList<UndoneWork> &undone,
                               const QList<bool> &leftUntouched)
{
    QStringList lines{AppTexts::ltProcessingStopped()};
    for (const UndoneWork &left : undone) {
        QStringList paths;
        // A negative start is clamped to 0, and the walk includes lastFile; value() returns false
        // past the end of leftUntouched.
        for (qint64 i = qMax<qint64>(left.from, 0); i <= lastFile; ++i) {
            // A file pass 1 left untouched was never to be renamed or get new dates.
            const bool refused = left.work != BatchWork::Tags && leftUntouched.value(i);
            if (!files.value(i).isEmpty() && !refused)
                paths << QDir::toNativeSeparators(files.value(i));
        }
        if (!paths.isEmpty())
            lines << filesWithout(left.work, paths.size()) << paths;
    }
    return lines;
}

QString batchEndStatus(qint64 entries, bool changed, const QList<FileProblem> &problems)
{
    return AppTexts::ltProcessedEnd() + QStringLiteral(". ") + batchEndDetail(entries, changed, problems);
}

QStringList fileProblemReport(const QList<FileProblem> &problems)
{
    if (problems.isEmpty())
        return {};
    QList<NamedReason> named;
    named.reserve(problems.size());
    for (const FileProblem &p : problems)
        named.append({p.index, QDir::toNativeSeparators(p.path), p.reason});
    return QStringList{AppTexts::ltNotWrittenHead()} + reasonLines(named);
}
