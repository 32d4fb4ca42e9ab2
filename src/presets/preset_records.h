#pragma once
// Preset records: one text per preset, its fields separated by the character with code 1,
// the preset's name first. The functions here hold every decision about records, so the
// menus only read the form, call them and write back.
//
// Each kind keeps its records in one list of the application object; the geotag list
// starts with two entries that are no presets (the default coordinates), so the functions
// that search, sort or store take the index of the first preset (`from`).

#include <QString>
#include <QStringList>

// The field separator of a record.
QChar presetFieldSeparator();

// The record's name (its first field, or the whole record when it holds no separator).
QString presetName(const QString &record);
// The record's fields, padded with empty texts to at least `count` fields.
QStringList presetFields(const QString &record, int count);
// Whether the entry is empty or white space only (no preset stands behind it).
bool isBlankPreset(const QString &record);

// A record of these field texts, the name first. A separator character inside a field
// becomes a blank, or it would split the field when the record is read. (Line breaks stay:
// the preference file writes them as blanks itself.)
QString makePresetRecord(const QStringList &fields);

// The name the preset-name dialog hands on for a typed name: separator characters and line
// breaks become blanks, so the name reads back the same from the preference file (which
// keeps one record a line) and stays one line in the menu; anything else stays as typed.
QString storablePresetName(const QString &typed);
// Whether a record under this name can be read back from the preference file: a line that
// begins with "[" is taken for a section heading there (the file trims its lines).
bool presetNameFitsFile(const QString &name);

// Sorts the records from `from` on, as whole texts ignoring letter case; the entries
// before `from` keep their places.
void sortPresetRecords(QStringList &records, int from = 0);
// Index of the first record from `from` on whose name equals `name`, ignoring letter case,
// or -1.
int findPreset(const QStringList &records, const QString &name, int from = 0);
// Stores the record over the first record of the same name (see findPreset), or appends it.
// Missing entries before `from` are filled with `reserved` first, so a preset never takes
// the place of one of them.
void storePreset(QStringList &records, const QString &record, int from = 0,
                 const QStringList &reserved = {});
// Removes the first record of that name from `from` on; returns whether one was removed.
bool removePreset(QStringList &records, const QString &name, int from = 0);

// The copyright text as an artist preset stores it: the copyright, registered-trademark
// and trademark signs spelt out.
QString spellOutSigns(const QString &copyright);

// Each word starts with a capital letter, the rest in lower case.
QString titleCase(const QString &text);
