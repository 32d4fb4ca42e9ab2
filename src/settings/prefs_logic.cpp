/*
 * Widget-free helpers behind the preference dialog: they map search-order entries like
 * "3-GPSDateTime" to popup rows and back, check coordinate fields before they become the default
 * position, vet typed favourite tags against the writable tag names, pick empty grid rows for new
 * tags and decide what a tool-path check stores.
 */
#include "settings/prefs_logic.h"

#include "app/tag_names.h"
#include "settings/preference_format.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

// The popups show these names in this order, so an entry's number is its row here; the optional
// empty row comes last.
QStringList dateOrderRows(bool withEmptyRow)
{
    QStringList rows = {QStringLiteral("DateTimeOriginal"), QStringLiteral("CreateDate"),
                        QStringLiteral("DateTimeDigitized"), QStringLiteral("GPSDateTime"),
                        QStringLiteral("SubSecDateTimeOriginal"), QStringLiteral("ModifyDate"),
                        QStringLiteral("FileModifyDate"), QStringLiteral("ContentCreateDate"),
                        QStringLiteral("MediaCreateDate"), QStringLiteral("CreationDate")};
    if (withEmptyRow)
        rows << QString();
    return rows;
}

QStringList numberOrderRows(bool withEmptyRow)
{
    QStringList rows = {QStringLiteral("SequenceNumber"), QStringLiteral("ImageNumber"),
                        QStringLiteral("ImageCount"), QStringLiteral("ShutterCount"),
                        QStringLiteral("ShotNumberSincePowerUp"), QStringLiteral("SubSecTime"),
                        QStringLiteral("SubSecTimeOriginal"), QStringLiteral("SubSecTimeDigitized")};
    if (withEmptyRow)
        rows << QString();
    return rows;
}

QStringList digitRows()
{
    return {QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")};
}

// Reads the leading digits: "12-" gives 12, and an entry without digits gives 0; allowing six
// digits at most keeps toInt within int range.
int searchOrderRow(const QString &entry)
{
    qsizetype digits = 0;
    while (digits < entry.size() && entry.at(digits) >= QLatin1Char('0')
           && entry.at(digits) <= QLatin1Char('9'))
        ++digits;
    if (digits == 0)
        return 0;
    if (digits > 6)
        return 999999; // no popup has that many rows: the caller falls back
    return entry.left(digits).toInt();
}

namespace {
int fallbackRow(const QStringList &rows)
{
    const qsizetype empty = rows.indexOf(QString());
    return empty >= 0 ? int(empty) : 0;
}
} // namespace

// With numberOrderRows(false) there are eight rows, so "8-" is out of range and falls back to row
// 0; with the empty row added, it lands on row 8.
int popupRowForEntry(const QString &entry, const QStringList &rows)
{
    const int row = searchOrderRow(entry);
    return row < rows.size() ? row : fallbackRow(rows);
}

// A selection outside the rows, such as -1, takes the fallback row; row 2 of dateOrderRows gives
// "2-DateTimeDigitized".
QString searchOrderEntry(int selectedRow, const QStringList &rows)
{
    const int row = selectedRow >= 0 && selectedRow < rows.size() ? selectedRow : fallbackRow(rows);
    return QString::number(row) + QLatin1Char('-') + rows.value(row);
}

QString coordinateNumber(const QString &field, double limit)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    const QString text = field.trimmed();
    // A coordinate needs no more than a few dozen characters; a longer text is no coordinate.
    if (text.size() > 32 || !number.match(text).hasMatch())
        return {};
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Returns the trimmed text as typed, not the parsed value; "-200" against a limit of 180 gives
    // empty.
    if (!ok || value < -limit || value > limit)
        return {};
    return text;
}

