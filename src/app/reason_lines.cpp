#include "app/reason_lines.h"

#include "app/app_texts.h"

#include <QHash>
#include <QSet>
#include <algorithm>

QStringList reasonLines(const QList<NamedReason> &named)
{
    QList<NamedReason> byEntry = named;
    std::stable_sort(byEntry.begin(), byEntry.end(),
                     [](const NamedReason &a, const NamedReason &b) { return a.entry < b.entry; });
    // The entries each reason stands for, and their names, so that a reason many entries
    // share is said once. In entry order, an entry already counted for a reason is its last.
    struct Sharing {
        qint64 entries = 0;
        qint64 lastEntry = -1;
        QStringList names;
    };
    QHash<QString, Sharing> sharing;
    for (const NamedReason &n : std::as_const(byEntry)) {
        Sharing &s = sharing[n.reason.trimmed()];
        if (s.entries == 0 || s.lastEntry != n.entry)
            ++s.entries;
        s.lastEntry = n.entry;
        s.names << n.name;
    }
    // An empty line before each entry, and before each shared reason, so a long list reads
    // block by block; the blocks stand where their first entry stands.
    QStringList lines;
    QSet<QString> said;
    qint64 lastAlone = -1;
    for (const NamedReason &n : std::as_const(byEntry)) {
        const QString reason = n.reason.trimmed();
        const Sharing &s = sharing[reason];
        if (s.entries < 2) {
            if (n.entry != lastAlone)
                lines << QString();
            lastAlone = n.entry;
            lines << n.name + QStringLiteral(": ") + reason;
            continue;
        }
        lastAlone = -1;
        if (said.contains(reason))
            continue;
        said.insert(reason);
        lines << QString() << AppTexts::ltSharedReason().arg(QString::number(s.entries), reason) << s.names;
    }
    return lines;
}
