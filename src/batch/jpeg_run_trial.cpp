#include "batch/jpeg_run_trial.h"

#include "batch/jpeg_metadata_segments.h"
#include "batch/value_limits.h"
#include "platform/private_temp.h"

#include <QFile>
#include <QUuid>

namespace {

// The arguments of a run (options, tags, "--", a path) that writes its result for the file at
// `source` to the new file `copy` instead of in place; empty when they hold no "--".
QStringList runOnCopy(QStringList runArguments, const QString &source, const QString &copy)
{
    runArguments.removeAll(QStringLiteral("-overwrite_original_in_place"));
    const qsizetype end = runArguments.lastIndexOf(QStringLiteral("--"));
    if (end < 0)
        return {};
    runArguments = runArguments.first(end);
    runArguments << QStringLiteral("-o") << copy << QStringLiteral("--") << source;
    return runArguments;
}

} // namespace

bool jpegRunsKeepBlocksWhole(const QString &path, const QList<QStringList> &runs,
                             const std::function<bool(const QStringList &)> &writeCopy)
{
    const std::optional<JpegSegments> before = readJpegSegments(path);
    if (!before || runs.isEmpty() || (runs.size() == 1 && surelyKeepsBlocksWhole(*before, runs.first())))
        return true;
    const QString folder = privateTempFolderNow();
    if (folder.isEmpty())
        return false;  // cannot be measured: not written
    QStringList copies;
    bool written = true;
    QString source = path;
    bool writesXmp = false;
    for (const QStringList &run : runs) {
        const QString copy = folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces)
            + QStringLiteral(".jpg");
        const QStringList arguments = runOnCopy(run, source, copy);
        written = !arguments.isEmpty() && writeCopy(arguments);
        copies << copy;
        if (!written)
            break;
        writesXmp = writesXmp || jpegBlockBytes(run).xmp > 0;
        source = copy;
    }
    const std::optional<JpegSegments> after = written ? readJpegSegments(copies.last()) : std::nullopt;
    for (const QString &copy : copies)
        QFile::remove(copy);
    if (!after)
        return true;  // the runs themselves fail the same way, and say why
    return keepsJpegBlocksWhole(*before, *after, writesXmp);
}
