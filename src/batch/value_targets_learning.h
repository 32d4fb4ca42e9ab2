#pragma once
// Fills the batch state's valueTargets: the tags ExifTool names for each value the batch gives
// every file alike.

#include "batch/batch_job.h"
#include "batch/batch_state.h"

class ExifToolSession;

void learnValueTargets(const BatchJob &job, BatchState &s, ExifToolSession &exiftool);
