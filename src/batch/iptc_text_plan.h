#pragma once
// The encoding of the text a file's run sends to IPTC. ExifTool stores IPTC text in Latin-1
// unless the block declares UTF-8, and turns every character Latin-1 lacks into "?"
// (silently, under "-q -q"). Text a run writes goes into each IPTC block in that block's own
// encoding, so that no block ever holds two: into Latin-1 IPTC as Latin-1 where it fits, and
// otherwise into a block that is UTF-8 and says so. A block whose text is UTF-8 without saying
// so is declared UTF-8 in that run; one whose text is in another encoding is switched to
// UTF-8 first, its text converted by the set it is in, never merely relabelled nor converted
// twice. Where that cannot be done exactly, the file is left as it is.

#include "batch/tag_argument.h"
#include "formats/iptc_charset.h"
#include "platform/process_runner.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Whether an argument "-NAME=VALUE" ("+=", "-=" likewise) may write to IPTC: NAME, without
// its group prefixes and a trailing "#", is one of ExifTool's IPTC tags, and no group prefix
// names a place other than IPTC. Without a group ExifTool writes such a tag to IPTC.
bool writesIptc(const QString &argument);

// Whether a tag argument shifts an IPTC date or time: "+=" or "-=" with a value, on a dataset
// that holds one date or time. ExifTool works the new value out from the one the file holds,
// and makes none where it holds none.
bool shiftsIptcDateTime(const TagArgument &tag);

// The text the tag arguments of a run, before its "--", take to IPTC. Only text beyond ASCII
// makes the encoding of the file's IPTC matter; any text makes damage to it matter, and so may
// a shift.
enum class IptcTextNeed {
    None,          // no argument writes to IPTC
    DateShifts,    // every one shifts a date or time
    Ascii,         // none beyond ASCII
    Latin1,        // some beyond ASCII, all of it within Latin-1
    BeyondLatin1,  // some that Latin-1 cannot hold
};
IptcTextNeed iptcTextNeed(const QStringList &runArguments);
bool needsUtf8Iptc(const QStringList &runArguments);  // BeyondLatin1

// What the run needs before it writes a file that holds these IPTC blocks (each copy ExifTool
// rewrites: a TIFF may keep one in its IPTC tag and one among its Photoshop resources; a JPEG
// one in each IPTC resource).
enum class IptcStep {
    AsItIs,          // every block takes the text in its own encoding
    Declare,         // the run declares UTF-8 as well: every block's text reads the same as UTF-8
    Convert,         // the one block is converted to UTF-8 by a run of its own first
    LeaveUntouched,  // no run writes the text into each block in one encoding: the file stays as it is
};
enum class IptcRefusal {
    None,
    Damaged,          // a block's last dataset is cut short, and would take in what is written after it
                      // (for shifts alone: so much that it would read)
    Charset,          // text in a set that cannot be converted exactly
    MixedTag,         // an undeclared tag holding values both in UTF-8 and not
    Copies,           // several copies in encodings that need different steps, none of them a conversion
    CopiesToConvert,  // several copies, one that must be converted
};
struct IptcPlan {
    IptcStep step = IptcStep::AsItIs;
    QString charset;  // Convert: ExifTool's name of the set the old text is read in; empty for its default
    IptcRefusal refusal = IptcRefusal::None;
    QStringList tags = {};  // Convert: the tags whose text is converted; empty for all of them
    // What ExifTool does to the blocks is not foreseen here: the runs go to a trial copy first.
    bool onTrialCopy = false;
};
IptcPlan iptcPlan(const QList<QByteArray> &iptcBlocks, IptcTextNeed need);
// The words the file's notification gives for a plan that leaves it untouched.
QString iptcRefusalText(IptcRefusal refusal);

// Where the file's own bytes are not read here (files other than JPEG, and JPEG shapes not
// followed here), ExifTool gives each IPTC block it reads as stored, base64-encoded, so that
// it reaches us unchanged through a session that reads its output as UTF-8; `leadingOptions`
// are the run's own ("-api largefilesupport=1" for big videos).
QStringList iptcBlockReadArguments(const QStringList &leadingOptions, const QString &path);
// The blocks from that read: none found when the file has none; none when the read failed.
std::optional<QList<QByteArray>> iptcBlocksFromRead(const ProcessResult &read);

// Declares UTF-8 in the run itself.
QStringList declareUtf8IptcArguments();
// Rewrites the file's IPTC values in UTF-8 and declares it (ExifTool reads each value in
// `charset`, or in the file's old encoding when it is empty, while it copies the IPTC onto
// itself): the values of the given tags, or of all when none is given; the others keep their
// bytes.
QStringList convertToUtf8IptcArguments(const QString &charset = QString(), const QStringList &tags = {});
