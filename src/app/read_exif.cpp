// The metadata reader: one ExifTool run that lists every tag of a listed file.
#include "app/app.h"
#include "app/metadata_listing.h"
#include "platform/exiftool_session.h"
#include "platform/process_runner.h"

QStringList App::readEXIF(int row, const QString &tagName, ExifToolSession *session)
{
    return readEXIF(row, tagName, session, ListingSearchOrder{setNumbers, setDates, setDigits});
}

QStringList App::readEXIF(int row, const QString &tagName, ExifToolSession *session, const ListingSearchOrder &order)
{
    const QString path = (row >= 0 && row < theFiles.size()) ? theFiles.at(row) : QString();
    QString output;
    // A session runs the ExifTool it was started with, whatever the setting says now.
    if (!path.isEmpty() && (session || !pathToExiftool.isEmpty())) {
        // The path is one argument after "--", so no file name is ever read as an option.
        const QStringList arguments{QStringLiteral("-S"), QStringLiteral("-g0"), QStringLiteral("--"), path};
        output = session ? session->run(arguments).output : runProgram(pathToExiftool, arguments).output;
    }
    metaLines = splitListingLines(output);

    if (!tagName.isEmpty())
        return dateOfTag(metaLines, tagName);
    return numberAndDate(metaLines, order);
}
