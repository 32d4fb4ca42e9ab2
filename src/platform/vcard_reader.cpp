#include "platform/vcard_reader.h"

#include "platform/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

namespace {

struct Property {
    QString name;       // upper case, group prefix removed
    QStringList params; // upper case
    QByteArray value;   // raw bytes, still encoded and escaped
};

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
qsizetype valueColon(const QByteArray &line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line.at(i);
        if (c == '"')
            quoted = !quoted;
        else if (c == ':' && !quoted)
            return i;
    }
    return -1;
}

bool splitProperty(const QByteArray &line, Property &out)
{
    const qsizetype colon = valueColon(line);
    if (colon <= 0)
        return false;
    // Names and parameters are ASCII; only the value may hold 8-bit text.
    QStringList head = QString::fromLatin1(line.left(colon)).toUpper().split(QLatin1Char(';'));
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

QByteArray quotedPrintableBytes(const QByteArray &in)
{
    QByteArray bytes;
    bytes.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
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
    return bytes;
}

// The value as text: quoted-printable undone, then the bytes read in the charset the
// property names (vCard 2.1 writes 8-bit text that way), UTF-8 otherwise.
QString valueText(const Property &p)
{
    const QByteArray bytes = isQuotedPrintable(p.params) ? quotedPrintableBytes(p.value) : p.value;
    const QString charset = charsetOf(p.params);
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

// Properties whose values are bulk data (pictures, sounds, keys): never kept, whatever
// their size.
bool isBulkProperty(const QByteArray &line)
{
    qsizetype end = 0;
    while (end < line.size() && line.at(end) != ':' && line.at(end) != ';')
        ++end;
    QByteArray name = line.left(end).trimmed().toUpper();
    if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0)
        name = name.mid(dot + 1);
    return name == "PHOTO" || name == "LOGO" || name == "SOUND" || name == "KEY";
}

bool isCardMarker(const Property &p, const char *name, const QString &text)
{
    return p.name == QLatin1String(name) && text.trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0;
}

// Turns physical lines into logical ones and logical lines into contacts.
class CardParser {
public:
    // One physical line without its line break. `cut` tells that the line was longer than
    // the line limit and only its start is given.
    void addLine(QByteArray line, bool cut)
    {
        if (line.endsWith('\r'))
            line.chop(1);
        const bool folded = m_started && !line.isEmpty() && (line.at(0) == ' ' || line.at(0) == '\t');
        if (folded) {
            append(line.mid(1), cut);
            return;
        }
        if (m_started && !m_passOver && m_current.endsWith('=')) {
            // A quoted-printable soft line break joins the next line without a fold.
            Property p;
            if (splitProperty(m_current, p) && isQuotedPrintable(p.params)) {
                m_current.chop(1);
                append(line, cut);
                return;
            }
        }
        flush();
        m_started = true;
        m_passOver = cut || isBulkProperty(line);
        if (!m_passOver)
            m_current = line;
    }

    void finish() { flush(); }
    bool full() const { return m_contacts.size() >= kMaxVCardContacts; }
    QList<VCardContact> contacts() const { return m_contacts; }

private:
    void append(const QByteArray &more, bool cut)
    {
        if (m_passOver)
            return;
        m_current += more;
        if (cut || m_current.size() > kMaxVCardLineBytes) {
            m_passOver = true;
            m_current.clear();
        }
    }

    void flush()
    {
        if (m_started && !m_passOver)
            takeLogicalLine(m_current);
        m_current.clear();
        m_started = false;
        m_passOver = false;
    }

    void takeLogicalLine(const QByteArray &line)
    {
        const bool agentAhead = m_agentAhead;
        m_agentAhead = false;
        Property p;
        if (!splitProperty(line, p))
            return;
        const QString text = valueText(p);
        if (isCardMarker(p, "BEGIN", text)) {
            if (m_depth > 0 && agentAhead) {
                ++m_depth; // the card of an agent: its values are its own
            } else {
                // A card begins; one still open lacked its END and is dropped.
                m_depth = 1;
                m_card = VCardContact();
            }
            return;
        }
        if (isCardMarker(p, "END", text)) {
            if (m_depth == 1 && !full())
                m_contacts << m_card;
            if (m_depth > 0)
                --m_depth;
            return;
        }
        if (m_depth == 0)
            return;
        if (p.name == QLatin1String("AGENT")) {
            // vCard 2.1 embeds the agent's card on the lines after an empty AGENT value,
            // or from the value on.
            const QString agent = text.trimmed();
            if (agent.isEmpty())
                m_agentAhead = true;
            else if (agent.compare(QLatin1String("BEGIN:VCARD"), Qt::CaseInsensitive) == 0)
                ++m_depth;
            return;
        }
        if (m_depth != 1)
            return;
        if (p.name == QLatin1String("N")) {
            const QStringList parts = components(text);
            m_card.lastName = parts.value(0);
            m_card.firstName = parts.value(1);
        } else if (p.name == QLatin1String("ADR") && m_card.addresses.size() < kMaxVCardAddresses) {
            const QStringList parts = components(text);
            m_card.addresses << VCardAddress{parts.value(2), parts.value(3), parts.value(6)};
        }
    }

    QByteArray m_current;    // the logical line being joined
    bool m_started = false;  // a logical line is being joined
    bool m_passOver = false; // the logical line being joined is not kept
    int m_depth = 0;         // 0 outside a card, 1 in a card, more inside an embedded card
    bool m_agentAhead = false;
    VCardContact m_card;
    QList<VCardContact> m_contacts;
};

} // namespace

QList<VCardContact> readVCards(QIODevice &device, qint64 maxBytes)
{
    // Lines are read in pieces, so one endless line costs no more than a piece.
    constexpr qint64 kPiece = 16 * 1024;
    CardParser parser;
    QByteArray line;
    bool cut = false;
    bool first = true;
    qint64 read = 0;
    while (read < maxBytes && !parser.full()) {
        const qint64 room = maxBytes - read;
        QByteArray piece = device.readLine(std::min(kPiece, room) + 1);
        if (piece.isEmpty())
            break;
        if (piece.size() > room)
            piece.truncate(room);
        read += piece.size();
        if (piece.contains('\0'))
            return {}; // binary data, or a UTF-16 file we do not read
        const bool ends = piece.endsWith('\n');
        if (!cut) {
            line += ends ? piece.chopped(1) : piece;
            if (line.size() > kMaxVCardLineBytes) {
                line.truncate(kMaxVCardLineBytes);
                cut = true;
            }
        }
        if (!ends && read < maxBytes && !device.atEnd())
            continue;
        if (first && line.startsWith("\xEF\xBB\xBF"))
            line.remove(0, 3);
        first = false;
        parser.addLine(line, cut);
        line.clear();
        cut = false;
    }
    parser.finish();
    return parser.contacts();
}

QList<VCardContact> readVCardFolder(const QString &folder, qint64 maxFileBytes)
{
    QList<VCardContact> contacts;
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists() || !dir.isReadable())
        return contacts;
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.vcf"), QStringLiteral("*.VCF")},
                                                  QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &info : files) {
        QFile file;
        if (!openRegularFile(file, info.filePath()))
            continue;
        contacts += readVCards(file, maxFileBytes);
        if (contacts.size() >= kMaxVCardContacts) {
            contacts.resize(kMaxVCardContacts);
            break;
        }
    }
    return contacts;
}
