#pragma once
// One whole batch over the application's file list: job preparation and validation,
// pass 1 (one ExifTool run per file), the rename pass, the file-date pass and the report.

#include "batch/batch_job.h"
#include "batch/batch_services.h"
#include "batch/batch_state.h"

// The window follows the batch through `services` alone. The job's numeric fields are
// normalised in place and written back to the form.
void runBatch(BatchJob &job, const BatchServices &services);

// Job preparation: the argument groups made once per batch and every check of the form,
// whose problems are left in s.problemText.
void prepareJob(BatchJob &job, BatchState &s);

// The batch log's path; its folder is made when missing.
QString batchLogPath();
