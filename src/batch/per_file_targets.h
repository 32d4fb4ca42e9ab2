#pragma once
// The tags of the values that differ from file to file, which the check before the batch
// cannot see: a date from the date source or a side file, the file's own name (Auto-fill) and
// a side file's description. ExifTool names the tags a value goes to by its tag name and
// operator alone, so a stand-in value of each tag name tells them before any file.

#include "batch/batch_job.h"
#include "batch/batch_state.h"

#include <optional>

class ExifToolSession;

// The stand-in arguments of the batch's values that differ from file to file, each with where
// the value comes from (as `source`; `tags` empty). None in a removal mode.
ValueTargets perFileStandIns(const BatchJob &job, const BatchState &s);

// The tags ExifTool names for each of `values`, asked in one command before no file
// (valueTagCommand); nothing when the answer is not complete.
std::optional<QList<QStringList>> learnTagsOf(const QStringList &values, ExifToolSession &exiftool);

// Fills s.perFileTargets from the stand-ins; nothing is asked when the batch has none.
void learnPerFileTargets(const BatchJob &job, BatchState &s, ExifToolSession &exiftool);
