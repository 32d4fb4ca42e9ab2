#pragma once
// Pass 1 of a batch: every listed file in turn gets its row shown, its media type and date
// source, its own arguments and its tag run, logged and notified. A file whose IPTC text must
// first be converted to UTF-8 gets that conversion as a run of its own, kept only when it
// kept every value reading as before and its tag run succeeds.

#include "batch/batch_job.h"
#include "batch/batch_services.h"
#include "batch/batch_state.h"

#include <optional>

class BatchLog;
class ExifToolSession;

// The file's own argument groups (after its date source has run) and, when any group holds
// arguments, the arguments of its ExifTool run; none when the file gets no run.
std::optional<QStringList> fileTagRunArguments(const BatchJob &job, BatchState &s, const QString &path);

// One turn of the event loop, given during the batch so the window stays alive.
void batchEventLoopTurn();

// Before the first file: the progress notice for two or more entries, the list scrolled to
// its top, one turn of the event loop, then the file count fixed for all three passes.
void startFirstPass(BatchState &s, const BatchServices &services);

// The files up to s.lastFile.
void runFirstPass(const BatchJob &job, BatchState &s, BatchLog &log, ExifToolSession &exiftool,
                  const BatchServices &services);
