#pragma once
// A small, bounded reader for vCard files (versions 2.1, 3.0 and 4.0): it takes only the
// names and the postal addresses, which is all the contacts menu lists.

#include <QByteArray>
#include <QList>
#include <QString>

struct VCardAddress {
    QString street;
    QString city;
    QString country;
};

struct VCardContact {
    QString firstName;
    QString lastName;
    QList<VCardAddress> addresses; // in the order the card gives them
};

// Limits that keep a damaged or hostile file from using unbounded time or memory.
constexpr qint64 kMaxVCardFileBytes = 8 * 1024 * 1024;
constexpr int kMaxVCardContacts = 20000;

// The contacts of a vCard file's text. Folded lines are joined, quoted-printable values and
// backslash escapes decoded. Text that is not a vCard (binary data, an unterminated card)
// yields nothing for that part.
QList<VCardContact> parseVCards(const QByteArray &data);

// The contacts of every readable *.vcf file in a folder, files in name order. Files larger
// than kMaxVCardFileBytes are passed over. A missing or unreadable folder gives nothing.
QList<VCardContact> readVCardFolder(const QString &folder);
