#include "batch/silent_failure.h"

#include "app/app_texts.h"
#include "batch/tag_argument.h"
#include "platform/name_text.h"

#include <QFile>

std::optional<FileStamp> fileStampOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool sameUnchanged(const FileStamp &before, const FileStamp &after)
{
    const auto same = [](const timespec &a, const timespec &b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
    return before.device == after.device && before.inode == after.inode && before.size == after.size
        && same(before.modified, after.modified) && same(before.changed, after.changed);
}

QStringList carriedValues(const QStringList &arguments)
{
    QStringList values;
    const qsizetype end = arguments.indexOf(QStringLiteral("--"));
    for (const QString &argument : arguments.mid(0, end < 0 ? arguments.size() : end))
        if (const std::optional<TagArgument> tag = parseTagArgument(argument))
            values << displayedName(tag->name) + QLatin1Char(' ') + tag->op + QLatin1Char(' ')
                    + displayedName(tag->value);
    return values;
}

QString silentFailureText(int exitCode, const QStringList &arguments, const std::optional<FileStamp> &before,
                          const std::optional<FileStamp> &after)
{
    QString file;
    if (!before || !after)
        file = AppTexts::ltErrorSilentUnmeasured();
    else if (sameUnchanged(*before, *after))
        file = AppTexts::ltErrorSilentUnwritten();
    else
        file = AppTexts::ltErrorSilentChanged();
    QString text = AppTexts::ltErrorSilent().arg(QString::number(exitCode), file);
    const QStringList values = carriedValues(arguments);
    if (!values.isEmpty())
        text += QLatin1Char('\n') + AppTexts::ltErrorSilentValues() + QLatin1Char('\n') + values.join(QLatin1Char('\n'));
    return text;
}
