#include "batch/tag_run.h"

#include "app/app_texts.h"
#include "batch/file_args.h"
#include "platform/name_text.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

bool tagRunNeeded(const BatchState &s)
{
    // The EXIF and QuickTime positions are only ever made together with the XMP one.
    return !(s.ownTagArgs.isEmpty() && s.args.isEmpty() && s.xmpGps.isEmpty() && s.autoArgs.isEmpty()
             && s.dateArgs.isEmpty() && s.seqArgs.isEmpty());
}

QStringList largeFileOptions(const BatchState &s)
{
    if (isVideoType(s.mimeType))
        return {QStringLiteral("-api"), QStringLiteral("largefilesupport=1")};
    return {};
}

QStringList tagRunOptions(const BatchJob &job, const BatchState &s)
{
    QStringList a{QStringLiteral("-m"), QStringLiteral("-q"), QStringLiteral("-q"), QStringLiteral("-wm"),
                  QStringLiteral("wcg")};
    a << largeFileOptions(s);
    if (job.overwrite)
        a << QStringLiteral("-overwrite_original_in_place");
    if (job.preserve)
        a << QStringLiteral("-P");
    return a;
}

QStringList tagRunArguments(const BatchJob &job, const BatchState &s, const QString &path,
                            const QStringList &beforeGroups)
{
    QStringList a = tagRunOptions(job, s);
    a << beforeGroups << s.ownTagArgs << s.args << positionArguments(s);
    a << s.autoArgs << s.dateArgs << s.seqArgs;
    // EXIF beyond one JPEG segment would be spread over several, which most readers skip:
    // ExifTool then refuses the file and leaves it as it was, whatever the file held before.
    a << QStringLiteral("-api") << QStringLiteral("NoMultiExif=1");
    return withPath(a, path);
}

QStringList positionArguments(const BatchState &s)
{
    QStringList a = s.xmpGps + s.exifGps;
    if (!s.gpsText.isEmpty())
        a << QStringLiteral("-Keys:GPSCoordinates=") + s.gpsText;
    return a;
}

QStringList withPath(QStringList arguments, const QString &path)
{
    // Listed paths are absolute, so none begins with "-": the batch's running ExifTool needs
    // that to take the path without "--".
    Q_ASSERT(QFileInfo(path).isAbsolute());
    arguments << QStringLiteral("--") << path;
    return arguments;
}

QStringList tagRunNotification(const TagRunOutcome &outcome, const QString &progressText)
{
    if (outcome.exitCode == 0)
        return {AppTexts::ltProcessed(), progressText};
    // A failure that printed nothing still says what happened.
    const QString headline = outcome.output.trimmed().isEmpty()
        ? AppTexts::ltError() + QLatin1Char(' ') + QString::number(outcome.exitCode)
        : outcome.output;
    return {headline, progressText};
}

namespace {
void writeTimeStamp(QTextStream &log, const QDateTime &at = {})
{
    log << (at.isValid() ? at : QDateTime::currentDateTime()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << '\n';
}
} // namespace

void writeLogHead(QTextStream &log, const QString &program, const QStringList &arguments, const QDateTime &at)
{
    writeTimeStamp(log, at);
    log << "shellCmd : " << shellQuoted(program, arguments) << '\n';
}

void writeLogBegins(QTextStream &log, const QString &program, const QStringList &arguments)
{
    log << kBeginsMark << shellQuoted(program, arguments) << '\n';
    log.flush();
}

void writeLogNotRun(QTextStream &log, const QString &program, const QStringList &arguments, const QString &why,
                    const QDateTime &at)
{
    writeTimeStamp(log, at);
    // The command stays readable, but pasted into a terminal it is a comment: the batch left
    // the file alone, and so does the paste.
    log << "shellCmd : " << kNotRunMark << shellQuoted(program, arguments) << '\n';
    log << "Shell error : not run\n";
    log << "Shell result : " << loggedText(why) << '\n';
    log.flush();
}

void writeLogUndone(QTextStream &log, const QDateTime &at, const QString &program, const QStringList &arguments,
                    const TagRunOutcome &outcome, const QString &why)
{
    writeTimeStamp(log, at);
    log << "shellCmd : " << kUndoneMark << shellQuoted(program, arguments) << '\n';
    log << "Shell error : " << outcome.exitCode << '\n';
    QString result = AppTexts::ltLogUndone().arg(why);
    if (!outcome.output.trimmed().isEmpty())
        result += QLatin1Char('\n') + outcome.output;
    log << "Shell result : " << loggedText(result) << '\n';
    log.flush();
}

void writeLogTail(QTextStream &log, const TagRunOutcome &outcome)
{
    log << "Shell error : " << outcome.exitCode << '\n';
    log << "Shell result : " << loggedText(outcome.output) << '\n';
    log.flush();
}

QString loggedText(QString text)
{
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // What a shell would act on after the label's words: a line break or another control
    // character, expansion, quoting, redirection, a command's end or a subshell.
    static const QRegularExpression shellSigns(QStringLiteral("[$`\\\\'\";&|<>()]"));
    return holdsControlCharacter(text) || text.contains(shellSigns) ? shellQuoteWord(text) : text;
}
