#include "batch/run_chain.h"

#include "app/app_texts.h"
#include "formats/jpeg_outside_iptc.h"
#include "platform/new_file_evidence.h"

#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The name ExifTool moves the file it replaces to when no overwrite option is given.
QString exifToolBackupName(const QString &path) { return path + QStringLiteral("_original"); }

// Whether the file `path` names, as `atPath` found it, is no link and holds outside its IPTC
// what `began` says the file the run began with held there.
bool holdsAllButTheIptcOf(const QString &path, const FileIdentity &atPath, const QByteArray &began)
{
    const int fd = openNoLink(path, O_RDONLY);
    if (fd < 0)
        return false;
    const bool same = showsNewFileEvidence(fd, atPath, began);
    ::close(fd);
    return same;
}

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
        && facts.atBackupName->sameFileAs(facts.before) && facts.atPath->names == 1 && facts.sameOutsideIptc;
    return replacedAsExifToolDoes ? facts.atPath : std::nullopt;
}

WatchedRun::WatchedRun(const QString &path, bool inPlace) : m_path(path), m_inPlace(inPlace), m_watch(path)
{
    // Free as ExifTool judges it: nothing there once links are followed. Only then can a new
    // file at the path be ExifTool's, and be compared with the file the run begins on.
    if (!inPlace) {
        m_backupNameWasFree = !QFileInfo::exists(exifToolBackupName(path));
        if (m_backupNameWasFree)
            m_beganOutsideIptc = jpegDigestOutsideIptc(m_watch.heldDescriptor());
    }
}

QString WatchedRun::whyNotFollowable() const
{
    if (!m_backupNameWasFree)
        return AppTexts::ltErrorBackupInTheWay().arg(QFileInfo(exifToolBackupName(m_path)).fileName());
    return AppTexts::ltErrorNewFileUntold();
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
    if (!m_inPlace) {
        facts.atBackupName = fileIdentityOf(exifToolBackupName(m_path));
        // Read only for a new file at the path that the run could have made.
        facts.sameOutsideIptc = m_beganOutsideIptc && facts.atPath && !facts.atPath->sameFileAs(facts.before)
            && holdsAllButTheIptcOf(m_path, *facts.atPath, *m_beganOutsideIptc);
    }
    return chainFileAfterRun(facts);
}
