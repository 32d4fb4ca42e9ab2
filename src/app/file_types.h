#pragma once
// The file types Tarvelin accepts: 34 named entries (still images, raw formats, ICC
// profiles, PostScript, side-car files, QuickTime and MP4 video), each with its
// extensions and the "_original" forms under which ExifTool keeps an unchanged copy.

#include <QList>
#include <QString>
#include <QStringList>

struct FileType {
    QString Name;       // the type name; the two video entries are named by their MIME type
    QString Extensions; // own extensions, then the same with "_original", joined by ";"
    QString MacType;
    QString MacCreator;
    QString UTI;
};

namespace FileTypes1 {

// The 34 entries in definition order.
const QList<FileType> &entries();

// The entries' names joined by ";" in definition order: the accepted-types text.
QString All();

// The name of the entry whose extensions hold the file's extension (ignoring case), or
// the empty text when none does.
QString typeNameOf(const QString &path);

// Whether a child of a folder is taken: its extension is one of the accepted extensions
// (or their "_original" forms), or a whole type name, compared ignoring case. A file
// without an extension is never taken this way.
bool passesFolderFilter(const QString &path);

// Name filters for a file dialog ("*.jpg *.JPG ..."), covering every accepted extension.
QStringList dialogNameFilters();

} // namespace FileTypes1
