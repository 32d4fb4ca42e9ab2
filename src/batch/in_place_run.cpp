/*
 * Turns what happened to an in-place write into the texts of AppTexts shown to the user. A run
 * counts as in-place by one ExifTool option. Each text function returns an empty string when there
 * is nothing to report, so callers can test for emptiness before adding it. Byte counts are
 * formatted in the current locale, and each copy-restore result gets its own text.
 */
#include "batch/in_place_run.h"

#include "app/app_texts.h"
#include "platform/exiftool_temp_file.h"

#include <QFileInfo>
#include <QLocale>

bool rewritesInPlace(const QStringList &run)
{
    // The option must stand as an argument of its own; a longer argument that merely contains this
    // text does not count.
    return run.contains(QStringLiteral("-overwrite_original_in_place"));
}

QString noRoomToRewriteInPlaceText(qint64 freeRoom, qint64 needed)
{
    const QLocale locale;
    return AppTexts::ltErrorNoRoomInPlace().arg(locale.formattedDataSize(freeRoom), locale.formattedDataSize(needed));
}

QString notInPlaceText(const FileWriteWatch::Outcome &outcome)
{
    if (outcome.inPlace)
        return {};
    QString text = AppTexts::ltErrorNotInPlace() + QLatin1Char(' ') + AppTexts::ltErrorNotInPlaceMayHoldWrite();
    // Links are mentioned only when the file had other names. The torn-links text is used when
    // those names changed, and the count of names fills the text.
    if (outcome.otherNames > 0)
        text += QLatin1Char(' ')
            + (outcome.otherNamesChanged ? AppTexts::ltErrorNotInPlaceTornLinks() : AppTexts::ltErrorNotInPlaceOldLinks())
                  .arg(outcome.otherNames);
    return text;
}

QString keptCopyText(const FileSnapshot::RestoreOutcome &outcome, const QString &copyPath)
{
    if (outcome.result == FileSnapshot::Restore::OtherFile)
        return AppTexts::ltErrorCopyKeptOtherFile().arg(copyPath);
    if (outcome.result == FileSnapshot::Restore::FileReplaced)
        return AppTexts::ltErrorCopyKeptReplaced().arg(copyPath);
    if (outcome.result == FileSnapshot::Restore::CopyChanged)
        return AppTexts::ltErrorCopyKeptCutShort().arg(copyPath);
    if (outcome.result == FileSnapshot::Restore::PartlyPutBack) {
        const QString putBack = QLocale().formattedDataSize(outcome.putBack);
        return outcome.whyNot.isEmpty() ? AppTexts::ltErrorCopyKeptPartlyCut().arg(putBack, copyPath)
                                        : AppTexts::ltErrorCopyKeptPartlyFailed().arg(outcome.whyNot, putBack, copyPath);
    }
    if (outcome.result == FileSnapshot::Restore::TimesNotSet)
        return AppTexts::ltErrorCopyKeptTimesNotSet().arg(outcome.whyNot, copyPath);
    if (outcome.result == FileSnapshot::Restore::NotClosed)
        return AppTexts::ltErrorCopyKeptNotClosed().arg(outcome.whyNot, copyPath);
    // Any result not matched above, including one added later, falls to the general failure text
    // with its reason.
    return AppTexts::ltErrorCopyKeptFailed().arg(outcome.whyNot, copyPath);
}

QString exifToolTempLeftText(const QString &path)
{
    // One look per file, at anything under that name (a link too): ExifTool refuses the file
    // while its name is taken, and that file may hold the only whole version of this one.
    if (!exifToolTempFileLeft(path))
        return {};
    return AppTexts::ltErrorExifToolTempLeft().arg(QFileInfo(exifToolTempFileOf(path)).fileName());
}
