#pragma once
// Names with their reasons as lines to read, where a reason many share is said once: the list
// after a batch and the list of paths that an intake left out or the window refused.

#include <QList>
#include <QString>
#include <QStringList>

struct NamedReason {
    qint64 entry = 0; // what the reason belongs to: one entry may have several reasons
    QString name;     // as it is shown
    QString reason;
};

// "name: reason" for each reason, entry by entry in entry order (an empty line before each
// entry), each reason whole. A reason that two or more entries share is said once, with
// their count, and their names are listed below it; that block stands where its first entry
// stands. Empty for no reasons.
QStringList reasonLines(const QList<NamedReason> &named);