// Index 0 is checked against the latitude limit and any other index against the longitude one; a
// short list is padded with the default position so that index 0 or 1 exists.
CoordinateField storeDefaultCoordinate(QStringList &coords, int index, const QString &field)
{
    if (field.trimmed().isEmpty())
        return CoordinateField::Kept;
    const QString number = coordinateNumber(field, index == 0 ? LatitudeLimit : LongitudeLimit);
    if (number.isEmpty())
        return CoordinateField::Refused;
    if (coords.isEmpty())
        coords << defaultLatitude();
    if (coords.size() == 1)
        coords << defaultLongitude();
    coords[index] = number;
    return CoordinateField::Stored;
}

// A writable, validly formed name is accepted once, ignoring letter case; any other entry sets
// failed and, unless it already starts with "?", gets the unknownTagText mark.
FavouriteTagCheck checkFavouriteTags(const QString &originalText, const QString &keywordText,
                                     const QStringList &writableTags, const QString &unknownTagText)
{
    FavouriteTagCheck result;
    if (originalText.trimmed().isEmpty())
        return result;

    QSet<QString> writable;
    for (const QString &tag : writableTags)
        writable.insert(tag.toLower());
    QSet<QString> acceptedLower;

    QStringList list = keywordText.split(QStringLiteral(", "));
    for (QString &entry : list) {
        entry = entry.trimmed();
        if (entry.isEmpty())
            continue;
        // Only names of the form ExifTool accepts can be passed on to it later.
        if (isValidTagName(entry) && writable.contains(entry.toLower())) {
            if (!acceptedLower.contains(entry.toLower())) {
                acceptedLower.insert(entry.toLower());
                result.accepted << entry;
            }
            continue;
        }
        result.failed = true;
        if (!entry.startsWith(QLatin1Char('?')))
            entry = QStringLiteral("? ") + entry + QStringLiteral(" <-- ") + unknownTagText;
    }
    // Marks begin with "?", so they sort before the tags and the user sees them first.
    std::sort(list.begin(), list.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    result.rewriteText = true;
    result.text = list.join(QLatin1Char('\n'));
    return result;
}

// Trimming drops the leading line break when text was empty.
QString appendFavouriteTag(const QString &text, const QString &tag)
{
    return (text + QLatin1Char('\n') + tag).trimmed();
}

QStringList filterTagList(const QStringList &tags, const QString &filter)
{
    if (filter.isEmpty())
        return tags;
    QStringList shown;
    for (const QString &tag : tags)
        if (tag.contains(filter, Qt::CaseInsensitive))
            shown << tag;
    return shown;
}

// nameCells is a local copy filled as tags are placed, so two tags never share a row and a
// repeated tag is placed once; tags already shown, plain or with "? ", are skipped.
QList<QPair<int, QString>> placeNewFavouriteTags(const QStringList &tags, QStringList nameCells)
{
    QList<QPair<int, QString>> placed;
    for (const QString &tag : tags) {
        const QString marked = QStringLiteral("? ") + tag;
        const bool present = std::any_of(nameCells.begin(), nameCells.end(), [&](const QString &cell) {
            return cell.compare(tag, Qt::CaseInsensitive) == 0
                || cell.compare(marked, Qt::CaseInsensitive) == 0;
        });
        if (present)
            continue;
        const qsizetype row = nameCells.indexOf(QString());
        if (row < 0)
            continue;
        nameCells[row] = tag;
        placed.append({int(row), tag});
    }
    return placed;
}

// The paths are stored on one preference line joined by ListJoin, so a path holding it, a line
// break or a zero character could not be read back unchanged.
bool isStorableToolPath(const QString &path)
{
    return !path.contains(ListJoin) && !path.contains(QLatin1Char('\n'))
           && !path.contains(QLatin1Char('\r')) && !path.contains(QChar(0));
}

// A found, non-empty path fills the first two members and the flag is false; otherwise the
// previous path and the typed text come back with the flag true.
ToolCheckOutcome toolCheckOutcome(bool found, const QString &foundPath, const QString &typed,
                                  const QString &previousPath)
{
    if (found && !foundPath.isEmpty())
        return {foundPath, foundPath, false};
    return {previousPath, typed, true};
}
