#include "preview/tag_listing.h"

namespace {
const QString kSeparator = QStringLiteral("!~!");
}

namespace {
// Where the line that begins at `from` ends, and where the next one begins (-1: the last line).
struct LineEnd {
    qsizetype end;
    qsizetype next;
};
LineEnd lineEndFrom(const QString &text, qsizetype from)
{
    for (qsizetype at = from; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c == QLatin1Char('\n'))
            return {at, at + 1};
        if (c == QLatin1Char('\r'))
            return {at, at + 1 < text.size() && text.at(at + 1) == QLatin1Char('\n') ? at + 2 : at + 1};
    }
    return {text.size(), -1};
}
} // namespace

ListedLines listedLinesOf(const QString &output, qsizetype maxLines)
{
    ListedLines listed;
    qsizetype from = 0;
    while (from >= 0) {
        const LineEnd line = lineEndFrom(output, from);
        if (listed.lines.size() == maxLines)
            ++listed.leftOut;
        else
            listed.lines.append(output.mid(from, line.end - from));
        from = line.next;
    }
    return listed;
}

TagRow tagRowOfLine(const QString &line)
{
    TagRow row;
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        row.value = line.trimmed();
    } else {
        row.tag = line.left(colon).trimmed();
        row.value = line.mid(colon + 1).trimmed();
    }
    const bool heading = row.tag.isEmpty() && !row.value.isEmpty();
    row.valueBold = heading || row.tag.compare(QLatin1String("filename"), Qt::CaseInsensitive) == 0;
    row.valueItalic = heading;
    return row;
}

QString tagEntry(const QString &tag, const QString &value)
{
    return tag + kSeparator + value;
}

QList<TagRow> filterTagEntries(const QStringList &entries, const QString &tagText,
                               const QString &contentText)
{
    QList<TagRow> rows;
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(kSeparator);
        TagRow row;
        row.tag = parts.value(0);
        row.value = parts.value(1);
        if (!tagText.isEmpty() && !row.tag.contains(tagText, Qt::CaseInsensitive))
            continue;
        if (!contentText.isEmpty() && !row.value.contains(contentText, Qt::CaseInsensitive))
            continue;
        rows.append(row);
    }
    return rows;
}

std::optional<QColor> tagRowColour(const QString &tag)
{
    if (tag.isEmpty())
        return QColor(222, 1, 0);
    if (tag.compare(QLatin1String("filename"), Qt::CaseInsensitive) == 0)
        return QColor(0, 0, 255);
    return std::nullopt;
}

QString mimeTypeOfListing(const QStringList &lines)
{
    for (const QString &line : lines)
        if (line.startsWith(QLatin1String("mimetype:"), Qt::CaseInsensitive))
            return line.split(QLatin1Char(':')).value(1).trimmed();
    return QString();
}

QString mimeTypeOfFileAnswer(const QString &answer)
{
    const QString trimmed = answer.trimmed();
    if (trimmed.isEmpty())
        return QString();
    return trimmed.split(QLatin1Char(':')).last().trimmed().toLower();
}

bool isVideoMedia(const QString &mediaType, const QString &listedMimeType)
{
    return mediaType.left(5).compare(QLatin1String("video"), Qt::CaseInsensitive) == 0
           || listedMimeType.left(5).compare(QLatin1String("video"), Qt::CaseInsensitive) == 0;
}
