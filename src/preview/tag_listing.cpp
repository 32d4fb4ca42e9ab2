/*
 * Splits an ExifTool listing into capped lines and turns each into a TagRow. Rows are kept as
 * "tag!~!value" entries that filterTagEntries searches and tagRowOfEntry splits again for display.
 * The rest derives row colours and MIME types from the listing. tagEntry and cellsOf share
 * kSeparator, so the two must stay in step.
 */
#include "preview/tag_listing.h"

namespace {
const QString kSeparator = QStringLiteral("!~!");

// Where the line that begins at `from` ends, and where the next one begins (-1: the last line).
struct LineEnd {
    qsizetype end;
    qsizetype next;
};
// Takes CR LF as one line end, so `next` skips both characters. For example, "a\r\nb" from 0 gives
// end 1 and next 3, while "ab" gives end 2 and next -1.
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
    // Stops on next -1 or when `from` reaches the end, so "a\n" yields only "a" and an empty
    // string yields no lines. Lines past maxLines are only counted, never copied.
    while (from >= 0 && from < output.size()) {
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
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return listedTagRow(QString(), line.trimmed());
    return listedTagRow(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
}

TagRow listedTagRow(const QString &tag, const QString &value)
{
    // A line that trims to nothing has both halves empty, so it is neither a heading nor bold.
    const bool heading = tag.isEmpty() && !value.isEmpty();
    return {tag, value, heading || tag.compare(QLatin1String("filename"), Qt::CaseInsensitive) == 0, heading};
}

QString tagEntry(const QString &tag, const QString &value)
{
    return tag + kSeparator + value;
}

namespace {
// The two cells of an entry, as views into it.
struct EntryCells {
    QStringView tag, value;
};
EntryCells cellsOf(const QString &entry, bool wholeValue)
{
    // With no separator the whole entry is the tag and the value is empty. For "a!~!b!~!c" the
    // filtered value is "b" and the whole value is "b!~!c".
    const qsizetype first = entry.indexOf(kSeparator);
    if (first < 0)
        return {QStringView(entry), {}};
    const QStringView rest = QStringView(entry).mid(first + kSeparator.size());
    const qsizetype second = wholeValue ? -1 : rest.indexOf(kSeparator);
    return {QStringView(entry).left(first), second < 0 ? rest : rest.left(second)};
}
} // namespace

TagRow tagRowOfEntry(const QString &entry, bool wholeValue)
{
    const EntryCells cells = cellsOf(entry, wholeValue);
    return {cells.tag.toString(), cells.value.toString()};
}

QList<qsizetype> filterTagEntries(const QStringList &entries, const QString &tagText,
                                  const QString &contentText)
{
    QList<qsizetype> passed;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const EntryCells cells = cellsOf(entries.at(i), false);
        // Both texts must match when both are given.
        if (!tagText.isEmpty() && !cells.tag.contains(tagText, Qt::CaseInsensitive))
            continue;
        if (!contentText.isEmpty() && !cells.value.contains(contentText, Qt::CaseInsensitive))
            continue;
        passed.append(i);
    }
    return passed;
}

std::optional<QColor> tagRowColour(const QString &tag)
{
    // Any empty tag, a blank row included, gets the heading colour.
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
    // Takes the part after the last colon, so a path holding colons, as in "x:y.png: image/png",
    // still gives "image/png".
    return trimmed.split(QLatin1Char(':')).last().trimmed().toLower();
}

bool isVideoMedia(const QString &mediaType, const QString &listedMimeType)
{
    // Compares only the first five letters, so "video/mp4" matches and an empty type never does.
    return mediaType.left(5).compare(QLatin1String("video"), Qt::CaseInsensitive) == 0
           || listedMimeType.left(5).compare(QLatin1String("video"), Qt::CaseInsensitive) == 0;
}
