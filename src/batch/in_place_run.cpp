#include "batch/in_place_run.h"

#include "app/app.h"

#include <QLocale>

namespace {

// What a run may add besides its arguments: new segments and boxes, XMP padding, IPTC text
// converted to UTF-8 (two bytes at most for each byte it holds).
constexpr qint64 kRunAllowance = 1 << 20;
// An argument's bytes as XMP may escape them ("&quot;" for '"').
constexpr qint64 kEscapeFactor = 6;

} // namespace

bool rewritesInPlace(const QStringList &run)
{
    return run.contains(QStringLiteral("-overwrite_original_in_place"));
}

qint64 roomToRewriteInPlace(qint64 fileSize, const QList<QStringList> &runs)
{
    qint64 growth = 0;
    for (const QStringList &run : runs) {
        growth += kRunAllowance;
        for (const QString &argument : run)
            growth += kEscapeFactor * argument.toUtf8().size();
    }
    // The new copy (the file and what the runs add), and the file's own growth.
    return fileSize + 2 * growth;
}

QString noRoomToRewriteInPlaceText(qint64 freeRoom, qint64 needed)
{
    const QLocale locale;
    return App::ltErrorNoRoomInPlace().arg(locale.formattedDataSize(freeRoom), locale.formattedDataSize(needed));
}

QString notInPlaceText(const InPlaceWriteWatch::Outcome &outcome)
{
    if (outcome.inPlace)
        return {};
    QString text = App::ltErrorNotInPlace();
    if (outcome.otherNames > 0)
        text += QLatin1Char(' ')
            + (outcome.otherNamesChanged ? App::ltErrorNotInPlaceTornLinks() : App::ltErrorNotInPlaceOldLinks())
                  .arg(outcome.otherNames);
    return text;
}

QString keptCopyText(const FileSnapshot::RestoreOutcome &outcome, const QString &copyPath)
{
    if (outcome.result == FileSnapshot::Restore::FileReplaced)
        return App::ltErrorCopyKeptReplaced().arg(copyPath);
    return App::ltErrorCopyKeptFailed().arg(outcome.whyNot, copyPath);
}
