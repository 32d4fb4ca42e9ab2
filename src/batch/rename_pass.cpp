/*
 * Turns a rename pattern into one new name per file and applies it in the file's own folder.
 * expandRenamePattern fills the placeholders from the file name and, only when one needs it, a
 * single metadata reading; renameFile then tries that name and numbered variants without ever
 * replacing an existing file; renameFailure and renameNotification turn the plan and outcome into
 * user text. renameFiles drives the pass, and writes each new path back into the caller's list so
 * later passes use it.
 */
#include "batch/rename_pass.h"

#include "app/app_texts.h"
#include "batch/batch_log.h"
#include "platform/no_replace_rename.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

// A name without a dot gets an empty extension. A leading dot counts as the split point:
// ".profile" gives an empty base name and ".profile" as extension.
void splitFileName(const QString &fileName, QString &baseName, QString &extension)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    baseName = dot >= 0 ? fileName.left(dot) : fileName;
    extension = dot >= 0 ? fileName.mid(dot) : QString();
}

namespace {

// Only the first match is replaced, and the match ignores case, so "%D" expands like "%d" and a
// second "%d" in the pattern stays as typed.
bool replaceFirst(QString &text, const QString &placeholder, const QString &value)
{
    const qsizetype at = text.indexOf(placeholder, 0, Qt::CaseInsensitive);
    if (at < 0)
        return false;
    text.replace(at, placeholder.size(), value);
    return true;
}

const char *const kDatePlaceholders[] = {"%d", "%-d", "%.d", "%t", "%-t", "%.t", "%s", "%-s", "%.s"};

bool containsAny(const QString &text, std::initializer_list<const char *> placeholders)
{
    for (const char *p : placeholders)
        if (text.contains(QLatin1String(p), Qt::CaseInsensitive))
            return true;
    return false;
}

bool containsDatePlaceholder(const QString &text)
{
    for (const char *p : kDatePlaceholders)
        if (text.contains(QLatin1String(p), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

RenamePlan expandRenamePattern(const QString &pattern, const QString &fileName,
                               const std::function<QStringList()> &readMetadata)
{
    RenamePlan plan;
    // Surrounding spaces are dropped, so a pattern of only spaces becomes an empty name, which
    // renameFile refuses.
    plan.newName = pattern.trimmed();
    QStringList reader;
    // "%n" needs no metadata but still starts the reading here, so exifState becomes 1 for it too.
    if (containsDatePlaceholder(plan.newName) || containsAny(plan.newName, {"%n", "%x"})) {
        plan.exifState = 1;
        reader = readMetadata();
    }
    splitFileName(fileName, plan.baseName, plan.extension);
    if (!reader.isEmpty())
        replaceFirst(plan.newName, QStringLiteral("%x"), reader.at(0));
    // Index 0 of the reader result is the image number and 1 to 6 are year, month, day, hour,
    // minute and second; for example join(4, 5, dot) with hour "09" and minute "30" gives "09.30".
    if (containsDatePlaceholder(plan.newName)) {
        if (reader.size() >= 7) {
            const auto join = [&](int from, int to, const QString &sep) {
                return reader.mid(from, to - from + 1).join(sep);
            };
            const QString none, dash = QStringLiteral("-"), dot = QStringLiteral(".");
            replaceFirst(plan.newName, QStringLiteral("%d"), join(1, 3, none));
            replaceFirst(plan.newName, QStringLiteral("%-d"), join(1, 3, dash));
            replaceFirst(plan.newName, QStringLiteral("%.d"), join(1, 3, dot));
            replaceFirst(plan.newName, QStringLiteral("%t"), join(4, 5, none));
            replaceFirst(plan.newName, QStringLiteral("%-t"), join(4, 5, dash));
            replaceFirst(plan.newName, QStringLiteral("%.t"), join(4, 5, dot));
            replaceFirst(plan.newName, QStringLiteral("%s"), join(4, 6, none));
            replaceFirst(plan.newName, QStringLiteral("%-s"), join(4, 6, dash));
            replaceFirst(plan.newName, QStringLiteral("%.s"), join(4, 6, dot));
        } else {
            // Too short a result leaves the date placeholders unexpanded; renameFiles then skips
            // the rename and reports error 2.
            plan.exifState = 2;
        }
    }
    // The old name goes in after the dates, so placeholder text inside it, such as "%d", stays
    // literal.
    replaceFirst(plan.newName, QStringLiteral("%n"), plan.baseName);
    // Metadata and the pattern may hold a folder separator or NUL; the name stays a name.
    plan.newName.replace(QLatin1Char('/'), QLatin1Char('_'));
    plan.newName.replace(QChar(0), QLatin1Char('_'));
    return plan;
}

namespace {

bool nameTaken(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links, so a link whose target is gone reads as free; isSymLink() still
    // counts its name as taken.
    return info.exists() || info.isSymLink();
}

} // namespace

RenameOutcome renameFile(const QString &path, const RenamePlan &plan, bool preserveModificationTime,
                         const std::function<void(const QString &from, const QString &to)> &beforeRename,
                         const std::function<void(const QString &from, const QString &to, const QString &why)>
                             &renameFailed)
{
    RenameOutcome out;
    out.newPath = path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // With no slash, slash + 1 is 0 and the folder is empty, so the new name stays relative like
    // the path.
    const QString folder = path.left(slash + 1);
    const QDateTime modified = QFileInfo(path).lastModified();

    const auto attempt = [&](const QString &name) -> int {  // 0 done, 1 taken, -1 other error
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
            out.errorText = QStringLiteral("'") + name + QStringLiteral("'");
            return -1;
        }
        const QString target = folder + name;
        // Counted as done without touching the file, so renErr stays 0.
        if (target == path)
            return 0;  // the file has that name already
        if (nameTaken(target))
            return 1;
        if (beforeRename)
            beforeRename(path, target);
        // The kernel refuses a name that is taken, also one taken a moment ago.
        const NoReplaceRename renamed = renameWithoutReplacing(path, target);
        if (renamed.result == NoReplaceRename::Renamed) {
            out.newPath = target;
            return 0;
        }
        if (renameFailed)
            renameFailed(path, target, renamed.errorText);
        // Another file took the name between the check and the rename; it is treated like a taken
        // name, so the next number is tried.
        if (renamed.result == NoReplaceRename::TargetExists)
            return 1;
        out.errorText = renamed.errorText;
        out.renErr = int(QFileDevice::RenameError);
        return -1;
    };

    int result = attempt(plan.newName + plan.extension);
    // Names "<new> 1<ext>" to "<new> 100<ext>" follow the plain name, so at most 101 names are
    // tried before error 105.
    for (int k = 1; result == 1 && k <= 100; ++k)
        result = attempt(plan.newName + QLatin1Char(' ') + QString::number(k) + plan.extension);
    if (result == 1)
        out.renErr = 105;
    else if (result == -1 && out.renErr == 0)
        out.renErr = int(QFileDevice::RenameError);
    else if (result == 0)
        out.renErr = 0;

    // The time read before the rename is set back on the new path; a file that will not open keeps
    // whatever time it has.
    if (out.renErr == 0 && preserveModificationTime && modified.isValid()) {
        QFile renamed(out.newPath);
        if (renamed.open(QIODevice::ReadOnly))
            renamed.setFileTime(modified, QFileDevice::FileModificationTime);
    }
    return out;
}

QString renameFailure(const RenamePlan &plan, const RenameOutcome &outcome)
{
    if (plan.exifState != 2 && outcome.renErr == 0)
        return {};
    QString text = AppTexts::ltMsgNotRenamed();
    // baseName, extension and the intended new name fill "%1", "%2" and "%3"; "%2" and "%3" are
    // skipped when the text lacks them.
    text.replace(text.indexOf(QLatin1String("%1")), 2, plan.baseName);
    const qsizetype at2 = text.indexOf(QLatin1String("%2"));
    if (at2 >= 0)
        text.replace(at2, 2, plan.extension);
    const qsizetype at3 = text.indexOf(QLatin1String("%3"));
    if (at3 >= 0)
        text.replace(at3, 2, plan.newName);
    QString error = AppTexts::ltError() + QLatin1Char(' ');
    // A missing date is reported before any rename code, since no rename was tried then.
    if (plan.exifState == 2)
        error += QStringLiteral("2=") + AppTexts::ltErrNoEXIF();
    else if (outcome.renErr == 105)
        error += QStringLiteral("105=") + AppTexts::ltErrFilename();
    else
        error += QString::number(outcome.renErr) + QLatin1Char('=') + outcome.errorText;
    return text + QLatin1Char('\n') + error;
}

QStringList renameNotification(const RenamePlan &plan, const RenameOutcome &outcome, const QString &progressPrefix)
{
    if (const QString failure = renameFailure(plan, outcome); !failure.isEmpty())
        return {AppTexts::ltErrNotRenamed(), progressPrefix + failure};
    return {AppTexts::ltMsgRenamed(),
            progressPrefix + plan.baseName + QStringLiteral(" -> ") + outcome.newPath.section(QLatin1Char('/'), -1)};
}

void renameFiles(const BatchJob &job, BatchState &s, QStringList &files,
                 const std::function<MetadataReading(qint64)> &readMetadata,
                 const std::function<void(const QStringList &)> &notify, BatchLog *log)
{
    const auto logRename = [log](const QString &from, const QString &to) {
        if (log)
            log->writeRenameBegins(from, to);
    };
    const auto logRenameFailed = [log](const QString &from, const QString &to, const QString &why) {
        if (log)
            log->writeRenameFailed(from, to, why);
    };
    const auto notRenamed = [&](const QString &path, const QString &why) {
        noteFileProblem(s, BatchWork::Rename, path, AppTexts::ltErrNotRenamed() + QStringLiteral(": ") + why);
    };
    forEachPassFile(s, files, BatchWork::Rename, AppTexts::ltErrNotRenamed(), notify,
                    [&](const QString &path, const QFileInfo &info) {
        // The index is read before the pattern is expanded, so the reading and the list update
        // address this file.
        const qint64 index = s.fileIndex;
        QString readFailure;
        const RenamePlan plan = expandRenamePattern(job.docname, info.fileName(), [&] {
            MetadataReading reading = readMetadata(index);
            readFailure = reading.failure;
            return reading.readerResult;
        });
        // The file's dates are unknown, not absent: it keeps its name, and the user reads why.
        if (!readFailure.isEmpty()) {
            notify({AppTexts::ltErrNotRenamed(), s.progressPrefix + readFailure});
            notRenamed(path, readFailure);
            return;
        }
        RenameOutcome outcome;
        if (plan.exifState != 2) {
            // Set before the attempt, so a rename that then fails still marks the batch as
            // changed.
            s.changed = 1;
            outcome = renameFile(path, plan, job.preserve, logRename, logRenameFailed);
            if (outcome.renErr == 0)
                files[index] = outcome.newPath;
        }
        notify(renameNotification(plan, outcome, s.progressPrefix));
        if (const QString failure = renameFailure(plan, outcome); !failure.isEmpty())
            notRenamed(path, failure);
    });
}
