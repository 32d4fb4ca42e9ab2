#pragma once
// A snapshot of everything a batch reads from the job form, so the decisions of the batch
// are plain functions over plain values. The checks write their normalised numbers back
// into the snapshot; the window code copies those texts back into the form.

#include "app/metadata_listing.h"

#include <QList>
#include <QString>

struct OwnTagRow {
    QString name;   // column 0 of the free-tag grid; a leading "?" marks a name ExifTool lacks
    QString op;     // column 1: "=", "+=" or "-="
    QString value;  // column 2
};

// The application's settings a batch reads, taken once when it starts. The batch gives the
// event loop its turns, and a setting changed in one of them (the preferences saved, a tool
// path typed) must not reach a batch under way: its files would be read by two search
// orders, and its log would name another ExifTool than the one that runs.
struct BatchSettings {
    QString exiftool;                // the ExifTool the batch runs and its log names
    QString getfile, setfile;        // the file-date tools; empty when there are none
    ListingSearchOrder searchOrder;  // date and image-number tags, digit count
};

struct BatchJob {
    qint64 useDate = 0;     // date source 0..6
    qint64 removeData = 0;  // removal mode 0..2

    // General Info
    QString caption, artist, copyright, docname, comment;
    bool rename = false, autoFillDocname = false, autoFillCaption = false, overwrite = false;

    // Dates and Times: set-to row (year, month, day, hour, minute, second, sub-second)
    QString setTo[7];
    // shift row (days, hours, minutes, seconds, sub-seconds)
    QString shift[5];
    QString filenamePattern, exifDateField;
    bool createDateTags = false, preserve = false, modifyDateFile = false, createDateFile = false;

    // Keywords and Geotags
    QString keywords;
    bool keywordsAppend = false, removeKeywords = false;
    QString latitude, longitude, elevation;

    // Camera
    QString cameraMake, cameraModel, extraInfo, lensMake, lensModel;
    QString focalMin, focalMax, apertureMin, apertureMax;

    // Other tags
    QList<OwnTagRow> ownTags;

    BatchSettings settings;
};

enum SetToField { SetYear, SetMonth, SetDay, SetHour, SetMinute, SetSecond, SetSubSecond };
enum ShiftField { ShiftDays, ShiftHours, ShiftMinutes, ShiftSeconds, ShiftSubSeconds };
