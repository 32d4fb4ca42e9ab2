/*
 * Helpers shared by the rename and file-date passes: the "x of y" prefix, the recording of a
 * file's problem, and the loop over the files that both passes run with their own handler.
 */
#include "batch/batch_state.h"

#include "app/app_texts.h"
#include "batch/batch_stop.h"
#include "batch/first_pass.h"

// Counts from one: fileIndex 2 with lastFile 11 gives "3 of 12: ", the middle word coming from
// AppTexts.
QString passProgressPrefix(qint64 fileIndex, qint64 lastFile)
{
    return QString::number(fileIndex + 1) + QLatin1Char(' ') + AppTexts::ltMsgXofY() + QLatin1Char(' ')
        + QString::number(lastFile + 1) + QStringLiteral(": ");
}

void noteFileProblem(BatchState &s, BatchWork work, const QString &path, const QString &reason)
{
    addFileProblem(s.problems, {s.fileIndex, path, work, reason});
}

void forEachPassFile(BatchState &s, const QStringList &files, BatchWork work, const QString &missingHeadline,
                     const std::function<void(const QStringList &)> &notify,
                     const std::function<void(const QString &path, const QFileInfo &info)> &handle)
{
    // The loop keeps s.fileIndex at the file being handled, which noteFileProblem and the handler
    // read. It ends at lastFile, at the end of the list, or at a stop request checked before each
    // file.
    for (s.fileIndex = 0; s.fileIndex <= s.lastFile && s.fileIndex < files.size() && !batchStopRequested();
         ++s.fileIndex) {
        // leftUntouched may be shorter than the list; a file with no entry there is handled.
        if (s.fileIndex < s.leftUntouched.size() && s.leftUntouched.at(s.fileIndex))
            continue;
        s.progressPrefix = passProgressPrefix(s.fileIndex, s.lastFile);
        const QString path = files.at(s.fileIndex);
        const QFileInfo info(path);
        if (s.showPosition)
            s.showPosition(s.progressPrefix + info.fileName());
        // Each file gives the event loop its turn, as in pass 1: the window stays alive, and a
        // stop asked for meanwhile (Quit, SIGTERM) comes before this file has begun.
        batchEventLoopTurn();
        if (batchStopRequested())
            break;
        // A folder at the path is reported and recorded like a missing file, and the handler never
        // sees it.
        if (!info.exists() || info.isDir()) {
            notify({missingHeadline, s.progressPrefix + info.fileName() + QLatin1Char(' ') + AppTexts::ltErrNoFile1()});
            noteFileProblem(s, work, path, AppTexts::ltErrNoFile());
        } else {
            handle(path, info);
        }
    }
}
