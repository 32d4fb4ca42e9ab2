/*
 * Models how ExifTool reads the lines of an argument file and uses that to decide whether a
 * one-off argument vector can go line by line to a running ExifTool. argfileLineAsRead reproduces
 * the reading: it strips leading blanks, tightens tag assignments, and drops comments and empty
 * lines. passesArgfileUnchanged accepts an argument only if that reading gives it back as it was.
 * sessionArguments applies this test to every argument, refuses session-steering words and
 * relative file paths, and returns the arguments without "--".
 */
#include "platform/exiftool_argfile.h"

#include <QRegularExpression>

namespace {

// ExifTool reads argument files as bytes: its "\s" and "\w" are ASCII only.
constexpr const char *kBlank = "[ \\t\\n\\x0B\\f\\r]";

QString withoutTrailingLineEnds(QString text)
{
    // Cuts a whole run of trailing CR and LF, so "x\r\n" becomes "x".
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

// Words that steer a running ExifTool instead of being part of a command. ExifTool also
// takes a minus sign (U+2212) for the dash.
bool isSessionWord(const QString &argument)
{
    // Also matches numbered forms such as "-execute12" and, being case-insensitive, "-EXECUTE".
    static const QRegularExpression word(
        QStringLiteral("^(?:-|\\x{2212})(?:execute\\d*|stay_open|@|common_args|-|\\x{2212})$"),
        QRegularExpression::CaseInsensitiveOption);
    return word.match(argument).hasMatch();
}

} // namespace

std::optional<QString> argfileLineAsRead(const QString &line)
{
    if (line.startsWith(QLatin1Char('#')))
        return std::nullopt;
    static const QRegularExpression leadingBlanks(QStringLiteral("^%1+").arg(QLatin1String(kBlank)));
    static const QRegularExpression assignment(
        QStringLiteral("^(-[-:A-Za-z0-9_]+#?)%1*([-+<]?=) ?").arg(QLatin1String(kBlank)));
    QString arg = withoutTrailingLineEnds(QString(line).remove(leadingBlanks));
    const QRegularExpressionMatch m = assignment.match(arg);
    if (m.hasMatch())
        arg.replace(0, m.capturedLength(0), m.captured(1) + m.captured(2));
    // A line of blanks only ends up empty here and is ignored.
    if (arg.isEmpty())
        return std::nullopt;
    return arg;
}

bool passesArgfileUnchanged(const QString &argument)
{
    for (const QChar c : argument)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.isNull())
            return false;
    // An argument such as " x" is read back as "x" and so fails.
    return argfileLineAsRead(argument) == argument;
}

std::optional<QStringList> sessionArguments(const QStringList &oneOffArguments)
{
    const qsizetype endOfOptions = oneOffArguments.indexOf(QStringLiteral("--"));
    // Requires a "--" that is followed by at least one file.
    if (endOfOptions < 0 || endOfOptions + 1 == oneOffArguments.size())
        return std::nullopt;
    QStringList lines;
    for (qsizetype i = 0; i < oneOffArguments.size(); ++i) {
        const QString &argument = oneOffArguments.at(i);
        if (i == endOfOptions)
            continue;
        if (i > endOfOptions && !argument.startsWith(QLatin1Char('/')))
            return std::nullopt;
        // A second "--" fails here too, since it is itself a session word.
        if (isSessionWord(argument) || !passesArgfileUnchanged(argument))
            return std::nullopt;
        lines << argument;
    }
    return lines;
}
