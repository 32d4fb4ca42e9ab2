#include "mainwindow/drop_intake.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// The extensions of the accepted file types (the open-file dialog's filter holds the same).
const QSet<QString> &acceptedExtensions()
{
    static const QSet<QString> extensions = [] {
        const QStringList own = {
            "xmp", "jpg", "jpeg", "gif", "cr2", "crw", "ciff", "cs1", "dng", "eps", "epsf", "ps",
            "erf", "icm", "icc", "jp2", "jpx", "mef", "mie", "mos", "mrw", "nef", "orf", "pef",
            "png", "jng", "mng", "ppm", "pbm", "pgm", "psd", "raw", "arw", "3fr", "ari", "srf",
            "sr2", "dcs", "dcr", "fff", "mdc", "nrw", "ptx", "r3d", "raf", "rw2", "rwl", "srw",
            "x3f", "thm", "tif", "tiff", "vrd", "moov", "mov", "qt", "mqv", "mp4", "m4v"};
        QSet<QString> all;
        for (const QString &extension : own) {
            all.insert(extension);
            all.insert(extension + QStringLiteral("_original"));
        }
        return all;
    }();
    return extensions;
}

} // namespace

bool isAcceptedDropExtension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    return acceptedExtensions().contains(name.mid(dot + 1).toLower());
}

QStringList droppedPaths(const QList<QUrl> &items)
{
    QStringList paths;
    for (const QUrl &url : items) {
        if (!url.isLocalFile())
            continue;
        const QString path = QDir::cleanPath(url.toLocalFile());
        const QFileInfo info(path);
        if (!info.isDir()) { // isDir() follows a link to a folder
            paths.append(path);
            continue;
        }
        const QFileInfoList children = QDir(path).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QFileInfo &child : children) {
            const QString childPath = child.isSymLink() ? child.canonicalFilePath() : child.filePath();
            if (childPath.isEmpty())
                continue; // a link that leads nowhere
            if (isAcceptedDropExtension(child.filePath()) || isAcceptedDropExtension(childPath))
                paths.append(childPath);
        }
    }
    return paths;
}
