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

// The moment a clock time of the local time zone stands for. A clock time that the spring
// change of the clocks skips still stands for a moment: it keeps its date and time (so it
// is written as typed) with the offset from UTC that held before the change, so an
// interval runs on from there in seconds like from any other moment. Invalid for an
// invalid date or time.
QDateTime localClockTime(const QDate &date, const QTime &time);

// The date value of a moment: "YYYY:MM:DD HH:MM:SS".
QString dateValueOf(const QDateTime &moment);
