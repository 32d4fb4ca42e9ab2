#pragma once
// The decisions of the preferences window, as plain functions over plain values: search-order
// entries and popup rows, default coordinates, the favourite-tag check, the tag-list filter,
// placing new favourite tags in the main window's free-tag grid and the outcome of a
// tool-path check. The window only reads its controls, calls these and writes back.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// --- Search orders ----------------------------------------------------------------------
// An entry is the popup row, a hyphen and the row's text ("0-DateTimeOriginal", "10-").

// The rows of the popups. An empty row stands for "no tag at this place".
QStringList dateOrderRows(bool withEmptyRow);   // the ten date tags (+ one empty row)
QStringList numberOrderRows(bool withEmptyRow); // the eight image-number tags (+ one empty row)
QStringList digitRows();                        // "3" to "6"

// The whole number in front of the entry's hyphen; 0 when the entry does not begin with a
// digit (or the number is absurdly long).
int searchOrderRow(const QString &entry);
// The row to select for a stored entry: its number when the popup has that row, otherwise
// the popup's empty row, or row 0 where it has none.
int popupRowForEntry(const QString &entry, const QStringList &rows);
// The entry for a selected row; a row that is not in the popup counts as the fallback row.
QString searchOrderEntry(int selectedRow, const QStringList &rows);

// --- Default coordinates ----------------------------------------------------------------
// What Save does with a coordinate field.
enum class CoordinateField {
    Kept,    // blank: the stored value stays, so the presets after the two defaults never shift
    Stored,  // a number in range, stored without the blanks around it
    Refused, // anything else: nothing is stored and the field is marked
};
// The limits of the default latitude (entry 0) and longitude (entry 1).
inline constexpr double LatitudeLimit = 90.0;
inline constexpr double LongitudeLimit = 180.0;
// The number a coordinate field holds: a decimal number with a point ("52.139614",
// "-6.2", "+7"), blanks around it allowed, at most `limit` away from 0. Empty otherwise.
QString coordinateNumber(const QString &field, double limit);
// Stores a coordinate field into entry `index` (0 latitude, 1 longitude).
CoordinateField storeDefaultCoordinate(QStringList &coords, int index, const QString &field);

// --- Favourite tags ---------------------------------------------------------------------
struct FavouriteTagCheck {
    QStringList accepted;    // tags that are writable, as the user typed them
    bool failed = false;     // some tag is not writable (the window stays open)
    bool rewriteText = false;
    QString text;            // the new text of the favourite-tag area, one tag per line
};
// `keywordText` is the area's text as the keyword helper normalised it (tags separated by
// ", "). `originalText` is the area's text as typed: blank text is no list at all.
FavouriteTagCheck checkFavouriteTags(const QString &originalText, const QString &keywordText,
                                     const QStringList &writableTags, const QString &unknownTagText);

// The favourite-tag text after a double-click on `tag` in the tag list.
QString appendFavouriteTag(const QString &text, const QString &tag);

// The writable tags whose names contain `filter` (ignoring letter case), in their order.
QStringList filterTagList(const QStringList &tags, const QString &filter);

// Where new favourite tags go in the free-tag grid, given the grid's name cells: each tag
// that no row holds (plainly or marked "? ") goes into the first row with an empty name.
QList<QPair<int, QString>> placeNewFavouriteTags(const QStringList &tags, QStringList nameCells);

// --- Tool paths -------------------------------------------------------------------------
// Whether the preference file can keep `path` whole: its paths share one line, joined by
// "{|}", so a path holding that (or a line break, or a zero character) would come back
// split or changed.
bool isStorableToolPath(const QString &path);

struct ToolCheckOutcome {
    QString storedPath; // what the application keeps as the tool's path
    QString fieldText;  // what the field shows
    bool marked = false; // the field is marked as not working
};
// After a check of `typed`: a found tool replaces the field and the stored path; otherwise
// the path that worked before stays stored and the field keeps the typed text, marked.
ToolCheckOutcome toolCheckOutcome(bool found, const QString &foundPath, const QString &typed,
                                  const QString &previousPath);
