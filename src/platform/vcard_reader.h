#pragma once
// A small, bounded reader for vCard files (versions 2.1, 3.0 and 4.0): it takes only the
// names and the postal addresses, which is all the contacts menu lists. Files are read as a
// stream of lines, so an address book full of photos costs no more memory than one line.

#include <QList>
#include <QString>

class QIODevice;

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

// Limits that keep a damaged or hostile file from using unbounded time or memory. A file is
// read up to kMaxVCardFileBytes; what lies beyond is not read. A logical line longer than
// kMaxVCardLineBytes (photo or key data) is passed over without being kept.
constexpr qint64 kMaxVCardFileBytes = 256 * 1024 * 1024;
constexpr qint64 kMaxVCardLineBytes = 64 * 1024;
constexpr int kMaxVCardContacts = 20000;
constexpr int kMaxVCardAddresses = 64; // per card; the menu needs only the first

// The contacts in the vCard text of an open device, reading at most `maxBytes`. Folded lines
// are joined; quoted-printable values, backslash escapes and 8-bit text in the charset its
// CHARSET parameter names are decoded. Each BEGIN:VCARD starts a card of its own: a card left
// without its END gives nothing, and a card embedded in another (a vCard 2.1 AGENT) lends the
// outer card none of its values. Text that is not a vCard gives nothing; data holding NUL
// bytes (binary, UTF-16) gives nothing at all.
QList<VCardContact> readVCards(QIODevice &device, qint64 maxBytes = kMaxVCardFileBytes);

// The contacts of every *.vcf file in a folder that is a regular file (a link counts by its
// target), files in name order, each read up to `maxFileBytes`. A file that cannot be
// opened is passed over and the others still count. A missing or unreadable folder gives
// nothing.
QList<VCardContact> readVCardFolder(const QString &folder, qint64 maxFileBytes = kMaxVCardFileBytes);
