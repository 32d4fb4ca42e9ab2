#pragma once
// The file ExifTool writes a file's new version into before it puts it in the file's place:
// "<name>_exiftool_tmp", beside the file. Writing in place, ExifTool copies it into the file and
// then removes it; ended meanwhile, it leaves it there, and the file may be half new, half old.

#include <QString>

// Its path for the file at `path`.
QString exifToolTempFileOf(const QString &path);
// Whether anything lies under that name (a link too, whatever it leads to).
bool exifToolTempFileLeft(const QString &path);
