#include "presets/preset_records.h"

#include <algorithm>

namespace {

QString withoutLineBreaks(QString text)
{
    // The pair goes first, so a CRLF break becomes one blank rather than two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString withoutSeparators(QString text)
{
    text.replace(presetFieldSeparator(), QLatin1Char(' '));
    return text;
}

} // namespace

QChar presetFieldSeparator()
{
    return QChar(1);
}

QString presetName(const QString &record)
{
    // Section 0 to 0 is the whole record when it holds no separator.
    return record.section(presetFieldSeparator(), 0, 0);
}

QStringList presetFields(const QString &record, int count)
{
    // Padding only: a record of three fields asked for five gives five, the last two empty, and a
    // record with more fields than `count` keeps them all.
    QStringList fields = record.split(presetFieldSeparator());
    while (fields.size() < count)
        fields.append(QString());
    return fields;
}

bool isBlankPreset(const QString &record)
{
    return record.trimmed().isEmpty();
}

QString makePresetRecord(const QStringList &fields)
{
    QStringList stored;
    stored.reserve(fields.size());
    for (const QString &field : fields)
        stored.append(withoutSeparators(field));
    return stored.join(presetFieldSeparator());
}

QString storablePresetName(const QString &typed)
{
    return withoutSeparators(withoutLineBreaks(typed));
}

bool presetNameFitsFile(const QString &name)
{
    // Trimmed because the file trims its lines, so "  [x" is refused too.
    return !name.trimmed().startsWith(QLatin1Char('['));
}

void sortPresetRecords(QStringList &records, int from)
{
    if (from >= records.size())
        return;
    // Whole records are compared, so the separator (code 1) sorts before any letter: "Ann" comes
    // before "Anna". The stable sort keeps records equal but for case in their order.
    std::stable_sort(records.begin() + from, records.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}

int findPreset(const QStringList &records, const QString &name, int from)
{
    for (int i = qMax(from, 0); i < records.size(); ++i) {
        if (QString::compare(presetName(records.at(i)), name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void storePreset(QStringList &records, const QString &record, int from, const QStringList &reserved)
{
    // With `from` 2 and an empty list, reserved entries 0 and 1 are appended; value() gives empty
    // text when `reserved` is shorter.
    while (records.size() < from)
        records.append(reserved.value(records.size()));
    const int index = findPreset(records, presetName(record), from);
    if (index >= 0)
        records[index] = record;
    else
        records.append(record);
}

bool removePreset(QStringList &records, const QString &name, int from)
{
    const int index = findPreset(records, name, from);
    if (index < 0)
        return false;
    records.removeAt(index);
    return true;
}

QString spellOutSigns(const QString &copyright)
{
    QString text = copyright;
    text.replace(QString(QChar(0x00A9)), QLatin1String("Copyright (c)"));
    text.replace(QString(QChar(0x00AE)), QLatin1String("Registered Trademark (r)"));
    text.replace(QString(QChar(0x2122)), QLatin1String("Trademark (tm)"));
    return text;
}

QString titleCase(const QString &text)
{
    QString result = text.toLower();
    bool startOfWord = true;
    for (QChar &c : result) {
        if (c.isLetter()) {
            if (startOfWord)
                c = c.toUpper();
            startOfWord = false;
        } else {
            // Only blanks and commas start a word: "3d" and "o'neil" become "3d" and "O'neil".
            startOfWord = c.isSpace() || c == QLatin1Char(',');
        }
    }
    return result;
}
