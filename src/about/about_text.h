#pragma once
// The about window's texts: the caption, and the information text with the system, the
// tools found, a note on file dates, the release history and a footer. Lines end with a
// carriage return alone.

#include <QString>

struct AboutInputs {
    QString osversionText;
    QString exiftool;
    QString rawTool;
    QString ffmpeg;
    QString setfile;
    QString getfileinfo;
};

QString composeAboutText(const AboutInputs &inputs);

// The length of the run that is shown in red: from the start up to and including the
// first "install" (letter case ignored), which ends the note on file dates.
int aboutRedRunLength(const QString &text);

// The four caption lines: name and version, empty, copyright up to `year`, maker.
QString aboutCaption(const QString &version, int year);
