#include "batch/run_chain.h"

#include "app/app.h"

#include <QFileInfo>

namespace {

// The name ExifTool moves the file it replaces to when no overwrite option is given.
QString exifToolBackupName(const QString &path) { return path + QStringLiteral("_original"); }

} // namespace

std::optional<FileIdentity> chainFileAfterRun(const RunFacts &facts)
{
    if (!facts.atPath)
        return std::nullopt;
    if (facts.atPath->sameFileAs(facts.before)) {
        // Written in place as asked, or not written at all: without an overwrite option
        // ExifTool never writes into the file itself.
        if (facts.inPlace || facts.atPath->unchangedSince(facts.before))
            return facts.atPath;
        return std::nullopt;
    }
    // ExifTool's new file, which has that one name, with the file it began on under the
    // backup name, which was free, as it was.
    const bool replacedAsExifToolDoes = !facts.inPlace && facts.backupNameWasFree && facts.held
        && facts.held->unchangedSince(facts.before) && facts.atBackupName
        && facts.atBackupName->sameFileAs(facts.before) && facts.atPath->names == 1;
    return replacedAsExifToolDoes ? facts.atPath : std::nullopt;
}

WatchedRun::WatchedRun(const QString &path, bool inPlace) : m_path(path), m_inPlace(inPlace), m_watch(path)
{
    // Free as ExifTool judges it: nothing there once links are followed.
    if (!inPlace)
        m_backupNameWasFree = !QFileInfo::exists(exifToolBackupName(path));
}

bool WatchedRun::beginsOn(const std::optional<FileIdentity> &chainFile) const
{
    return chainFile && m_watch.before() && m_watch.before()->unchangedSince(*chainFile);
}

std::optional<FileIdentity> WatchedRun::chainFileAfter() const
{
    if (!m_watch.before())
        return std::nullopt;
    RunFacts facts;
    facts.inPlace = m_inPlace;
    facts.before = *m_watch.before();
    facts.held = m_watch.heldNow();
    facts.atPath = fileIdentityOf(m_path);
    facts.backupNameWasFree = m_backupNameWasFree;
    if (!m_inPlace)
        facts.atBackupName = fileIdentityOf(exifToolBackupName(m_path));
    return chainFileAfterRun(facts);
}

QString backupInTheWayText(const QString &path)
{
    return App::ltErrorBackupInTheWay().arg(QFileInfo(exifToolBackupName(path)).fileName());
}
