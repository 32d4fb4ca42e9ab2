#pragma once
// The tags of the values that differ from file to file, which the check before the batch
// cannot see: a date from the date source or a side file, the file's own name (Auto-fill) and
// a side file's description. ExifTool names the tags a value goes to by its tag name and
// operator alone, so a stand-in value of each tag name tells them before any file.

#include "batch/batch_job.h"
#include "batch/batch_state.h"
#include "batch/value_targets.h"

// The stand-in arguments of the batch's values that differ from file to file, each with where
// the value comes from (as `source`; `tags` empty; `perFile` set). None in a removal mode. The
// check before the batch learns their tags along with those of the typed values (value_check.h).
ValueTargets perFileStandIns(const BatchJob &job, const BatchState &s);
