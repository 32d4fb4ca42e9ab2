#pragma once
// The text format of the preference file, kept apart from files and from the application
// object: a snapshot of every stored setting, the reader (text -> values) and the writer
// (values -> text). Other installations' files must read the same, so the sections, their
// order, the empty lines, the "{|}" joins and the closing "[--]" are fixed.

#include <QString>
#include <QStringList>
#include <array>

// Names of the fourteen recent-entry lists, in the order the file keeps them; each is also
// the section's header without its brackets.
inline constexpr int RecentListCount = 14;
extern const std::array<const char *, RecentListCount> RecentListNames;

// What joins the parts of a list kept on one line (the tool paths, a recent-entry list).
extern const QString ListJoin;

struct PreferenceValues {
    QStringList setArtist;
    QStringList setKeywords;
    bool alwAdrbook = true;
    QStringList setCoords;
    QStringList setCamera;
    QStringList setDates;
    QStringList setNumbers;
    QString setDigits;
    QStringList setOwnTags;
    QString pathToExiftool;
    QString pathToffmpeg;
    QString pathTodcraw;
    std::array<QStringList, RecentListCount> recentLists;
};

// Default latitude and longitude, used when the file holds none.
QString defaultLatitude();
QString defaultLongitude();
// The search orders a file without them gets.
QStringList defaultDateOrder();
QStringList defaultNumberOrder();

// The file written on a first start (its odd section order and the "[rename_patterns]"
// header that names no section are kept: older files look exactly like this).
QString defaultPreferenceText();

// The whole file for `values`. Every value is written on one line: a line break or a zero
// character inside a value becomes a blank, and a line that would begin with "[", after any blanks, gets one
// blank more in front, so no value can open a section, split a record or be dropped as a
// stray header. The reader takes that one blank off again.
QString writePreferenceText(const PreferenceValues &values);

// Reads `text` into `values`. The presets, coordinates, search orders, digits and
// favourite tags are replaced; the tool paths, the recent-entry lists and the contacts flag
// keep what `values` held unless the text sets them (callers set the flag to true first).
// A data line of blanks followed by "[" loses its first blank (the writer's, see above).
// Then the defaults fill what is missing. Accepts LF, CRLF and CR line ends and a leading
// byte-order mark.
void readPreferenceText(const QString &text, PreferenceValues &values);

// Fills the coordinates, search orders and digits that are missing or malformed. Default
// coordinates go in front of geotag presets that stand where they belong.
void fillPreferenceDefaults(PreferenceValues &values);

// Whether `line`, as read, opens one of the file's sections (letter case ignored).
bool isPreferenceHeader(const QString &line);

// Splits text at LF, CRLF or CR.
QStringList splitPreferenceLines(const QString &text);
