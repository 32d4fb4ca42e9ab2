#pragma once
// One whole batch over the application's file list: job preparation and validation,
// pass 1 (one ExifTool run per file), the rename pass, the file-date pass and the report.

#include "batch/batch_job.h"
#include "batch/batch_services.h"
#include "batch/batch_state.h"

class Window1;

// `window` may be null (no rows to select, no status line). The job's numeric fields are
// normalised in place and written back to the window.
void runBatch(BatchJob &job, Window1 *window, const BatchServices &services);

// Job preparation: the argument groups made once per batch and every check of the form,
// whose problems are left in s.problemText.
void prepareJob(BatchJob &job, BatchState &s);

// The batch log's path; its folder is made when missing.
QString batchLogPath();
