/*
 * Looks up translations in per-language JSON tables, each read from the resources on first need
 * and cached for the rest of the process.
 */
#include "app/localized_text.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {

QHash<QString, QString> loadTable(const QString &language)
{
    QHash<QString, QString> table;
    QFile file(QStringLiteral(":/translations/%1.json").arg(language));
    // A missing file gives an empty table that is cached like any other, so the file is not tried
    // again; text that is not a JSON object gives no entries either.
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        table.insert(it.key(), it.value().toString());
    return table;
}

const QHash<QString, QString> &tableFor(const QString &language)
{
    static QHash<QString, QHash<QString, QString>> cache;
    auto it = cache.find(language);
    if (it == cache.end())
        it = cache.insert(language, loadTable(language));
    return *it;
}

} // namespace

QString GetLocalizedString(const QString &key, const QString &english, const QString &language)
{
    // The user's locale "de_DE" gives "de"; English and the "C" locale never load a table.
    const QString lang = language.isEmpty() ? QLocale().name().section('_', 0, 0) : language;
    if (lang.isEmpty() || lang == QLatin1String("en") || lang == QLatin1String("C"))
        return english;
    const QString translated = tableFor(lang).value(key);
    // An empty translation, or a value that was not a string, counts as none.
    return translated.isEmpty() ? english : translated;
}
