// The metadata reader: one ExifTool run that lists every tag of a listed file.
#include "app/app.h"
#include "app/metadata_listing.h"
#include "platform/exiftool_session.h"
#include "platform/interactive_run.h"

namespace {
// How long a one-off listing of one file's tags may take: a tool stuck on a hung disk holds
// its caller (a preview) no longer.
constexpr int kTagListingRunMs = 60'000;
} // namespace

QStringList App::readEXIF(int row, const QString &tagName, ExifToolSession *session, const InteractiveRuns *oneOff)
{
    return readEXIF(row, tagName, session, ListingSearchOrder{setNumbers, setDates, setDigits}, oneOff);
}

QStringList App::readEXIF(int row, const QString &tagName, ExifToolSession *session, const ListingSearchOrder &order,
                          const InteractiveRuns *oneOff)
{
    const QString path = (row >= 0 && row < theFiles.size()) ? theFiles.at(row) : QString();
    QString output;
    // A session runs the ExifTool it was started with, whatever the setting says now.
    if (!path.isEmpty() && (session || !pathToExiftool.isEmpty())) {
        // The path is one argument after "--", so no file name is ever read as an option.
        const QStringList arguments{QStringLiteral("-S"), QStringLiteral("-g0"), QStringLiteral("--"), path};
        if (session) {
            output = session->run(arguments).output;
        } else {
            const ToolRun run = (oneOff ? *oneOff : InteractiveRuns()).run(pathToExiftool, arguments, kTagListingRunMs);
            if (!run.endedEarly)
                output = run.result.output;
        }
    }
    // Replaced only now, after the run: a batch or another reading that ran during the
    // run's event-loop turns has left its own listing, which this one follows.
    metaLines = splitListingLines(output);

    if (!tagName.isEmpty())
        return dateOfTag(metaLines, tagName);
    return numberAndDate(metaLines, order);
}
