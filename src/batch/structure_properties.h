#pragma once
// Where ExifTool lists the fields of a structure it writes. A file's run lists each field by
// the path below the XMP property that holds the structure ("XMP-mwg-rs:Regions/mwg-rs:
// AppliedToDimensions/stDim:w"), and that property is named otherwise than the tag the value
// was given to ("XMP-mwg-rs:RegionInfo") wherever ExifTool's tag table says so. So that such a
// structure is judged as written after the batch (value_outcomes.h), the property of each tag
// is asked of ExifTool's own tag table (its XML listing gives each tag's id beside its name),
// once per batch, and only when a value may be a structure.

#include "batch/batch_state.h"
#include "batch/value_targets.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

class ExifToolSession;

// Whether `target` may give a structure: ExifTool names an XMP tag for it, and its value has
// the only forms ExifTool takes a structure in ("{...}", and "[...]" for a list of them).
bool mayBeStructure(const ValueTarget &target);

// The command that lists ExifTool's XMP tags: each tag's id and name, with its type and, for a
// field of a structure that has a name of its own, the structure it belongs to.
QStringList structureListingCommand();

// From the output of that command: for each structure tag ("xmp-mwg-rs:regioninfo", in lower
// case), the property ExifTool lists its fields under ("XMP-mwg-rs:Regions"). A structure
// that is a field of another (written by a name of its own, "XMP-mwg-rs:RegionList") is listed
// under the property of the outermost one. Nothing when the output holds no whole listing.
std::optional<QHash<QString, QString>> structurePropertiesOf(const QString &output);

// Asks the batch's ExifTool, when a value of the batch may be a structure, and sets
// `listedUnder` of each such value whose structure ExifTool lists under another name. When no
// whole answer comes, such a value goes unjudged after the batch (its tags are forgotten):
// nothing true could be said of it.
void learnStructureProperties(BatchState &s, ExifToolSession &exiftool, int timeLimitMs);
