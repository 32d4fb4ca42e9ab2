/*
 * GoogleTest printers and a stream operator for QString and QStringList, so failed checks show
 * their text quoted, through toStdString.
 */
#pragma once
// Readable failure messages for Qt strings in GoogleTest.
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{';
    // Each item is quoted and followed by a space, so {"a", "b"} prints as {"a" "b" }.
    for (const QString &s : l)
        *os << '"' << s.toStdString() << "\" ";
    *os << '}';
}
inline std::ostream &operator<<(std::ostream &os, const QString &s) { return os << s.toStdString(); }
