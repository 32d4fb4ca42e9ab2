#include "batch/rewrite_room.h"

namespace {

// What a run may add besides its arguments: new segments and boxes, XMP padding, IPTC text
// converted to UTF-8 (two bytes at most for each byte it holds).
constexpr qint64 kRunAllowance = 1 << 20;
// An argument's bytes as XMP may escape them ("&quot;" for '"').
constexpr qint64 kEscapeFactor = 6;

} // namespace

qint64 rewrittenSizeAtMost(qint64 fileSize, const QStringList &run)
{
    qint64 size = fileSize + kRunAllowance;
    for (const QString &argument : run)
        size += kEscapeFactor * argument.toUtf8().size();
    return size;
}

qint64 roomToRewriteInPlace(qint64 fileSize, const QList<QStringList> &runs)
{
    qint64 written = fileSize;
    for (const QStringList &run : runs)
        written = rewrittenSizeAtMost(written, run);
    // The last new copy beside the file, and the file's own growth.
    return written + (written - fileSize);
}
