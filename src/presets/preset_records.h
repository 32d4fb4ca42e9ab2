#pragma once
// Preset records: one text per preset, its fields separated by the character with code 1,
// the preset's name first.

#include <QString>
#include <QStringList>

// The record's name (its first field).
QString presetName(const QString &record);
// The record's fields, padded with empty texts to at least `count` fields.
QStringList presetFields(const QString &record, int count);
// Sorts records by name, ignoring letter case.
void sortPresetRecords(QStringList &records);
// Each word starts with a capital letter, the rest in lower case.
QString titleCase(const QString &text);
