#pragma once
// HEIF and HEIC photos, which the system's image decoders do not read: libheif's converter
// writes the photo as a JPEG into the private temporary folder, where the preview reads it.

#include "preview/raw_tool.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Whether a file's first bytes are those of a HEIF file (an ISO media "ftyp" box naming a
// HEIF brand), whatever its name says.
bool isHeifHeader(const QByteArray &head);
// The same for a file: read only when it is a regular file, and only its first bytes.
bool isHeifFile(const QString &path);

// The converter's run: `file` to the JPEG `out`.
ToolCommand heifConvertCommand(const QString &converter, const QString &file, const QString &out);

// The files the converter may have written for `out`: `out` itself, or, for a file of
// several pictures, one per picture numbered from 1 ("trv-X-1.jpg"); the first is the one
// shown.
QStringList heifConvertOutputs(const QString &out);
