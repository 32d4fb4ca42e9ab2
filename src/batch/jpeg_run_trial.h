#pragma once
// A JPEG file's ExifTool runs judged before the file itself is written, so that the file is
// measured as it will be written: by the quick bound where that proves the runs fit, otherwise
// by trying them on private copies. A file that cannot be measured is not written.

#include "platform/process_runner.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct FileMetadataPlaces;
struct JpegSegments;

struct JpegRunsVerdict {
    enum class Kind {
        Fits,         // every block stays in one segment (or the file is no JPEG)
        TooLarge,     // some block would outgrow its segment
        NotMeasured,  // no measure could be had: `why` says what kept it
    };
    Kind kind = Kind::Fits;
    QString why;
};

// ExifTool's own words for EXIF that would need a second JPEG segment.
bool saysExifTooLarge(const QString &output);

// The arguments of a run (options, tags, "--", a path) that writes its result for the file at
// `source` to the new file `copy` instead of in place; empty when they hold no "--".
QStringList runOnCopy(QStringList runArguments, const QString &source, const QString &copy);
// Whether the arguments write a new file ("-o" before "--"), as those of runOnCopy() do.
bool writesCopy(const QStringList &arguments);
// A new trial copy's path in `folder` (with its trailing slash), ending in `suffix` (no dot).
QString trialCopyPath(const QString &folder, const QString &suffix);

// Has ExifTool run the arguments it is given (a run that writes a copy).
using CopyWriter = std::function<ProcessResult(const QStringList &)>;

// The file's runs (each options, tags, "--", the path; run in this order) tried on private
// copies, each run on the copy the one before made, and the last copy's segment counts
// compared with the file's (`before`); the copies are then removed. A copy that cannot be
// written or read back leaves the file unmeasured, with the reason: no private temporary
// folder, no room in it, ExifTool's own words, an unreadable copy.
JpegRunsVerdict runsOnCopiesKeepBlocksWhole(const QString &path, const JpegSegments &before,
                                            const QList<QStringList> &runs, const CopyWriter &writeCopy);

// The verdict on the runs for the JPEG file at `path`, whose kind, segments and IPTC `places`
// holds as read before its runs. The quick bound settles its tag run alone, and also a
// conversion of its IPTC to UTF-8 followed by its tag run (every text byte beyond ASCII
// counted as the longest it can become); only what it cannot settle is tried on copies. Files
// other than JPEG, and runs that only remove values, need no measure; a JPEG whose segments
// could not be read needs one and has none.
JpegRunsVerdict judgeJpegRuns(const QString &path, const FileMetadataPlaces &places, const QList<QStringList> &runs,
                              const CopyWriter &writeCopy);
