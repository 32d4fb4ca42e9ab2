// Start-up's opening event: settings, main window, system version, tools, ExifTool's
// writable tags and group names, the temporary folder, the update check and the two job modes.
#include "app/app.h"
#include "app/kept_copies_at_start.h"
#include "app/startup_wait.h"
#include "app/update_check.h"
#include "app/writable_tags.h"
#include "mainwindow/free_tag_grid.h"
#include "mainwindow/temp_cleanup.h"
#include "mainwindow/window1.h"
#include "platform/private_temp.h"
#include "platform/interactive_run.h"

#include <QApplication>
#include <QSysInfo>

namespace {
// Major * 100 + minor of the distribution's version ("12" -> 1200, "22.04" -> 2204).
qint64 versionNumber(const QString &version)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    return parts.value(0).toLongLong() * 100 + parts.value(1).toLongLong();
}
} // namespace

bool App::Event_Opening()
{
    QApplication::setQuitOnLastWindowClosed(true);
    Preferences(QStringLiteral("R"));
    Window1::instance()->show();
    // Until start-up has ended, also in the messages below, only Quit works.
    const StartupHold onlyQuit(Window1::instance());

    osversion = versionNumber(QSysInfo::productVersion());
    osversionText = QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType()
                    + QLatin1Char(' ') + QSysInfo::kernelVersion() + QLatin1Char(')');
    theFiles.clear();
    previewWin = {0, 0, 0};

    if (!GetPathExiftool(pathToExiftool))
        return false;
    GetPathLibraw(pathTodcraw);
    GetPathFfmpeg(pathToffmpeg);

    // Standard output only: a warning on the error channel must not spoil the list.
    ProcessOptions options;
    options.keepErrorOutput = false;
    ToolRun listing;
    {
        const StartupWait waiting;
        const InteractiveRuns forTheWindow(Window1::exists() ? QList<QWidget *>{Window1::instance()}
                                                             : QList<QWidget *>{});
        listing = forTheWindow.run(pathToExiftool, exifToolListArguments(), writableTagsTimeLimitMs(), options);
        // Closed or quit while waiting: the user's own end, nothing to tell.
        if (!forTheWindow.wanted())
            return false;
    }
    const std::optional<QStringList> tags =
        listing.result.started && !listing.endedEarly ? parseWritableTags(listing.result.output) : std::nullopt;
    if (!tags) {
        showMessage(writableTagsFailureText(listing.result, writableTagsTimeLimitMs()), QString());
        return false;
    }
    exifTags = *tags;
    exifGroups = parseTagGroups(listing.result.output);
    exifShortcuts = parseShortcuts(listing.result.output);
    // The main window took the favourite tags before the names were known.
    if (Window1::exists())
        markUnwritableFreeTagNames(Window1::instance()->EditOwnTags(), exifTags, exifGroups, exifShortcuts);

    // Linux has no tools that set a file's creation date.
    pathToSetfile.clear();
    pathToGetfile.clear();
    pathToTemp = privateTempFolderNow();
    // What an instance that ended without its own clean-up (killed, at logout) left behind;
    // what running instances use stays.
    removeLeftoverTempFiles(pathToTemp);
    // And the copies of files it was writing, kept for the user, who is told of them.
    holdKeptCopiesLeft(pathToTemp);

    startUpdateCheck();
    useDate = 0;
    removeData = 0;
    return true;
}
