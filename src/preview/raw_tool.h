#pragma once
// The raw-image tool's commands and the reading of its answers. The tool is dcraw, or
// LibRaw's `simple_dcraw` with its companion `raw-identify` in the same folder.

#include <QString>
#include <QStringList>

enum class RawToolMode { Dcraw, LibRaw };

// dcraw when the path holds "/dcraw" anywhere (letter case ignored), LibRaw otherwise.
RawToolMode rawToolMode(const QString &toolPath);

// The tool's folder: the path without its last element (empty for a bare name).
QString rawToolFolder(const QString &toolPath);

struct ToolCommand {
    QString program;
    QStringList arguments;
};

// The identify run; its answer is kept to the lines that mention "thumb" or "raw".
ToolCommand rawIdentifyCommand(const QString &toolPath, const QString &file);
QString keepThumbAndRawLines(const QString &output);

// The extraction run: dcraw writes the thumbnail to standard output (the caller sends
// that to the temporary file); LibRaw writes it beside the raw file.
ToolCommand rawExtractCommand(const QString &toolPath, const QString &file);

// Whether an identify answer (trimmed, lower-cased) shows a raw image the tool reads, and
// whether it shows one with a thumbnail.
bool identifyShowsRawImage(const QString &answer);
bool identifyShowsThumbnail(const QString &answer);
// Whether an extraction answer (trimmed, lower-cased) reports an error.
bool extractionReportsError(const QString &answer);

// The thumbnail file the LibRaw tool reports writing, when it is one of the side-file
// names beside `file`; empty otherwise, so only a file the tool wrote under the expected
// name is ever taken, and later removed.
QString reportedThumbnail(const QString &output, const QString &file);

// The side-file names beside a raw file, in the order they are looked for.
QStringList sideThumbnailCandidates(const QString &file);

// A new temporary file name in `folder` (which ends with a slash): "trv-", 32 upper-case
// hexadecimal digits, then `extension` (".tiff", ".jpg").
QString temporaryThumbnailPath(const QString &folder, const QString &extension);
