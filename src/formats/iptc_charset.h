#pragma once
// IPTC text as a block stores it, judged by its bytes as ExifTool reads them: ExifTool stores
// IPTC text in Latin-1 unless the block declares UTF-8 (or another set), and turns every
// character Latin-1 lacks into "?". Which datasets hold text, in which set each is read, and
// what each value reads as.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// Whether ExifTool's IPTC default encoding holds the text unchanged: characters below 0x80
// and from 0xA0 to 0xFF (0x80..0x9F mean other characters in ExifTool's Latin table).
bool fitsLatin1(const QString &text);

// The text of one IPTC block, judged by its bytes as ExifTool reads them: only datasets that
// ExifTool's IPTC table gives as text count (binary data, numbers and digits never decide),
// each in the character set declared before it. Many programs store UTF-8 without declaring
// it; such text must be declared, never converted (converting would read its bytes as Latin-1
// and encode them once more).
enum class IptcText {
    AsciiOrNone,   // no text beyond ASCII
    MarkedUtf8,    // it declares UTF-8 as ExifTool knows it
    UnmarkedUtf8,  // its text is valid UTF-8 throughout, undeclared or declared by a UTF-8 designation ExifTool does not know
    Latin1,        // undeclared, and not valid UTF-8: ExifTool's default, Latin-1
    // Undeclared, some text values valid UTF-8 and others not, as two programs that declare
    // nothing leave it: each value is in the encoding of its own bytes.
    Mixed,
    OtherSet,      // declared in another set, or read in two sets
};
struct IptcBlockText {
    IptcText text = IptcText::AsciiOrNone;
    QByteArray designation;  // the CodedCharacterSet in force at its end, empty when none
    // For OtherSet: the name ExifTool gives the set that reads each text byte of the block as
    // its declaration says; empty when no set of ExifTool's does, or the block is read in two.
    QString charset;
    // For Mixed: ExifTool's names of the tags that hold text that is not UTF-8, and whether
    // one tag holds text of both kinds.
    QStringList latin1Tags;
    bool tagOfBothKinds = false;
};
IptcBlockText iptcTextOf(const QByteArray &iptcBlock);

// Valid UTF-8 as the standard defines it: no stray continuation byte, no sequence cut short
// (also none at the value's end: a Latin-1 "Bogotá" is no UTF-8) or longer than it needs, no
// surrogate, nothing beyond U+10FFFF. IPTC text whose bytes pass is UTF-8, declared or not.
bool isValidUtf8(const QByteArray &bytes);
// A dataset's value as ExifTool takes it: without the NUL bytes some programs end it with.
QByteArray withoutTrailingNuls(QByteArray value);

// ExifTool's name of an IPTC dataset that holds text; empty for any other (binary data,
// numbers, digits, datasets it does not know).
QString iptcTextTagName(int record, int number);
// A text value as ExifTool reads it in `charset` (its name of the set: empty for its default,
// Latin; "UTF8" for a block that declares UTF-8), without the NUL bytes that end it; none for
// a set not known here.
std::optional<QString> iptcTextAsRead(const QByteArray &value, const QString &charset);

// The record and dataset number of the text dataset ExifTool names `tagName` (any letter
// case); none for a tag that holds no text.
std::optional<std::pair<int, int>> iptcTextDataset(const QString &tagName);
