/*
 * Builds the about window's texts from plain inputs, with each line ended by a lone carriage
 * return. composeAboutText joins the system line, the tool lines, the note on file dates, the
 * release history and a footer. aboutRedRunLength finds where the red run ends in that text, and
 * aboutCaption builds the caption. Nothing is kept between calls.
 */
#include "about/about_text.h"

#include "about/release_history.h"

namespace {
// Character code 13, the carriage return; the window code turns each one into a line feed before
// showing the text.
const QChar CR(13);
} // namespace

QString composeAboutText(const AboutInputs &in)
{
    // The second CR leaves an empty line between the system line and the tool lines.
    QString text = QStringLiteral("Linux version : ") + in.osversionText + CR + CR;
    text += QStringLiteral("exiftool : ") + in.exiftool + CR;
    text += QStringLiteral("dcraw : ") + in.rawTool;
    // A raw tool whose text holds "simple" in any letter case gets a suffix: "/opt/simple_dcraw"
    // gives "dcraw : /opt/simple_dcraw (via libraw)".
    if (in.rawTool.contains(QLatin1String("simple"), Qt::CaseInsensitive))
        text += QStringLiteral(" (via libraw)");
    // The line end comes after the optional suffix, so both stay on one line.
    text += CR;
    text += QStringLiteral("ffmpeg : ") + in.ffmpeg + CR + CR;
    // Linux has no tools that set a file's creation date: the lines say so when none is known.
    text += QStringLiteral("setfile : ")
            + (in.setfile.isEmpty() ? QStringLiteral("none on Linux; modification dates are set directly")
                                    : in.setfile)
            + CR;
    text += QStringLiteral("getfileinfo : ")
            + (in.getfileinfo.isEmpty() ? QStringLiteral("none on Linux; file dates are read directly")
                                        : in.getfileinfo)
            + CR;
    // This note ends with the first "install" that aboutRedRunLength looks for. If a tool path
    // given above holds "install", the red run ends there instead.
    text += QStringLiteral("** Creation dates of files cannot be set on Linux: the file dates options set "
                           "the modification date only, and there is no further tool to install")
            + CR + CR;
    // The history brings its own CR line ends, and its last line end puts the separator on a line
    // of its own.
    text += releaseHistory();
    text += QStringLiteral("---------------------------") + CR;
    text += QStringLiteral("Copyright 2007-2099 the Tarvelin authors") + CR + CR;
    text += QStringLiteral("This program is distributed in the hope that it will be useful, but WITHOUT ANY "
                           "WARRANTY. Use at your own risk.")
            + CR + CR;
    text += QStringLiteral("Contact: info@tarvelin.org, support@tarvelin.org") + CR + CR;
    return text;
}

int aboutRedRunLength(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1String("install"), 0, Qt::CaseInsensitive);
    // 7 is the length of "install", so the run takes in the whole word: a match at 300 gives 307.
    // With no match the result is 0, and nothing is red.
    return at < 0 ? 0 : int(at) + 7;
}

QString aboutCaption(const QString &version, int year)
{
    return QStringLiteral("Tarvelin v") + version + CR + CR + QStringLiteral("Copyright 2007-")
           + QString::number(year) + QStringLiteral(" the Tarvelin authors") + CR
           + QStringLiteral("Made by the Tarvelin project");
}
