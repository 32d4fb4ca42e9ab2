#include "platform/name_text.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>

std::optional<QString> nameFromBytes(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return name;
}

namespace {

// The length of the valid UTF-8 sequence that begins at `at` in `bytes`, or 0 when none does
// (a stray continuation byte, a lead byte cut short, an overlong form, a surrogate, a code
// point past U+10FFFF).
int utf8SequenceLength(const QByteArray &bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return i < bytes.size() ? uchar(bytes.at(i)) : uchar(0); };
    const uchar lead = byte(at);
    if (lead < 0x80)
        return 1;
    int length = 0;
    uchar low = 0x80, high = 0xBF; // the bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        const uchar b = byte(at + i);
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

constexpr char16_t kKeptByteBase = 0xDC00;

// The byte that nameKeepingBytes kept as `c`, if it is one.
std::optional<uchar> keptByte(const QString &name, qsizetype at)
{
    const char16_t c = name.at(at).unicode();
    if (c < kKeptByteBase + 0x80 || c > kKeptByteBase + 0xFF || (at > 0 && name.at(at - 1).isHighSurrogate()))
        return std::nullopt;
    return uchar(c - kKeptByteBase);
}

} // namespace

QString nameKeepingBytes(const QByteArray &bytes)
{
    if (std::optional<QString> name = nameFromBytes(bytes))
        return *name;
    QString name;
    for (qsizetype at = 0; at < bytes.size();) {
        if (const int length = utf8SequenceLength(bytes, at); length > 0) {
            name += QString::fromUtf8(bytes.constData() + at, length);
            at += length;
        } else {
            name += QChar(char16_t(kKeptByteBase + uchar(bytes.at(at++))));
        }
    }
    return name;
}

bool holdsKeptByte(const QString &name)
{
    for (qsizetype at = 0; at < name.size(); ++at)
        if (keptByte(name, at))
            return true;
    return false;
}

QString displayedName(const QString &name)
{
    QString quoted;
    bool plain = !name.startsWith(QStringLiteral("$'"));
    for (qsizetype at = 0; at < name.size(); ++at) {
        const QChar c = name.at(at);
        const char16_t u = c.unicode();
        const bool pair = (c.isHighSurrogate() && at + 1 < name.size() && name.at(at + 1).isLowSurrogate())
                          || (c.isLowSurrogate() && at > 0 && name.at(at - 1).isHighSurrogate());
        const QChar::Category kind = c.category();
        const QString shown = [&]() -> QString {
            // Line breaks, other control characters and the backslash as a log line shows them.
            if (QString escape = dollarQuoteEscape(c); !escape.isEmpty())
                return escape;
            if (u == u'\'')
                return QStringLiteral("\\'");
            if (const std::optional<uchar> byte = keptByte(name, at))
                return QStringLiteral("\\x%1").arg(uint(*byte), 2, 16, QLatin1Char('0'));
            if ((c.isSurrogate() && !pair) || kind == QChar::Other_Control || kind == QChar::Separator_Line
                || kind == QChar::Separator_Paragraph || kind == QChar::Other_Format)
                return QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
            return {};
        }();
        if (shown.isEmpty()) {
            quoted += c;
            continue;
        }
        quoted += shown;
        // A backslash or a quote alone reads as it is.
        plain = plain && (u == u'\\' || u == u'\'');
    }
    return plain ? name : QStringLiteral("$'") + quoted + QLatin1Char('\'');
}

namespace {

bool isControlCharacter(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; }

// A stretch of a word that holds no single quote, quoted. One with a control character goes
// into $'...' with that character escaped, so the word stays on its one line: bash, ksh and
// zsh read it back as the same value. A POSIX shell without $'...' (dash) reads "$" and a
// plain single-quoted string, so no escaped quote (\') is written there: it would end that
// string early in such a shell and leave the rest of the line to be run. The value differs
// there, but nothing in it runs.
QString quotedStretch(const QString &stretch)
{
    if (!holdsControlCharacter(stretch))
        return QLatin1Char('\'') + stretch + QLatin1Char('\'');
    QString quoted = QStringLiteral("$'");
    for (const QChar c : stretch) {
        const QString escape = dollarQuoteEscape(c);
        quoted += escape.isEmpty() ? QString(c) : escape;
    }
    return quoted + QLatin1Char('\'');
}

} // namespace

bool holdsControlCharacter(const QString &text) { return std::any_of(text.begin(), text.end(), isControlCharacter); }

QString dollarQuoteEscape(QChar c)
{
    switch (c.unicode()) {
    case '\n':
        return QStringLiteral("\\n");
    case '\t':
        return QStringLiteral("\\t");
    case '\r':
        return QStringLiteral("\\r");
    case '\\':
        return QStringLiteral("\\\\");
    default:
        // Always two hex digits, so a hex digit that follows is not read into the escape.
        return isControlCharacter(c) ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString();
    }
}

QString shellQuoteWord(const QString &word)
{
    // Anchored at the very end: "$" would also match before a final line feed and pass
    // "x" + line feed unquoted, which the shell then splits off.
    static const QRegularExpression safe(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_@%+=:,./-]+")));
    if (safe.match(word).hasMatch())
        return word;
    // Each stretch between single quotes quoted on its own, the quotes between them escaped.
    QStringList stretches;
    for (const QString &stretch : word.split(QLatin1Char('\'')))
        stretches << quotedStretch(stretch);
    return stretches.join(QLatin1String("\\'"));
}

QString shellQuoted(const QString &program, const QStringList &arguments)
{
    QStringList words{shellQuoteWord(program)};
    for (const QString &a : arguments)
        words << shellQuoteWord(a);
    return words.join(QLatin1Char(' '));
}
