/*
 * Builds the message for an ExifTool run that failed without output. It judges the file's fate by
 * comparing its identity before and after the run, then lists each tag assignment the arguments
 * held, shown through displayedName.
 */
#include "batch/silent_failure.h"

#include "app/app_texts.h"
#include "batch/tag_argument.h"
#include "platform/name_text.h"

QStringList carriedValues(const QStringList &arguments)
{
    QStringList values;
    // Only arguments before "--" are read, because the paths that follow it could look like
    // "-Name=value". With no "--", indexOf gives -1 and every argument is read.
    const qsizetype end = arguments.indexOf(QStringLiteral("--"));
    for (const QString &argument : arguments.mid(0, end < 0 ? arguments.size() : end))
        if (const std::optional<TagArgument> tag = parseTagArgument(argument))
            values << displayedName(tag->name) + QLatin1Char(' ') + tag->op + QLatin1Char(' ')
                    + displayedName(tag->value);
    return values;
}

QString silentFailureText(int exitCode, const QStringList &arguments, const std::optional<FileIdentity> &before,
                          const std::optional<FileIdentity> &after)
{
    QString file;
    // A missing measurement is checked first, so "unwritten" or "changed" is claimed only when
    // both identities exist.
    if (!before || !after)
        file = AppTexts::ltErrorSilentUnmeasured();
    else if (after->untouchedSince(*before))
        file = AppTexts::ltErrorSilentUnwritten();
    else
        file = AppTexts::ltErrorSilentChanged();
    QString text = AppTexts::ltErrorSilent().arg(QString::number(exitCode), file);
    const QStringList values = carriedValues(arguments);
    if (!values.isEmpty())
        text += QLatin1Char('\n') + AppTexts::ltErrorSilentValues() + QLatin1Char('\n') + values.join(QLatin1Char('\n'));
    return text;
}
