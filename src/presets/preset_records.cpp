#include "presets/preset_records.h"

#include <algorithm>

namespace {
const QChar fieldSeparator(1);
}

QString presetName(const QString &record)
{
    return record.section(fieldSeparator, 0, 0);
}

QStringList presetFields(const QString &record, int count)
{
    QStringList fields = record.split(fieldSeparator);
    while (fields.size() < count)
        fields.append(QString());
    return fields;
}

void sortPresetRecords(QStringList &records)
{
    std::stable_sort(records.begin(), records.end(), [](const QString &a, const QString &b) {
        return QString::compare(presetName(a), presetName(b), Qt::CaseInsensitive) < 0;
    });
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
            startOfWord = c.isSpace() || c == QLatin1Char(',');
        }
    }
    return result;
}
