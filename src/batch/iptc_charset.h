#pragma once
// The encoding of the text a file's run sends to IPTC. ExifTool stores IPTC text in Latin-1
// unless the file's IPTC declares UTF-8, and turns every character Latin-1 lacks into "?"
// (silently, under "-q -q"). A run whose IPTC text needs more than Latin-1 therefore writes
// to a file whose IPTC is UTF-8. A file whose IPTC text is UTF-8 without saying so is
// declared UTF-8 in that run; one whose text is in another encoding is switched to UTF-8
// first, its existing IPTC text converted, never merely relabelled nor converted twice.

#include "platform/process_runner.h"

#include <QString>
#include <QStringList>
#include <optional>

// Whether ExifTool's IPTC default encoding holds the text unchanged: characters below 0x80
// and from 0xA0 to 0xFF (0x80..0x9F mean other characters in ExifTool's Latin table).
bool fitsLatin1(const QString &text);

// Whether an argument "-NAME=VALUE" ("+=", "-=" likewise) may write to IPTC: NAME, without
// its group prefixes and a trailing "#", is one of ExifTool's IPTC tags, and no group prefix
// names a place other than IPTC. Without a group ExifTool writes such a tag to IPTC.
bool writesIptc(const QString &argument);

// Whether some tag argument of a run, before its "--", takes text to IPTC that Latin-1
// cannot hold. Only then does the file's IPTC encoding matter.
bool needsUtf8Iptc(const QStringList &runArguments);

// The text of a file's IPTC, judged by its bytes: many programs store UTF-8 without
// declaring it, and such text must be declared, never converted (converting would read its
// bytes as Latin-1 and encode them once more).
enum class IptcText {
    AsciiOrNone,   // no IPTC, or no byte of its text beyond ASCII
    MarkedUtf8,    // it declares UTF-8
    UnmarkedUtf8,  // no declaration, and its text is valid UTF-8 throughout
    Other,         // text that is not valid UTF-8 (ExifTool's default, Latin-1), or another declaration
};
IptcText iptcTextOf(const QByteArray &iptcBlock);

// What the file's IPTC asks for before such a run.
enum class IptcUtf8Step {
    None,     // its IPTC declares UTF-8 already: the run goes as it is
    Declare,  // its text reads the same as UTF-8 (or it has none): the run declares UTF-8 as well
    Convert,  // IPTC text in another encoding: converted to UTF-8 by a run of its own first
};
IptcUtf8Step iptcUtf8Step(IptcText text);

// Where the file's own bytes cannot be read here (files other than JPEG), ExifTool gives its
// IPTC block as stored, base64-encoded, so that it reaches us unchanged through a session
// that reads its output as UTF-8; `leadingOptions` are the run's own ("-api
// largefilesupport=1" for big videos).
QStringList iptcBlockReadArguments(const QStringList &leadingOptions, const QString &path);
// The block from that read: empty when the file has none; none when the read failed.
std::optional<QByteArray> iptcBlockFromRead(const ProcessResult &read);

// Declares UTF-8 in the run itself.
QStringList declareUtf8IptcArguments();
// Rewrites the file's IPTC values in UTF-8 and declares it (ExifTool reads each value in the
// file's old encoding while it copies the IPTC onto itself).
QStringList convertToUtf8IptcArguments();
