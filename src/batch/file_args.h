#pragma once
// The argument groups that change from file to file: dates, sequence numbers and the
// file name filled into the document name and captions, or the removal arguments.

#include "batch/batch_job.h"
#include "batch/batch_state.h"

// `path` is the file's path as listed; `mimeType` its lower-case media type.
void makeFileArgs(const BatchJob &job, BatchState &s, const QString &path);
void makeRemovalArgs(const BatchJob &job, BatchState &s);
void makeDateArgs(const BatchJob &job, BatchState &s);
void makeSeqArgs(const BatchJob &job, BatchState &s);
void makeAutoArgs(const BatchJob &job, BatchState &s, const QString &path);

bool isVideoType(const QString &mimeType);
