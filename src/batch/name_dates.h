#pragma once
// Dates read from the file's own name (source 3) or from the names of its folders
// (source 4) by the job's name pattern ("%Y%m%d%h%i%s%x" and the like).

#include "batch/batch_job.h"
#include "batch/batch_state.h"

struct NameScan {
    qint64 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, subsec = 0;
    int nParsed = 0;   // strict scans: accepted year, month and day values
    bool timeBad = false;  // strict scans: an hour, minute or second was refused
};

// Scans one name by the pattern. Strict (folder names): four-digit years either way,
// no two-digit year adjustment, every value range-checked as it is read.
NameScan scanNamePattern(const QString &pattern, const QString &name, bool strict);

void dateFromFileName(const BatchJob &job, BatchState &s, const QString &path);
void dateFromFolderNames(const BatchJob &job, BatchState &s, const QString &path);
// Keeps the running batch date for another file of the same day, or makes a new one from
// the scanned parts and the form's default day and time. Parts that form no valid date
// give the file no date and no sub-second or sequence value, and end the running series.
void setBatchDateFromParts(const BatchJob &job, BatchState &s, const NameScan &parts);
