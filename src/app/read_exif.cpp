// The metadata reader: one ExifTool run that lists the tags of a listed file.
#include "app/app.h"
#include "app/metadata_listing.h"
#include "platform/exiftool_session.h"
#include "platform/interactive_run.h"

namespace {
// How long a one-off listing of one file's tags may take: a tool stuck on a hung disk holds
// its caller (a preview) no longer.
constexpr int kTagListingRunMs = 60'000;
} // namespace

QStringList App::readEXIF(int row, const QString &tagName, ExifToolSession *session)
{
    return readEXIF(row, tagName, session, ListingSearchOrder{setNumbers, setDates, setDigits});
}

QStringList App::readEXIF(int row, const QString &tagName, ExifToolSession *session, const ListingSearchOrder &order)
{
    const QString path = (row >= 0 && row < theFiles.size()) ? theFiles.at(row) : QString();
    QString output;
    ListingCut cut = ListingCut::None;
    // A session runs the ExifTool it was started with, whatever the setting says now.
    if (!path.isEmpty() && (session || !pathToExiftool.isEmpty())) {
        ProcessResult result;
        bool endedEarly = false;
        if (session) {
            // The batch reads dates and numbers only: a large tag of another kind cannot stop it.
            result = session->run(listingArguments(tagsReadFor(tagName, order), exifTags, path));
            endedEarly = result.endedAtLimit();
        } else {
            const ToolRun run = InteractiveRuns().run(pathToExiftool, listingArguments({}, exifTags, path), kTagListingRunMs);
            result = run.result;
            endedEarly = run.endedEarly;
        }
        cut = listingCutOf(result);
        // What a stopped run wrote may be cut anywhere, or be the session's own report of the
        // stop: nothing of it is read as the listing.
        if (!endedEarly)
            output = result.output;
    }
    // Replaced only now, after the run: a batch or another reading that ran during the
    // run's event-loop turns has left its own listing, which this one follows.
    metaLines = splitListingLines(output);
    metaCut = cut;

    if (!tagName.isEmpty())
        return dateOfTag(metaLines, tagName);
    return numberAndDate(metaLines, order);
}
