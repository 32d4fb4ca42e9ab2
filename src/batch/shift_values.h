#pragma once
// The shift row of the Dates and Times page: a fixed shift of each file's own dates when
// the set-to row is empty, otherwise the interval (and sequence step) from file to file.

#include "batch/batch_job.h"
#include "batch/batch_state.h"

// Reads, normalises and range-checks the shift row (days only in date source 0).
void checkShiftFields(BatchJob &job, BatchState &s);
// Turns the checked values into the batch date, the date value, the interval in seconds
// and the sequence start; does nothing once a problem was found.
void makeShiftValues(const BatchJob &job, BatchState &s);

// The date value of a moment: "YYYY:MM:DD HH:MM:SS".
QString dateValueOf(const QDateTime &moment);
