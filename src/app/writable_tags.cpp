#include "app/writable_tags.h"

#include <QRegularExpression>
#include <algorithm>

std::optional<QStringList> parseWritableTags(const QString &output)
{
    const QString text = output.trimmed().toLower();
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    QStringList words = text.split(whiteSpace, Qt::SkipEmptyParts);
    if (words.size() < 2 || !text.startsWith(QLatin1String("writable")))
        return std::nullopt;
    if (words.first().startsWith(QLatin1String("writable")))
        words.removeFirst();
    if (!words.isEmpty() && words.first().startsWith(QLatin1String("tags:")))
        words.removeFirst();
    std::sort(words.begin(), words.end());
    return words;
}
