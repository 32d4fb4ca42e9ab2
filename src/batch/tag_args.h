#pragma once
// The argument groups made once per batch from the form: descriptive tags, GPS position
// and free tags. Each argument is one element of the vector handed to ExifTool, its value
// exactly as typed (trimmed at the ends, NUL characters left out).

#include "batch/batch_job.h"
#include "batch/batch_state.h"
#include "batch/tag_groups.h"

// A value on its way to ExifTool with its NUL characters left out: an argument ends at its
// first NUL, which would cut the value or turn it into an empty assignment (a deletion).
QString withoutNul(QString text);
// A field's value: NULs left out, then white space removed at both ends. Empty means the
// field writes nothing.
QString fieldValue(const QString &text);

// Where ExifTool puts a tag the form writes, by the name the form writes it with (letter case
// ignored), in a JPEG file that does not hold it yet; no place for any other name.
TagPlace formTagPlace(const QString &name);

// Caption, artist and copyright; with a copyright given, the three signs become words.
void addCaptionArgs(const BatchJob &job, BatchState &s);
// Camera, lens, keywords, document name and comment; then empties the GPS groups.
void addCameraKeywordArgs(const BatchJob &job, BatchState &s);

enum class Axis { Latitude, Longitude, Altitude };
// Reads the three coordinate fields and adds each filled one.
void addGpsArgs(const BatchJob &job, BatchState &s);
// Appends one coordinate to the XMP, EXIF and QuickTime groups.
void addCoordinate(BatchState &s, Axis axis, double number);
// The free-tag grid; left empty once a problem was found.
void addOwnTagArgs(const BatchJob &job, BatchState &s);
// The argument of a used free-tag row with the given value.
QString ownTagArgument(const OwnTagRow &row, const QString &value);
