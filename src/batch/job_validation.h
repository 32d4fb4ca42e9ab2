#pragma once
// Checks of the form before a batch touches any file. Every problem appends one line to
// problemText (each line ends with a carriage return); no check stops the others. Numeric
// fields are rewritten in the job with the number they were read as.

#include "batch/batch_job.h"
#include "batch/batch_state.h"

#include <functional>

void addProblem(BatchState &s, const QString &label, qint64 value, const QString &hint);
void addProblem(BatchState &s, const QString &label);

void checkSetToFields(BatchJob &job, BatchState &s);      // date source 0
void checkNameDateFields(BatchJob &job, BatchState &s);   // date sources 3 and 4
void checkExifDateField(const BatchJob &job, BatchState &s);  // date source 5
void checkRenamePattern(const BatchJob &job, BatchState &s);
// A line for each filled coordinate field that is not a plain decimal number in its range
// (coordinate_text.h), so that no typed text is written as some other place.
void checkCoordinateFields(const BatchJob &job, BatchState &s);
// A line, named by the field's caption, for each lens number field that LensInfo would be
// made of and that is not a plain decimal number (readDecimalField): the focal minimum when
// filled, and with a focal minimum above 0 the other three when filled. A field the batch
// does not write is not judged.
void checkLensNumberFields(const BatchJob &job, BatchState &s);
// Free-tag rows that would be written must name a tag ExifTool can write (among `writable`,
// with group prefixes among `groups`) that is no refused free tag (isRefusedFreeTag: it would
// move, rename or link the file or read another one) and have one of its operators, whatever
// the grid showed (isWritableTagName, with ExifTool's `shortcuts`). A row the grid marked
// ("?") that holds a value gets a line naming its row, name and value: it is not left out
// unsaid.
void checkOwnTagNames(const BatchJob &job, BatchState &s, const QStringList &writable, const QStringList &groups,
                      const QStringList &shortcuts);
// The same against the names ExifTool reported at start-up.
void checkOwnTags(const BatchJob &job, BatchState &s);

// Values too long for the metadata blocks of a JPEG file (value_limits.h), when the batch
// holds one (`holdsJpeg` is asked only when some value is that long): a line for each field
// or free tag that cannot fit even alone, with its length in characters and the most that
// fits (in a JPEG file without metadata, each block in one segment); when only several
// together are too long, one line naming them all. A file's own metadata may leave less room:
// that file is then measured, and refused, on its own.
void checkJpegValueSizes(const BatchJob &job, BatchState &s, const std::function<bool()> &holdsJpeg);
// The same for the listed files.
void checkJpegValueSizes(const BatchJob &job, BatchState &s);

// Whether a free-tag row takes part in the batch at all (name and value filled, name not
// marked as unknown with "?"). A value of NUL characters and blanks only is no value.
bool ownTagRowUsed(const OwnTagRow &row);
