/*
 * Applies one recorded text to a recent list and works out which row should show it.
 */
#include "mainwindow/recent_entries.h"

RecentUpdate updateRecentList(const QStringList &list, const QString &text, bool caseSensitive)
{
    RecentUpdate result{list, -1};
    if (!text.isEmpty()) {
        const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
        for (int i = 0; i < result.list.size(); ++i)
            if (result.list.at(i).compare(text, cs) == 0)
                result.row = i;
        if (result.row < 0) {
            result.list.prepend(text);
            result.row = 0;
        }
    }
    // For example, ten entries plus a new text make eleven after the prepend, so the last is
    // dropped: ten remain, with the new text at row 0.
    if (result.list.size() >= 11)
        result.list.removeLast();
    // The entry found may have been the one just dropped.
    if (result.row >= result.list.size())
        result.row = -1;
    return result;
}
