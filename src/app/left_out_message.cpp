/*
 * Puts left-out paths and kept copies into message text. Each path or file is paired with its
 * position, its displayed name and a reason, and reasonLines lays the pairs out as lines. The
 * counts and lines then fill the placeholders of the AppTexts messages. Empty input gives the
 * empty text.
 */
#include "app/left_out_message.h"

#include "app/app_texts.h"
#include "app/reason_lines.h"
#include "platform/name_text.h"

namespace {

// The names with their reasons, one to a line (see reasonLines), without the empty line first.
QString reasonText(const QList<NamedReason> &named)
{
    QStringList lines = reasonLines(named);
    if (!lines.isEmpty() && lines.constFirst().isEmpty())
        lines.removeFirst();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString shownReason(const LeftOutPath &path)
{
    // Each reason has its own text; SystemError falls through to the system's own text for
    // path.error, with nothing added.
    switch (path.reason) {
    case LeftOutReason::BatchRuns:
        return AppTexts::ltMsgNotAddedBatch();
    case LeftOutReason::Starting:
        return AppTexts::ltMsgNotAddedStarting();
    case LeftOutReason::NotUtf8:
        return AppTexts::ltLeftOutNotUtf8();
    case LeftOutReason::Missing:
        // Missing and Denied carry the system's text for path.error inside their own text.
        return AppTexts::ltLeftOutMissing().arg(qt_error_string(path.error));
    case LeftOutReason::Denied:
        return AppTexts::ltLeftOutDenied().arg(qt_error_string(path.error));
    case LeftOutReason::NotFileOrFolder:
        return AppTexts::ltLeftOutNotRegular();
    case LeftOutReason::SystemError:
        break;
    }
    return qt_error_string(path.error);
}

QString pathsWithReasons(const QList<LeftOutPath> &paths)
{
    QList<NamedReason> named;
    named.reserve(paths.size());
    for (qsizetype i = 0; i < paths.size(); ++i)
        named.append({i, displayedName(paths.at(i).path), shownReason(paths.at(i))});
    return reasonText(named);
}

QString leftOutMessage(const QList<LeftOutPath> &leftOut)
{
    if (leftOut.isEmpty())
        return {};
    return AppTexts::ltMsgLeftOut().arg(leftOut.size()).arg(pathsWithReasons(leftOut));
}

QString keptCopiesMessage(const QList<KeptCopyLeft> &kept)
{
    // Those whose earlier content was being written back into them, and those that ExifTool was
    // ended while it wrote in place, are told apart: they may be damaged, where the others hold
    // whole steps.
    QList<NamedReason> steps, torn, tornByExifTool;
    for (const KeptCopyLeft &copy : kept) {
        // inPlacePutBackCut decides first: a copy with it goes to torn even when it has an
        // ExifTool file, and its line then names that file too.
        QList<NamedReason> &named = copy.inPlacePutBackCut ? torn
            : copy.exifToolFile.isEmpty()                  ? steps
                                                           : tornByExifTool;
        const QString where = copy.exifToolFile.isEmpty()
            ? AppTexts::ltKeptCopyIn().arg(displayedName(copy.copy))
            : AppTexts::ltKeptCopyAndExifToolFileIn().arg(displayedName(copy.copy), displayedName(copy.exifToolFile));
        // The index counts within the copy's own group, so each of the three groups starts at 0.
        named.append({named.size(), displayedName(copy.file), where});
    }
    QStringList parts;
    // The parts come in a fixed order, whole steps, then torn, then torn by ExifTool, with an
    // empty line between them; a group without copies gives no part.
    if (!steps.isEmpty())
        parts << AppTexts::ltMsgKeptCopiesLeft().arg(steps.size()).arg(reasonText(steps));
    if (!torn.isEmpty())
        parts << AppTexts::ltMsgKeptCopiesTorn().arg(torn.size()).arg(reasonText(torn));
    if (!tornByExifTool.isEmpty())
        parts << AppTexts::ltMsgKeptCopiesTornByExifTool().arg(tornByExifTool.size()).arg(reasonText(tornByExifTool));
    return parts.join(QStringLiteral("\n\n"));
}
