#pragma once
// The values a batch hands ExifTool with the same text for every file, and where in the form
// each was typed, so that whatever is said of a value names the place to correct it.

#include "batch/batch_job.h"
#include "batch/batch_state.h"
#include "batch/value_targets.h"

#include <QStringList>

// The tag arguments a batch hands ExifTool with the same text for every file: the form's
// text fields, the free-tag grid and, when the batch gives every file the same date or
// shift, the date and sequence arguments (the video date tags included). Each once, in the
// order of the run. Dates that differ from file to file, the file's own name, the position
// and the removal arguments are not among them.
QStringList batchValueArguments(const BatchJob &job, const BatchState &s);

// The same values, each with where it was typed (its tags not yet known): the captions of the
// fields it is made of (all four lens numbers for the lens information, make and model for
// the camera label), the Dates page for dates, the caption of the shift row for a fixed shift
// (with the amount as typed, as `shown`), or the row of the Other-tags grid; several, joined
// by ", ", when two places give the same argument.
ValueTargets typedValues(const BatchJob &job, const BatchState &s);

// The form's position, each coordinate named by its field with its value as typed (the
// QuickTime list by all the fields filled), as the runs write it: the position every file
// gets whose side file gives none. None in a removal mode.
ValueTargets formPositionValues(const BatchJob &job);
