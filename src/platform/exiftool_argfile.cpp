#include "platform/exiftool_argfile.h"

#include <QRegularExpression>

namespace {

// ExifTool reads argument files as bytes: its "\s" and "\w" are ASCII only.
constexpr const char *kBlank = "[ \\t\\n\\x0B\\f\\r]";

QString cStringReading(QString text)
{
    // A '"', '$' or '@' not already escaped gets a backslash, and so does a single
    // backslash at the end; then the C escapes are undone. An escape it does not know
    // keeps its backslash, so "\$" and "\@" stay as they are.
    static const QRegularExpression escapeOrSpecial(QStringLiteral("\\\\(.)|([\"$@]|\\\\$)"),
                                                    QRegularExpression::DotMatchesEverythingOption);
    QString escaped;
    qsizetype from = 0;
    for (auto it = escapeOrSpecial.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        escaped += text.mid(from, m.capturedStart() - from);
        escaped += QLatin1Char('\\') + (m.capturedLength(2) > 0 ? m.captured(2) : m.captured(1));
        from = m.capturedEnd();
    }
    escaped += text.mid(from);

    QString out;
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const QChar c = escaped.at(i);
        if (c != QLatin1Char('\\') || i + 1 == escaped.size()) {
            out += c;
            continue;
        }
        const QChar e = escaped.at(++i);
        switch (e.unicode()) {
        case 'a': out += QChar(0x07); break;
        case 'b': out += QChar(0x08); break;
        case 'f': out += QChar(0x0C); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 't': out += QLatin1Char('\t'); break;
        case '"': out += QLatin1Char('"'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default: out += QLatin1Char('\\') + e; break;
        }
    }
    return out;
}

QString withoutTrailingLineEnds(QString text)
{
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

// Words that steer a running ExifTool instead of being part of a command. ExifTool also
// takes a minus sign (U+2212) for the dash.
bool isSessionWord(const QString &argument)
{
    static const QRegularExpression word(
        QStringLiteral("^(?:-|\\x{2212})(?:execute\\d*|stay_open|@|common_args|-|\\x{2212})$"),
        QRegularExpression::CaseInsensitiveOption);
    return word.match(argument).hasMatch();
}

} // namespace

std::optional<QString> argfileLineAsRead(const QString &line)
{
    if (line.startsWith(QLatin1Char('#'))) {
        static const QLatin1String cstr("#[CSTR]");
        if (!line.startsWith(cstr))
            return std::nullopt;
        return cStringReading(withoutTrailingLineEnds(line.mid(cstr.size())));
    }
    static const QRegularExpression leadingBlanks(QStringLiteral("^%1+").arg(QLatin1String(kBlank)));
    static const QRegularExpression assignment(
        QStringLiteral("^(-[-:A-Za-z0-9_]+#?)%1*([-+<]?=) ?").arg(QLatin1String(kBlank)));
    QString arg = withoutTrailingLineEnds(QString(line).remove(leadingBlanks));
    const QRegularExpressionMatch m = assignment.match(arg);
    if (m.hasMatch())
        arg.replace(0, m.capturedLength(0), m.captured(1) + m.captured(2));
    if (arg.isEmpty())
        return std::nullopt;
    return arg;
}

bool passesArgfileUnchanged(const QString &argument)
{
    for (const QChar c : argument)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.isNull())
            return false;
    return argfileLineAsRead(argument) == argument;
}

std::optional<QStringList> sessionArguments(const QStringList &oneOffArguments)
{
    const qsizetype endOfOptions = oneOffArguments.indexOf(QStringLiteral("--"));
    if (endOfOptions < 0 || endOfOptions + 1 == oneOffArguments.size())
        return std::nullopt;
    QStringList lines;
    for (qsizetype i = 0; i < oneOffArguments.size(); ++i) {
        const QString &argument = oneOffArguments.at(i);
        if (i == endOfOptions)
            continue;
        if (i > endOfOptions && !argument.startsWith(QLatin1Char('/')))
            return std::nullopt;
        if (isSessionWord(argument) || !passesArgfileUnchanged(argument))
            return std::nullopt;
        lines << argument;
    }
    return lines;
}
