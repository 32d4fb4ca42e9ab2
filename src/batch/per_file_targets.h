#pragma once
// The tags of the values that differ from file to file, which the check before the batch
// cannot see: a date from the date source or a side file, the file's own name (Auto-fill) and
// a side file's description and position. ExifTool names the tags a value goes to by its tag
// name and operator alone, so a stand-in value of each tag name tells them before any file.
// Only what some file of the batch gets is asked: a value that no file's source holds (a side
// file with an empty description, a name that holds no date) meets no other value.

#include "batch/batch_job.h"
#include "batch/batch_state.h"
#include "batch/side_file_parts.h"
#include "batch/value_targets.h"

#include <QStringList>
#include <functional>

// Which of the values that differ from file to file some file of the batch gets.
struct PerFileValues {
    bool date = true;         // a date from the date source (the side file's too)
    SideFileParts sideFiles;  // what the side files give (date source 6)
};
// Learned from each listed file's own source, where that costs no tool run: the names of the
// file and its folders (date sources 3 and 4) and the side files (date source 6), which are
// read whole. Every other date source is taken to give each file a date. `turn` is called
// now and then, so that a long list does not hold the window.
PerFileValues perFileValuesOf(const BatchJob &job, const BatchState &s, const QStringList &files,
                              const std::function<void()> &turn = {});

// The stand-in arguments of the batch's values that differ from file to file that some file
// gets (`values`), each with where the value comes from (as `source`; `tags` empty; `perFile`
// set). None in a removal mode. The check before the batch learns their tags along with those
// of the typed values (value_check.h).
ValueTargets perFileStandIns(const BatchJob &job, const BatchState &s, const PerFileValues &values);

// Stand-ins of the position the side files give, where some side file gives one: each file
// whose side file holds a position gets it in place of the form's (`eitherOr` tells so).
ValueTargets sideFilePositionStandIns(const BatchJob &job, const PerFileValues &values);
