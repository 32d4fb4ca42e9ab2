#include "batch/in_place_run.h"

#include "app/app.h"

#include <QLocale>

bool rewritesInPlace(const QStringList &run)
{
    return run.contains(QStringLiteral("-overwrite_original_in_place"));
}

QString noRoomToRewriteInPlaceText(qint64 freeRoom, qint64 needed)
{
    const QLocale locale;
    return App::ltErrorNoRoomInPlace().arg(locale.formattedDataSize(freeRoom), locale.formattedDataSize(needed));
}

QString notInPlaceText(const FileWriteWatch::Outcome &outcome)
{
    if (outcome.inPlace)
        return {};
    QString text = App::ltErrorNotInPlace() + QLatin1Char(' ') + App::ltErrorNotInPlaceMayHoldWrite();
    if (outcome.otherNames > 0)
        text += QLatin1Char(' ')
            + (outcome.otherNamesChanged ? App::ltErrorNotInPlaceTornLinks() : App::ltErrorNotInPlaceOldLinks())
                  .arg(outcome.otherNames);
    return text;
}

QString keptCopyText(const FileSnapshot::RestoreOutcome &outcome, const QString &copyPath)
{
    if (outcome.result == FileSnapshot::Restore::OtherFile)
        return App::ltErrorCopyKeptOtherFile().arg(copyPath);
    if (outcome.result == FileSnapshot::Restore::FileReplaced)
        return App::ltErrorCopyKeptReplaced().arg(copyPath);
    if (outcome.result == FileSnapshot::Restore::CopyChanged)
        return App::ltErrorCopyKeptCutShort().arg(copyPath);
    if (outcome.result == FileSnapshot::Restore::PartlyPutBack) {
        const QString putBack = QLocale().formattedDataSize(outcome.putBack);
        return outcome.whyNot.isEmpty() ? App::ltErrorCopyKeptPartlyCut().arg(putBack, copyPath)
                                        : App::ltErrorCopyKeptPartlyFailed().arg(outcome.whyNot, putBack, copyPath);
    }
    if (outcome.result == FileSnapshot::Restore::TimesNotSet)
        return App::ltErrorCopyKeptTimesNotSet().arg(outcome.whyNot, copyPath);
    if (outcome.result == FileSnapshot::Restore::NotClosed)
        return App::ltErrorCopyKeptNotClosed().arg(outcome.whyNot, copyPath);
    return App::ltErrorCopyKeptFailed().arg(outcome.whyNot, copyPath);
}
