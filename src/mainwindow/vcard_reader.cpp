/*
 * Turns vCard text into contacts holding only names and postal addresses. The text is cut into
 * logical lines, and each line is split into an upper-cased name, parameters and a raw value,
 * decoded when quoted-printable. BEGIN, END, N and ADR lines then fill one card at a time.
 * readVCardFolder feeds each file through parseVCards and stops at the contact cap.
 */
#include "mainwindow/vcard_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

namespace {

// The same object is reused for every line; splitProperty overwrites each field, so nothing
// carries over from one line to the next.
struct Property {
    QString name;        // upper case, group prefix removed
    QStringList params;  // upper case
    QString value;       // raw, still escaped
};

// Matches both the bare 2.1 parameter and the ENCODING= form. Parameters are already upper case,
// so the match is exact.
bool isQuotedPrintable(const QStringList &params)
{
    for (const QString &p : params)
        if (p == QLatin1String("QUOTED-PRINTABLE") || p == QLatin1String("ENCODING=QUOTED-PRINTABLE"))
            return true;
    return false;
}

QString charsetOf(const QStringList &params)
{
    for (const QString &p : params)
        if (p.startsWith(QLatin1String("CHARSET=")))
            return p.mid(8).remove(QLatin1Char('"'));
    return {};
}

// The index of the colon that ends the name and parameters (colons inside quoted
// parameter values do not count), or -1.
qsizetype valueColon(const QString &line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char(':') && !quoted)
            return i;
    }
    return -1;
}

bool splitProperty(const QString &line, Property &out)
{
    const qsizetype colon = valueColon(line);
    // Rejects lines with no unquoted colon, and lines that start with one, which would give an
    // empty name.
    if (colon <= 0)
        return false;
    QStringList head = line.left(colon).toUpper().split(QLatin1Char(';'));
    // The text before the colon is upper-cased and cut at semicolons: 'tel;type=home' gives the
    // name TEL and the parameter TYPE=HOME.
    QString name = head.takeFirst().trimmed();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name = name.mid(dot + 1); // "item1.ADR" is an ADR
    out.name = name;
    out.params.clear();
    for (const QString &p : head)
        out.params << p.trimmed();
    out.value = line.mid(colon + 1);
    return true;
}

// Quoted-printable text (ASCII) to the bytes it stands for, then to text in its charset.
QString decodeQuotedPrintable(const QString &value, const QString &charset)
{
    const QByteArray in = value.toLatin1();
    QByteArray bytes;
    bytes.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        // An '=' followed by two hex digits becomes one byte, so '=41' gives 'A'; otherwise the
        // '=' is copied unchanged.
        if (in.at(i) == '=' && i + 2 < in.size()) {
            bool ok = false;
            const int code = in.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                bytes += char(code);
                i += 2;
                continue;
            }
        }
        bytes += in.at(i);
    }
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

// Splits a structured value at the semicolons that are not escaped, then resolves the
// escapes of each component.
QStringList components(const QString &value)
{
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash takes the next character literally, so '\;' stays inside its component. A
        // backslash at the very end is kept as it is.
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value.at(++i);
            if (next == QLatin1Char('n') || next == QLatin1Char('N'))
                current += QLatin1Char(' '); // a line break inside a street: one line in a menu
            else
                current += next;
        } else if (c == QLatin1Char(';')) {
            parts << current.simplified();
            current.clear();
        } else {
            current += c;
        }
    }
    parts << current.simplified();
    return parts;
}

// A missing index gives an empty string, so a short N or ADR value leaves those fields empty.
QString component(const QStringList &parts, int index) { return parts.value(index); }

// Joins folded lines (and quoted-printable soft line breaks) into logical lines.
QStringList logicalLines(const QString &text)
{
    QStringList lines;
    QString current;
    const QStringList physical = text.split(QLatin1Char('\n'));
    for (QString line : physical) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // A line starting with a space or tab continues the previous one, minus that first
        // character, unless no line has started yet.
        if (!current.isEmpty() && !line.isEmpty()
            && (line.at(0) == QLatin1Char(' ') || line.at(0) == QLatin1Char('\t'))) {
            current += line.mid(1);
            continue;
        }
        // A quoted-printable value ending in '=' goes on in the next physical line, with the '='
        // removed.
        if (current.endsWith(QLatin1Char('='))) {
            Property p;
            if (splitProperty(current, p) && isQuotedPrintable(p.params)) {
                current.chop(1);
                current += line;
                continue;
            }
        }
        if (!current.isEmpty())
            lines << current;
        current = line;
    }
    if (!current.isEmpty())
        lines << current;
    return lines;
}

} // namespace

QList<VCardContact> parseVCards(const QByteArray &data)
{
    QList<VCardContact> contacts;
    if (data.contains('\0'))
        return contacts; // binary data, or a UTF-16 file we do not read
    QString text = QString::fromUtf8(data);
    // The byte order mark would otherwise become part of the first property name, and its BEGIN
    // would not match.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    bool inCard = false;
    VCardContact card;
    Property p;
    for (const QString &line : logicalLines(text)) {
        if (!splitProperty(line, p))
            continue;
        const QString value =
            isQuotedPrintable(p.params) ? decodeQuotedPrintable(p.value, charsetOf(p.params)) : p.value;
        if (p.name == QLatin1String("BEGIN") && value.trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0) {
            // A card inside a card (an agent) restarts nothing: its lines count for the outer one.
            if (!inCard) {
                inCard = true;
                card = VCardContact();
            }
        } else if (p.name == QLatin1String("END")
                   && value.trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0) {
            // An END with no open card is ignored. Once the contact cap is reached, the rest of
            // the text is not read.
            if (inCard) {
                contacts << card;
                inCard = false;
                if (contacts.size() >= kMaxVCardContacts)
                    break;
            }
        } else if (inCard && p.name == QLatin1String("N")) {
            const QStringList parts = components(value);
            card.lastName = component(parts, 0);
            card.firstName = component(parts, 1);
        } else if (inCard && p.name == QLatin1String("ADR")) {
            const QStringList parts = components(value);
            // Components 2, 3 and 6 of ADR are street, locality and country; the other components
            // are dropped.
            card.addresses << VCardAddress{component(parts, 2), component(parts, 3), component(parts, 6)};
        }
    }
    // A card still open when the text ends is never added.
    return contacts;
}

QList<VCardContact> readVCardFolder(const QString &folder)
{
    QList<VCardContact> contacts;
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists() || !dir.isReadable())
        return contacts;
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.vcf"), QStringLiteral("*.VCF")},
                                                  QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &info : files) {
        // At most kMaxVCardFileBytes are read, even if the file grew after the listing was taken.
        if (info.size() > kMaxVCardFileBytes)
            continue;
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        contacts += parseVCards(file.read(kMaxVCardFileBytes + 1).left(kMaxVCardFileBytes));
        // One file can push the total past the cap, so the list is cut back to exactly the cap.
        if (contacts.size() >= kMaxVCardContacts) {
            contacts.resize(kMaxVCardContacts);
            break;
        }
    }
    return contacts;
}
