// Keyword-list helpers: free text typed as keywords becomes the keyword list text
// ("a, b, c": trimmed, sorted ignoring case, repeats removed).
#include "app/app.h"
#include "mainwindow/window1.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <algorithm>

namespace {
// Joins the pieces between the steps; it never occurs in a keyword list text.
const QString kJoin = QStringLiteral("~\\~");
} // namespace

QString App::splitKeywords(const QString &text, const QString &separator)
{
    if (separator.isEmpty() || !text.contains(separator))
        return text;
    QStringList kept;
    for (const QString &piece : text.split(separator)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            kept << trimmed;
    }
    return kept.join(kJoin);
}

QString App::sortKeywords(const QString &text)
{
    QStringList entries = text.split(kJoin);
    std::stable_sort(entries.begin(), entries.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    QStringList kept;
    for (const QString &entry : entries) {
        const QString trimmed = entry.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (!kept.isEmpty() && QString::compare(kept.last(), trimmed, Qt::CaseInsensitive) == 0)
            continue;
        kept << trimmed;
    }
    return kept.join(QStringLiteral(", "));
}

QString App::convertKeywords(const QString &text)
{
    QString pieces = text;
    for (const char *separator : {"\n", "\r", ",", ";", ":"})
        pieces = splitKeywords(pieces, QString::fromLatin1(separator));
    return sortKeywords(pieces);
}

void App::arrangeKeywords()
{
    Window1 *window = Window1::instance();
    const QString converted = convertKeywords(window->EditKeyword()->toPlainText());
    window->EditKeyword()->setPlainText(converted);
    if (!converted.isEmpty())
        window->CheckBoxRemove()->setChecked(false);
}
