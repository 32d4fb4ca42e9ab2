/*
 * Names the file ExifTool writes beside a file and tells whether it is left.
 */
#include "platform/exiftool_temp_file.h"

#include <QFile>
#include <sys/stat.h>

QString exifToolTempFileOf(const QString &path) { return path + QStringLiteral("_exiftool_tmp"); }

bool exifToolTempFileLeft(const QString &path)
{
    struct stat st {};
    // lstat is used, so a dangling link counts as left.
    return ::lstat(QFile::encodeName(exifToolTempFileOf(path)).constData(), &st) == 0;
}
