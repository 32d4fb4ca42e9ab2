/*
 * Recognises HEIF files by their ftyp box and builds the converter's command line and the names of
 * the outputs it may write.
 */
#include "preview/heif_tool.h"

#include "platform/regular_file.h"

#include <QFile>
#include <algorithm>

bool isHeifHeader(const QByteArray &head)
{
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return false;
    // The box size bounds the brands: the major brand, a version, then compatible brands.
    const quint32 boxSize = (quint32(uchar(head.at(0))) << 24) | (quint32(uchar(head.at(1))) << 16)
                            | (quint32(uchar(head.at(2))) << 8) | quint32(uchar(head.at(3)));
    // A box size below the bytes read stops the brand scan early; a larger one is cut to what was
    // read.
    const qsizetype end = std::min<qsizetype>(head.size(), boxSize);
    static const QByteArrayList brands = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"};
    // Brands sit at offsets 8, 16, 20 and so on in steps of four; offset 12 holds the minor
    // version.
    for (qsizetype at = 8; at + 4 <= end; at += 4) {
        if (at == 12)
            continue; // the minor version, not a brand
        if (brands.contains(head.mid(at, 4)))
            return true;
    }
    return false;
}

bool isHeifFile(const QString &path)
{
    QFile file;
    // Only the first 64 bytes are read.
    return openRegularFile(file, path) && isHeifHeader(file.read(64));
}

ToolCommand heifConvertCommand(const QString &converter, const QString &file, const QString &out)
{
    // The "--" ends the options, so a file name starting with a dash is still taken as a file.
    return {converter, {QStringLiteral("--quiet"), QStringLiteral("--"), file, out}};
}

QStringList heifConvertOutputs(const QString &out)
{
    const qsizetype dot = out.lastIndexOf(QLatin1Char('.'));
    // Example: "trv-X.jpg" gives "trv-X.jpg" and "trv-X-1.jpg".
    return {out, out.left(dot) + QStringLiteral("-1") + out.mid(dot)};
}
