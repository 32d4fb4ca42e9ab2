#pragma once
// A PNG of any size read row by row and reduced as it is read: only a few rows of the
// picture and the reduced copy are ever in memory, whatever the colour type or bit depth.

#include <QImage>
#include <QSize>

class QIODevice;

// The PNG on `device` (read from its start) reduced to `target` by averaging the pixels
// each reduced pixel covers. Null when the file is no PNG, is interlaced (its rows come in
// passes over the whole picture), is wider than the reader takes, is damaged, or when
// `device` stops giving data.
QImage readPngReduced(QIODevice &device, QSize target);
