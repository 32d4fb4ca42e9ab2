/*
 * Builds the accepted file types once, on first use, and answers questions about a path from them.
 * The lookup from lower-case extension to type name serves typeNameOf and passesFolderFilter, and
 * dialogNameFilters walks the entries directly. A path's extension is the text after the last dot
 * of its file name, lowered, so dots in the folders on the way never count.
 */
#include "app/file_types.h"

#include <QFileInfo>
#include <QHash>

namespace FileTypes1 {
namespace {

// Each own extension gets a second form with "_original" appended, after all own forms: "jpg;jpeg"
// becomes "jpg;jpeg;jpg_original;jpeg_original".
FileType entry(const char *name, const char *ownExtensions, const char *macType,
               const char *macCreator = "????", const char *uti = "")
{
    const QStringList own = QString::fromLatin1(ownExtensions).split(QLatin1Char(';'));
    QStringList all = own;
    for (const QString &e : own)
        all << e + QStringLiteral("_original");
    return {QString::fromLatin1(name), all.join(QLatin1Char(';')), QString::fromLatin1(macType),
            QString::fromLatin1(macCreator), QString::fromLatin1(uti)};
}

// Extension (lower case) -> type name.
const QHash<QString, QString> &typeByExtension()
{
    // Filled on the first call from entries(); insert replaces, so an extension listed by two
    // entries would map to the later one.
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const FileType &t : entries())
            for (const QString &e : t.Extensions.split(QLatin1Char(';')))
                m.insert(e, t.Name);
        return m;
    }();
    return map;
}

QString extensionOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // No dot gives the empty text, and so does "notes."; "IMG.final.JPG" gives "jpg" and ".tif"
    // gives "tif".
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

} // namespace

const QList<FileType> &entries()
{
    static const QList<FileType> list = {
        entry("xmp", "xmp", "xmp"),
        entry("jpg", "jpg;jpeg", "JPEG"),
        entry("gif", "gif", "gif"),
        entry("cr2", "cr2", "cr2"),
        entry("crw", "crw", "crw"),
        entry("ciff", "ciff", "ciff"),
        entry("cs1", "cs1", "cs1"),
        entry("dng", "dng", "dng"),
        entry("eps", "eps;epsf", "epsf"),
        entry("ps", "ps", "ps"),
        entry("erf", "erf", "erf"),
        entry("icc", "icm", "icc"),
        entry("jp2", "jp2", "jp2"),
        entry("jpx", "jpx", "jpx"),
        entry("mef", "mef", "mef"),
        entry("mie", "mie", "mie"),
        entry("mos", "mos", "mos"),
        entry("mrw", "mrw", "mrw"),
        entry("nef", "nef", "nef"),
        entry("orf", "orf", "orf"),
        entry("pef", "pef", "pef"),
        entry("png", "png", "png"),
        entry("jng", "jng", "jng"),
        entry("mng", "mng", "mng"),
        entry("ppm", "ppm", "ppm"),
        entry("pbm", "pbm", "pbm"),
        entry("pgm", "pgm", "pgm"),
        entry("psd", "psd", "psd"),
        entry("raw", "raw;arw;3fr;ari;srf;sr2;dcs;dcr;fff;mdc;nrw;ptx;r3d;raf;rw2;rwl;srw;x3f", "raw"),
        entry("thm", "thm", "thm"),
        entry("tiff", "tif;tiff", "tiff"),
        entry("vrd", "vrd", "vrd"),
        entry("video/quicktime", "moov;mov;qt;mqv", "MooV", "TVOD", "com.apple.quicktime-movie"),
        entry("video/mp4", "mp4;m4v", "mpg4", "TVOD"),
    };
    return list;
}

QString All()
{
    // Written out rather than built from entries(), so an entry added there must be added here
    // too, in the same place.
    return QStringLiteral("xmp;jpg;gif;cr2;crw;ciff;cs1;dng;eps;ps;erf;icc;jp2;jpx;mef;mie;mos;mrw;nef;"
                          "orf;pef;png;jng;mng;ppm;pbm;pgm;psd;raw;thm;tiff;vrd;video/quicktime;video/mp4");
}

QString typeNameOf(const QString &path) { return typeByExtension().value(extensionOf(path)); }

bool passesFolderFilter(const QString &path)
{
    const QString extension = extensionOf(path);
    if (extension.isEmpty())
        return false;
    // The second test also takes a whole type name as extension: "x.icc" passes through All()
    // although the icc entry lists only "icm", yet typeNameOf gives it no type.
    return typeByExtension().contains(extension) || All().split(QLatin1Char(';')).contains(extension);
}

QStringList dialogNameFilters()
{
    QStringList patterns;
    for (const FileType &t : entries())
        for (const QString &e : t.Extensions.split(QLatin1Char(';')))
            if (!e.endsWith(QLatin1String("_original")))
                patterns << QStringLiteral("*.") + e << QStringLiteral("*.") + e.toUpper();
    return patterns;
}

} // namespace FileTypes1
