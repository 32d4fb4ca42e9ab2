/*
 * Sorts a tag's group prefix, lower-cased, into IPTC, XMP with its namespace, an EXIF group with
 * its directory, one of ExifTool's categories, or the default Other.
 */
#include "batch/tag_groups.h"

#include <QHash>
#include <QSet>

TagGroup classifyTagGroup(const QString &group)
{
    // The plain EXIF group, IFD1 and SubIFD map to Unknown, which leaves the directory to
    // ExifTool.
    static const QHash<QString, ExifDirectory> exifGroups{
        {QStringLiteral("exif"), ExifDirectory::Unknown},      {QStringLiteral("ifd0"), ExifDirectory::Ifd0},
        {QStringLiteral("ifd1"), ExifDirectory::Unknown},      {QStringLiteral("exififd"), ExifDirectory::ExifIfd},
        {QStringLiteral("gps"), ExifDirectory::Gps},           {QStringLiteral("interopifd"), ExifDirectory::Interop},
        {QStringLiteral("subifd"), ExifDirectory::Unknown}};
    static const QSet<QString> categories{
        QStringLiteral("audio"),    QStringLiteral("author"),  QStringLiteral("camera"),   QStringLiteral("device"),
        QStringLiteral("document"), QStringLiteral("exiftool"), QStringLiteral("image"),   QStringLiteral("location"),
        QStringLiteral("other"),    QStringLiteral("preview"), QStringLiteral("printing"), QStringLiteral("time"),
        QStringLiteral("unknown"),  QStringLiteral("video")};
    const QString name = group.toLower();
    if (name == QLatin1String("iptc"))
        return {GroupKind::Iptc, {}, {}};
    // "XMP-dc" gives namespace "dc"; "XMP", with no dash, gives an empty namespace.
    if (name.startsWith(QLatin1String("xmp")))
        return {GroupKind::Xmp, {}, name.startsWith(QLatin1String("xmp-")) ? name.mid(4) : QString()};
    if (const auto exif = exifGroups.constFind(name); exif != exifGroups.cend())
        return {GroupKind::Exif, *exif, {}};
    if (categories.contains(name))
        return {GroupKind::Category, {}, {}};
    // Any unlisted prefix, "QuickTime" for one, gets the default TagGroup: kind Other, directory
    // Unknown.
    return {};
}
